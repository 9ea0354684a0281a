// The disk services on Windows: free space, the directory search, text-mode
// reading and the crash-safe replace (a new file written through to the disk,
// then put in the old one's place by ReplaceFileW or MoveFileExW).
#include "platform/files.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <utility>

#include "platform/file_names.hpp"
#include "platform/win32/wide.hpp"
#include "platform/win32/win32_files.hpp"

namespace platform {

namespace {

// A program file is a few kilobytes; reading stops here whatever the file holds.
constexpr size_t RAW_READ_LIMIT = 4u << 20;

ReplaceFault g_fault = ReplaceFault::none;
std::optional<uint64_t> g_fixed_free_space;

bool is_space_error(DWORD e) { return e == ERROR_DISK_FULL || e == ERROR_HANDLE_DISK_FULL; }
FileResult failure_of(DWORD e) { return is_space_error(e) ? FileResult::no_space : FileResult::failed; }

std::wstring in_directory(const std::wstring& dir, const std::string& name) {
    const std::wstring w = win32::widen(name);
    return dir.empty() ? w : dir + L"\\" + w;
}

template <class Keep>
std::vector<std::string> directory_names(const std::wstring& dir, Keep keep) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found{};
    HANDLE h = FindFirstFileExW((dir.empty() ? std::wstring(L"*") : dir + L"\\*").c_str(), FindExInfoBasic, &found,
                                FindExSearchNameMatch, nullptr, 0);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        std::string name = win32::narrow(found.cFileName);
        if (name == "." || name == "..") continue;
        if (keep(name, found.dwFileAttributes)) names.push_back(std::move(name));
    } while (FindNextFileW(h, &found));
    FindClose(h);
    std::sort(names.begin(), names.end(), file_names::name_before);
    return names;
}

std::optional<std::string> find_name_any_case_in(const std::wstring& dir, std::string_view name) {
    if (!win32::is_plain_file_name(name)) return std::nullopt;
    auto matches = directory_names(dir, [&](const std::string& entry, DWORD) {
        return file_names::equal_any_case(entry, name);
    });
    if (matches.empty()) return std::nullopt;
    for (const std::string& m : matches)
        if (m == name) return m;
    return file_names::best_match(matches, name);
}

// The new files being written at this moment, for remove_copies_for_exit.
// The console's handlers run on a thread of their own: they only try the lock.
std::mutex g_copies_mutex;
std::set<std::wstring> g_copies;

void note_copy(const std::wstring& path, bool writing) {
    std::lock_guard lock(g_copies_mutex);
    if (writing) g_copies.insert(path);
    else g_copies.erase(path);
}

class TempFile {
public:
    ~TempFile() {
        if (h_.valid()) h_.reset();
        if (!path_.empty()) DeleteFileW(path_.c_str());
        if (!path_.empty()) note_copy(path_, false);
    }
    // Creates a new file next to `target`; GetLastError() tells why when it fails.
    bool create(const std::wstring& target) {
        static std::atomic<unsigned> counter{0};
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::wstring path = target + L".tmp" + std::to_wstring(GetCurrentProcessId()) + L"." +
                                std::to_wstring(counter++);
            HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
            if (h != INVALID_HANDLE_VALUE) {
                h_.reset(h);
                path_ = path;
                note_copy(path_, true);
                return true;
            }
            if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) return false;
        }
        return false;
    }
    HANDLE handle() const { return h_.get(); }
    const std::wstring& path() const { return path_; }
    bool close_file() { return CloseHandle(h_.release()) != 0; }
    // Once in place the file is no longer ours to remove.
    void release() {
        note_copy(path_, false);
        path_.clear();
    }

private:
    win32::Handle h_;
    std::wstring path_;
};

bool write_all(HANDLE h, std::string_view data) {
    while (!data.empty()) {
        DWORD n = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size(), 1u << 20));
        if (!WriteFile(h, data.data(), chunk, &n, nullptr)) return false;
        if (n == 0) {
            SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        data.remove_prefix(n);
    }
    return true;
}

// Puts the new file in the old one's place: ReplaceFileW keeps the old
// file's attributes and security; where the file system cannot (or there is
// no old file), a rename written through to the disk.
bool put_in_place(const std::wstring& temp, const std::wstring& target, bool exists) {
    if (exists && ReplaceFileW(target.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                               nullptr))
        return true;
    return MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

// What the safe replacement came to; no_second_copy when no copy could be
// made beside the old file (no room, a directory that may not be written),
// which writing in place may still overcome.
struct Outcome {
    FileResult result;
    bool no_second_copy = false;
};

Outcome stopped_by(DWORD e) { return {failure_of(e), is_space_error(e)}; }

Outcome replace_through_copy(const std::wstring& target, bool exists, std::string_view contents, ReplaceFault fault) {
    TempFile temp;
    if (fault == ReplaceFault::create) return {FileResult::failed};
    if (fault == ReplaceFault::create_denied) return {FileResult::failed, true};
    if (!temp.create(target)) {
        const DWORD e = GetLastError();
        return {failure_of(e), is_space_error(e) || e == ERROR_ACCESS_DENIED};
    }
    if (fault == ReplaceFault::write_no_space) return {FileResult::no_space, true};
    if (fault == ReplaceFault::write) return {FileResult::failed};
    if (!write_all(temp.handle(), contents)) return stopped_by(GetLastError());
    if (fault == ReplaceFault::sync) return {FileResult::failed};
    if (!FlushFileBuffers(temp.handle())) return stopped_by(GetLastError());
    if (!temp.close_file()) return stopped_by(GetLastError());
    if (fault == ReplaceFault::rename) return {FileResult::failed};
    if (!put_in_place(temp.path(), target, exists)) return {FileResult::failed};
    temp.release();
    return {FileResult::ok};
}

// The way left when no second copy can be made: the old file written over,
// flushed and cut to the new length. The room the new contents need beyond
// the old length is taken first, so that a full disk stops the save before
// anything of the old file is overwritten.
FileResult write_in_place(const std::wstring& target, std::string_view contents, bool disk_full) {
    win32::Handle h(CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr));
    if (!h.valid()) return failure_of(GetLastError());
    if (GetFileType(h.get()) != FILE_TYPE_DISK) return FileResult::failed;
    LARGE_INTEGER old_size{};
    if (!GetFileSizeEx(h.get(), &old_size)) return FileResult::failed;
    LARGE_INTEGER size{};
    size.QuadPart = static_cast<LONGLONG>(contents.size());
    if (old_size.QuadPart < size.QuadPart) {
        if (disk_full) return FileResult::no_space;
        if (!SetFilePointerEx(h.get(), size, nullptr, FILE_BEGIN) || !SetEndOfFile(h.get()))
            return failure_of(GetLastError());
    }
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(h.get(), start, nullptr, FILE_BEGIN)) return FileResult::failed;
    if (!write_all(h.get(), contents)) return failure_of(GetLastError());
    if (!SetEndOfFile(h.get())) return failure_of(GetLastError());
    if (!FlushFileBuffers(h.get())) return failure_of(GetLastError());
    if (!CloseHandle(h.release())) return failure_of(GetLastError());
    return FileResult::ok;
}

}  // namespace

namespace win32 {

bool is_plain_file_name(std::string_view name) {
    if (name.empty() || name.find_first_of("/\\:*?\"<>|") != std::string_view::npos) return false;
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20) return false;
    return !names_device(name);
}

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9, with any extension, are devices in
// every directory: "COM1.ROM" written would go to the serial port.
bool names_device(std::string_view name) {
    std::string_view stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
    static const char* const FIXED[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* d : FIXED)
        if (file_names::equal_any_case(stem, d)) return true;
    if (stem.size() == 4 && (file_names::equal_any_case(stem.substr(0, 3), "COM") ||
                             file_names::equal_any_case(stem.substr(0, 3), "LPT")))
        return stem[3] >= '0' && stem[3] <= '9';
    return false;
}

FileResult replace_file_in(const std::wstring& dir, std::string_view name, std::string_view contents) {
    const ReplaceFault fault = std::exchange(g_fault, ReplaceFault::none);
    if (!is_plain_file_name(name)) return FileResult::failed;
    const std::wstring target =
        in_directory(dir, find_name_any_case_in(dir, name).value_or(std::string(name)));
    const DWORD attributes = GetFileAttributesW(target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))) return FileResult::failed;
    if (exists && (attributes & FILE_ATTRIBUTE_READONLY)) return FileResult::write_protected;

    Outcome copied = replace_through_copy(target, exists, contents, fault);
    if (copied.result == FileResult::ok || !exists || !copied.no_second_copy) return copied.result;
    return write_in_place(target, contents, fault == ReplaceFault::write_no_space);
}

}  // namespace win32

std::optional<uint64_t> free_disk_space() {
    if (g_fixed_free_space) return g_fixed_free_space;
    ULARGE_INTEGER available{};
    if (!GetDiskFreeSpaceExW(L".", &available, nullptr, nullptr)) return std::nullopt;
    return static_cast<uint64_t>(available.QuadPart);
}

std::vector<std::string> find_files_with_extension(std::string_view extension) {
    return directory_names(L"", [&](const std::string& name, DWORD attributes) {
        return file_names::ends_with_any_case(name, extension) &&
               !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) && !win32::names_device(name);
    });
}

std::optional<std::string> find_name_any_case(std::string_view name) { return find_name_any_case_in(L"", name); }

FileResult read_text_file(std::string_view name, size_t limit, std::string& text) {
    text.clear();
    auto found = find_name_any_case(name);
    if (!found) return FileResult::not_found;
    win32::Handle h(CreateFileW(win32::widen(*found).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.valid()) return GetLastError() == ERROR_FILE_NOT_FOUND ? FileResult::not_found : FileResult::failed;
    // Only a file on a disk: a pipe or a device of that name is not a program.
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(h.get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(h.get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return FileResult::failed;
    char chunk[4096];
    size_t raw_total = 0;
    while (raw_total < RAW_READ_LIMIT) {
        DWORD n = 0;
        if (!ReadFile(h.get(), chunk, sizeof chunk, &n, nullptr)) {
            text.clear();
            return FileResult::failed;
        }
        if (n == 0) break;
        raw_total += n;
        if (append_text_mode(text, std::string_view(chunk, n), limit)) break;
    }
    return FileResult::ok;
}

FileResult replace_file(std::string_view name, std::string_view contents) {
    return win32::replace_file_in(L"", name, contents);
}

void set_free_space_for_tests(std::optional<uint64_t> bytes) { g_fixed_free_space = bytes; }

void inject_replace_fault_for_tests(ReplaceFault fault) { g_fault = fault; }

void remove_copies_for_exit() {
    std::unique_lock lock(g_copies_mutex, std::try_to_lock);
    if (!lock.owns_lock()) return;
    for (const std::wstring& path : g_copies) DeleteFileW(path.c_str());
}

}  // namespace platform
