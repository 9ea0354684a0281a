#include "edit/edit_program.hpp"

// Placeholder until the edit pages are built.
int edit_program() { return 0; }
