#include "edit/initial_program.hpp"

// Placeholder until the form is built.
void initial_program() {}
