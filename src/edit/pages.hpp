// The pages of EDIT PROGRAM. Page 1 is entered from the main menu and returns
// when the user leaves the chain. Each later page returns 1 when the user left
// with Esc (back to the main menu) and 0 for PgUp (back to the page before).
#pragma once

int edit_page_1();
int edit_page_2();
int edit_page_3();
int edit_page_4();
