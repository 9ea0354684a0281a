// Whole files by path on Windows, and the user's own folders under
// %LOCALAPPDATA%\qd6.
#include "platform/whole_files.hpp"

#include <algorithm>
#include <cstdlib>

#include "platform/tls_settings.hpp"
#include "platform/win32/wide.hpp"
#include "platform/win32/win32_files.hpp"

namespace platform {

namespace {

// Reads, replaces, creates and appends to whole files, and works out where the user's own files
// live. Paths come in as narrow strings with either separator and are widened for each Windows
// call. Failures come back as text for the user: through an error parameter beside a false result,
// or as the returned string, where empty means success. The folder functions build on one another
// from local_app_data up to ports_file_path, and an empty base stays empty all the way.
bool is_separator(char c) { return c == '/' || c == '\\'; }

// A drive ("C:") or a share's root (\\server\share) is there or not; it is never made.
bool is_root(const std::string& dir) {
    if (dir.size() == 2 && dir[1] == ':') return true;
    if (dir.size() > 2 && is_separator(dir[0]) && is_separator(dir[1])) {
        // In \\srv\data the separator after the server is at 5 and no other follows: a root.
        // \\srv\data\x has one more and is an ordinary folder.
        const size_t server = dir.find_first_of("/\\", 2);
        return server == std::string::npos || dir.find_first_of("/\\", server + 1) == std::string::npos;
    }
    return false;
}

// A value that does not fit makes the call return the size it needs, at least MAX_PATH, so the
// range test takes only a complete value. A missing, empty or overlong LOCALAPPDATA falls back to
// the profile folder.
std::string local_app_data() {
    wchar_t buf[MAX_PATH];
    DWORD n = GetEnvironmentVariableW(L"LOCALAPPDATA", buf, MAX_PATH);
    if (n > 0 && n < MAX_PATH) return win32::narrow(std::wstring(buf, n));
    n = GetEnvironmentVariableW(L"USERPROFILE", buf, MAX_PATH);
    if (n > 0 && n < MAX_PATH) return win32::narrow(std::wstring(buf, n)) + "\\AppData\\Local";
    return "";
}

}  // namespace

bool read_whole_file(const std::string& path, size_t limit, std::string& text, std::string& error) {
    const std::wstring w = win32::widen(path);
    // Asked first because opening a directory this way fails with a mere "access denied".
    const DWORD attributes = GetFileAttributesW(w.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = "a directory, not a file";
        return false;
    }
    win32::Handle h(CreateFileW(w.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.valid()) {
        error = win32::system_message(GetLastError());
        return false;
    }
    // A device or a pipe of that name would be waited on, not read.
    if (GetFileType(h.get()) != FILE_TYPE_DISK) {
        error = "not a regular file";
        return false;
    }
    text.clear();
    char buf[4096];
    // Goes on until the text is past the limit, so a file of exactly `limit` bytes still passes.
    // With a limit of 10000 a large file is given up at 12288 bytes, after three reads, and never
    // held whole.
    while (text.size() <= limit) {
        DWORD n = 0;
        if (!ReadFile(h.get(), buf, sizeof buf, &n, nullptr)) {
            error = win32::system_message(GetLastError());
            return false;
        }
        if (n == 0) break;
        text.append(buf, n);
    }
    if (text.size() > limit) {
        error = "file too large";
        return false;
    }
    return true;
}

bool write_whole_file(const std::string& path, const std::string& contents, std::string& error) {
    const size_t slash = path.find_last_of("/\\");
    // A separator at the very start is itself the directory: "\a.txt" is "a.txt" in "\". With no
    // separator the directory is empty.
    const std::string dir = slash == std::string::npos ? "" : (slash == 0 ? path.substr(0, 1) : path.substr(0, slash));
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const DWORD attributes = GetFileAttributesW(win32::widen(path).c_str());
    if (name.empty() || (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))) {
        error = "a directory; name the file to write in it";
        return false;
    }
    // Cleared so that a failure which sets no error code is not explained by one left from an
    // earlier call.
    SetLastError(0);
    const FileResult r = win32::replace_file_in(win32::widen(dir), name, contents);
    const DWORD e = GetLastError();
    if (r == FileResult::ok) return true;
    if (r == FileResult::write_protected) {
        error = "the file is write-protected";
    } else if (r == FileResult::no_space) {
        error = "not enough disk space";
    } else if (!win32::is_plain_file_name(name)) {
        error = "not a name Windows takes for a file";
    } else {
        error = e ? win32::system_message(e) : "the file cannot be written";
    }
    return false;
}

// Makes missing parents first by calling itself on the path up to the last separator. For C:\a\b
// with only the drive there, it goes back to C:, then makes C:\a, then C:\a\b. The first failure
// is passed up unchanged.
std::string make_directories(const std::string& dir) {
    if (dir.empty()) return "no directory";
    const DWORD attributes = GetFileAttributesW(win32::widen(dir).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? "" : dir + ": not a directory";
    // Reached only when the path was not found, so a root here is a missing one, and the recursion
    // ends.
    if (is_root(dir)) return dir + ": no such drive";
    const size_t slash = dir.find_last_of("/\\");
    if (slash != std::string::npos && slash > 0) {
        std::string up = make_directories(dir.substr(0, slash));
        if (!up.empty()) return up;
    }
    // A folder under the user's profile is the user's alone by inheritance.
    if (!CreateDirectoryW(win32::widen(dir).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return dir + ": " + win32::system_message(GetLastError());
    return "";
}

// True for directories as well; a path whose attributes cannot be read counts as absent.
bool path_exists(const std::string& path) {
    return GetFileAttributesW(win32::widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The user's folders inherit the profile's access: the user's alone.
bool readable_by_others(const std::string&) { return false; }

bool write_new_private_file(const std::string& path, const std::string& contents, std::string& error, bool& exists) {
    exists = false;
    const std::wstring w = win32::widen(path);
    const size_t slash = path.find_last_of("/\\");
    if (!win32::is_plain_file_name(slash == std::string::npos ? path : path.substr(slash + 1))) {
        error = path + ": not a name Windows takes for a file";
        return false;
    }
    // CREATE_NEW makes the check and the creation one step: a file already there is left as it is,
    // and `exists` tells the caller that this was the reason.
    win32::Handle h(CreateFileW(w.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.valid()) {
        const DWORD e = GetLastError();
        exists = e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS;
        error = path + ": " + win32::system_message(e);
        return false;
    }
    size_t done = 0;
    DWORD e = 0;
    while (done < contents.size()) {
        DWORD n = 0;
        // Written in pieces of at most 1 MiB, so the size fits a DWORD: 2.5 MiB goes out in three
        // writes if each is taken whole.
        const DWORD want = static_cast<DWORD>(std::min<size_t>(contents.size() - done, 1u << 20));
        if (!WriteFile(h.get(), contents.data() + done, want, &n, nullptr) || n == 0) {
            e = GetLastError();
            break;
        }
        done += n;
    }
    // Success is reported only once the data has been flushed, since a write can still fail at
    // that point.
    if (done == contents.size() && !FlushFileBuffers(h.get())) e = GetLastError();
    if (done == contents.size() && e == 0) return true;
    // The file was opened without sharing, so the delete works only after the handle is closed.
    h.reset();
    DeleteFileW(w.c_str());  // no half a file
    error = path + ": " + (e ? win32::system_message(e) : std::string("the file cannot be written"));
    return false;
}

std::string append_to_private_file(const std::string& path, const std::string& text) {
    const std::wstring w = win32::widen(path);
    const DWORD attributes = GetFileAttributesW(w.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return path + ": a link, not a file";
    // FILE_APPEND_DATA without general write access puts each write at the end wherever the file
    // pointer stands, so the seek below affects only the read. A link is opened as itself, not
    // followed.
    win32::Handle h(CreateFileW(w.c_str(), GENERIC_READ | FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!h.valid()) return path + ": " + win32::system_message(GetLastError());
    if (GetFileType(h.get()) != FILE_TYPE_DISK) return path + ": not a regular file";
    std::string all = text;
    LARGE_INTEGER size{};
    if (GetFileSizeEx(h.get(), &size) && size.QuadPart > 0) {
        LARGE_INTEGER last{};
        last.QuadPart = size.QuadPart - 1;
        // Starts as a line end, so a failed read adds nothing. When the file ends in "a=1" without
        // a line end, the text "b=2" is written as a line end and then "b=2", keeping the two
        // lines apart.
        char c = '\n';
        DWORD n = 0;
        if (SetFilePointerEx(h.get(), last, nullptr, FILE_BEGIN) && ReadFile(h.get(), &c, 1, &n, nullptr) && n == 1 &&
            c != '\n')
            all.insert(all.begin(), '\n');
    }
    size_t done = 0;
    while (done < all.size()) {
        DWORD n = 0;
        const DWORD want = static_cast<DWORD>(std::min<size_t>(all.size() - done, 1u << 20));
        if (!WriteFile(h.get(), all.data() + done, want, &n, nullptr) || n == 0)
            return path + ": " + win32::system_message(GetLastError());
        done += n;
    }
    if (!FlushFileBuffers(h.get())) return path + ": " + win32::system_message(GetLastError());
    return "";
}

// Two spellings of one file or port give the same string. Empty means that the file could not be
// opened or queried, so two empty results say nothing about being the same.
std::string file_identity(const std::string& path) {
    // A COM port by its number, with or without the device prefix \\.\.
    std::string name = path;
    if (name.size() > 4 && (name.compare(0, 4, "\\\\.\\") == 0 || name.compare(0, 4, "//./") == 0)) name.erase(0, 4);
    std::string upper;
    for (char c : name) upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    // At most six digits are taken, which keeps stoul in range. The number drops case and leading
    // zeros: \\.\com07 and COM7 are both "port 7".
    if (upper.size() > 3 && upper.size() <= 9 && upper.compare(0, 3, "COM") == 0 &&
        upper.find_first_not_of("0123456789", 3) == std::string::npos)
        return "port " + std::to_string(std::stoul(upper.substr(3)));
    // No access is asked for, only the file's information, so a file in use elsewhere can usually
    // still be identified. FILE_FLAG_BACKUP_SEMANTICS is what lets a directory be opened.
    win32::Handle h(CreateFileW(win32::widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!h.valid() || !GetFileInformationByHandle(h.get(), &info)) return "";
    // Volume and file index together name the file, so hard links to it compare equal. The index
    // is joined from two halves: high 1 and low 5 give 4294967301.
    return std::to_string(info.dwVolumeSerialNumber) + ":" +
           std::to_string((static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow);
}

const char* user_state_variables() { return "LOCALAPPDATA"; }

std::string user_state_directory() {
    const std::string base = local_app_data();
    // An empty base must not become "\qd6", a folder at the root of the current drive.
    return base.empty() ? "" : base + "\\qd6";
}

std::string user_config_directory() { return user_state_directory(); }

// The ports file: %LOCALAPPDATA%\qd6\ports.
std::string ports_file_path() {
    const std::string dir = user_config_directory();
    return dir.empty() ? "" : dir + "/ports";
}

void ignore_broken_pipe() {}  // a closed pipe fails the write with ERROR_NO_DATA

}  // namespace platform
