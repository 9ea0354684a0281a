#include "storage/program_file.hpp"

uint8_t program_file_named = 0;

// Placeholders until saving and loading are built.
void save_program() {}
void load_program() {}
