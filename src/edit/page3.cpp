#include "edit/pages.hpp"

// Placeholder until the selcall page is built.
int edit_page_3() { return 0; }
