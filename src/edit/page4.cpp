#include "edit/pages.hpp"

// Placeholder until the channel page is built.
int edit_page_4() { return 0; }
