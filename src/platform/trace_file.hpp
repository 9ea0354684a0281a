// The system's side of the line trace (one file per system): the file it
// appends to and the time of day it stamps. Inside the platform layer only.
#pragma once
#include <string>

namespace platform::trace_file {

// Opens `path` to append to; -1 when it cannot be opened.
int open(const char* path);
void append(int file, const std::string& text);
void close(int file);
// The local time of day, "HH:MM:SS.mmm".
std::string time_of_day();

}  // namespace platform::trace_file
