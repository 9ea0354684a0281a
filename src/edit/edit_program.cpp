#include "edit/edit_program.hpp"

#include "edit/pages.hpp"

// The chain starts on page 1; whatever way the user leaves it, the main menu
// follows and redraws itself.
int edit_program() {
    edit_page_1();
    return 0;
}
