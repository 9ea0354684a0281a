// Programs on disk: the ProgramHeader, SAVE and LOAD.
#pragma once
#include <cstdint>

extern uint8_t program_file_named;  // 1 once a file name has been chosen

void save_program();
void load_program();
