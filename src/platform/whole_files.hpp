// Whole files by path, for the command-line tool, whose threads share the
// current directory and must not change it; and the user's own folders.
#pragma once
#include <cstddef>
#include <string>

namespace platform {

// Reads the regular file `path` whole, at most `limit` bytes ("file too
// large" beyond); a device, a pipe or a directory is refused rather than
// waited on. False with `error` set to the reason.
bool read_whole_file(const std::string& path, size_t limit, std::string& bytes, std::string& error);
// Replaces the file `path` by `contents` in its own directory, whole or not
// at all (the rules of replace_file). False with `error` set to the reason.
bool write_whole_file(const std::string& path, const std::string& contents, std::string& error);

// A write to a closed pipe on standard output fails with its reason (EPIPE)
// instead of ending the program without a word. Windows has no such signal.
void ignore_broken_pipe();
// Makes `dir` and the directories above it that are missing, for this user
// alone: "" when it is there, else the reason.
std::string make_directories(const std::string& dir);
// True when something (a file, a directory, a link) is at `path`.
bool path_exists(const std::string& path);
// True when users other than this one may read the directory `dir` (its
// mode on POSIX; never on Windows, where the user's own folders are the
// user's alone).
bool readable_by_others(const std::string& dir);
// Makes the new file `path` for this user alone (0600, never through a
// link) with `contents`, flushed to the disk; an existing file is never
// replaced (`exists` tells that one was there), and a file not written whole
// is taken away again. False with `error` ("PATH: reason").
bool write_new_private_file(const std::string& path, const std::string& contents, std::string& error, bool& exists);
// Appends `text` to the file `path`, made for this user alone when missing
// and never followed through a link; a file whose last line was cut off gets
// a line break first. Flushed to the disk. "" when done, else "PATH: reason".
std::string append_to_private_file(const std::string& path, const std::string& text);
// What tells the file or device at `path` apart from any other, whatever
// name leads to it (a link and its target alike); "" when nothing is there.
std::string file_identity(const std::string& path);

// Where this user's state (backups, history) is kept: $XDG_STATE_HOME/qd6 or
// ~/.local/state/qd6 on POSIX, %LOCALAPPDATA%\qd6 on Windows; "" when the
// system cannot tell.
std::string user_state_directory();
// The variables that name it, for a message when it is unknown:
// "XDG_STATE_HOME or HOME", "LOCALAPPDATA" on Windows.
const char* user_state_variables();
// Where this user's settings of qd6 are: $XDG_CONFIG_HOME/qd6 or
// ~/.config/qd6 on POSIX, %LOCALAPPDATA%\qd6 on Windows; "" when unknown.
std::string user_config_directory();

}  // namespace platform
