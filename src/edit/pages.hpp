// The pages of EDIT PROGRAM after the first. Each returns 1 when the user left
// with Esc (back to the main menu) and 0 for PgUp (back to the page before).
#pragma once

int edit_page_2();
int edit_page_3();
int edit_page_4();
