// READ RADIO, PROGRAM RADIO and ERASE PROGRAM.
#pragma once

int program_radio(int mode);  // 0 done, 1 not confirmed, -1 failed
int read_radio();
// The ERASE PROGRAM screen and its question; true, with "ROM DATA ERASING !!"
// shown, when the user confirmed. The erasing itself is the caller's.
bool confirm_erase_program();
