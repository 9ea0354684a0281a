// EDIT PROGRAM: the chain of the four edit pages.
#pragma once

int edit_program();
