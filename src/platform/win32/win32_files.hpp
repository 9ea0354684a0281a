// The Windows file services' own helpers, for the rest of the Windows side.
#pragma once
#include <string>
#include <string_view>

#include "platform/files.hpp"

namespace platform::win32 {

// True when `name` is a file name alone that Windows takes as a file: no
// folder, drive or wildcard in it, no control character, no device name.
bool is_plain_file_name(std::string_view name);
// True when `name` is one of the DOS device names (CON, NUL, COM1 ...),
// which Windows takes for the device whatever the extension.
bool names_device(std::string_view name);
// replace_file in the folder `dir` ("" for the current one).
FileResult replace_file_in(const std::wstring& dir, std::string_view name, std::string_view contents);

}  // namespace platform::win32
