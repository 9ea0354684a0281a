// Disk services in the manner of DOS: free space, directory search by
// extension, names found whatever the case of their letters, text-mode
// reading, and replacing a file whole.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Bytes free to an ordinary user on the file system of the current
// directory; nothing when it cannot be told.
std::optional<uint64_t> free_disk_space();
// Test aid: free_disk_space reports `bytes` until called again with nothing.
void set_free_space_for_tests(std::optional<uint64_t> bytes);

// Names of the regular files in the current directory whose name ends in
// `extension` (such as ".ROM") in any case of its letters, sorted by name
// (letters compared without regard to case).
std::vector<std::string> find_files_with_extension(std::string_view extension);

// The name under which `name` exists in the current directory, matching its
// letters in any case as DOS would (an exact match first); nothing when there
// is no such entry. A name with a '/' is never looked up.
std::optional<std::string> find_name_any_case(std::string_view name);

// Text mode, as DOS reads it: every CR is dropped and a Ctrl-Z ends the text.
// Appends the kept characters of `raw` to `text` until it holds `limit`
// characters; returns true when the text ended (Ctrl-Z seen or limit reached).
bool append_text_mode(std::string& text, std::string_view raw, size_t limit);

enum class FileResult { ok, not_found, no_space, write_protected, failed };

// Reads the regular file `name` (found in any case) in text mode, up to
// `limit` characters of text. Devices and pipes are refused.
FileResult read_text_file(std::string_view name, size_t limit, std::string& text);

// Replaces the file `name` in the current directory (an existing one found in
// any case, else created as given) by `contents`, whole or not at all: the
// contents go to a new file in the same directory, which is flushed to disk
// and renamed over the old one. On any failure the old file is as it was.
// An existing file keeps its owner, group and permission bits; a new one gets
// 0666 less umask. An existing file that may not be written (the system
// refuses it, or it has no write permission at all, which keeps root off it
// too) is left alone: write_protected.
// A symbolic link is followed to the file it names, which is replaced in its
// own directory (the link stays as it is; a link to a directory: failed). A
// file with more than one name (hard links) keeps its inode: it is written in
// place, over its own blocks, with any further room it needs taken first.
// The new file's name is the old one's with ".tmp<pid>.<n>" after it; such a
// file left by a process that has ended is removed on the way.
FileResult replace_file(std::string_view name, std::string_view contents);
// The same in the directory open as `dir` (a descriptor of it, or AT_FDCWD),
// for a program whose threads must not change the current directory.
FileResult replace_file_at(int dir, std::string_view name, std::string_view contents);

// Removes the new files that replacements are writing at this moment; for the
// handlers of the signals that end the program (async-signal-safe).
void remove_copies_for_exit();

// Test aid: the next replace_file fails at the given step as if the system
// had refused it (step none: no fault).
// create_denied: the directory may not be written; write_no_space: the disk
// is full, also for a file written in place that would need more room.
enum class ReplaceFault { none, create, create_denied, write_no_space, write, sync, rename };
void inject_replace_fault_for_tests(ReplaceFault fault);

}  // namespace platform
