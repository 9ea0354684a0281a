// READ RADIO, PROGRAM RADIO and ERASE PROGRAM.
#pragma once

int program_radio(int mode);  // 0 done, 1 not confirmed, -1 failed
int read_radio();
int erase_program();
