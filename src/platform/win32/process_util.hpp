// Starting programs on Windows, shared by the DOS services and the tool's
// hand-over to its family build.
#pragma once
#include <string>
#include <vector>

namespace platform::win32 {

// A path as Windows writes it; a program named without its extension is its .exe.
std::wstring program_file(const std::string& path);
// The command line of `args` (argv[0] first) as the child's C runtime takes
// it apart again; argv[0] is `file`.
std::wstring command_line(const std::wstring& file, const std::vector<std::string>& args);

}  // namespace platform::win32
