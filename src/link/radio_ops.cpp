#include "link/radio_ops.hpp"

// Placeholders until the radio operations are built.
int program_radio(int) { return 0; }
int read_radio() { return 0; }
int erase_program() { return 0; }
