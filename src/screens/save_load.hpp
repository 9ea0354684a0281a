// SAVE PROGRAM TO DISK and LOAD PROGRAM FROM DISK, and the parts of them
// both use: the list of program files and the picker.
#pragma once

void save_program();
void load_program();
void list_program_files();
int pick_program_file();
void show_loaded_header();
