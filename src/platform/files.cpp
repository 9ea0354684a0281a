#include "platform/files.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <utility>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/file_names.hpp"

namespace platform {

namespace {

// A program file is a few kilobytes; reading stops here whatever the file holds.
constexpr size_t RAW_READ_LIMIT = 4u << 20;

ReplaceFault g_fault = ReplaceFault::none;
std::optional<uint64_t> g_fixed_free_space;

using file_names::ends_with_any_case;
using file_names::equal_any_case;
using file_names::name_before;

struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
};

// The directory `dir` (a descriptor, or AT_FDCWD for the current one) for reading its entries.
DIR* open_directory(int dir) {
    const int fd = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    DIR* d = fdopendir(fd);
    if (!d) close(fd);
    return d;
}

template <class Keep>
std::vector<std::string> directory_names(int at, Keep keep) {
    std::vector<std::string> names;
    std::unique_ptr<DIR, DirCloser> dir(open_directory(at));
    if (!dir) return names;
    while (const dirent* e = readdir(dir.get())) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        if (keep(name)) names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end(), name_before);
    return names;
}

bool is_regular_file(const std::string& name) {
    struct stat st {};
    return stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<std::string> find_name_any_case_at(int dir, std::string_view name) {
    if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
    std::string exact(name);
    struct stat st {};
    if (fstatat(dir, exact.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return exact;
    auto matches = directory_names(dir, [&](const std::string& entry) { return equal_any_case(entry, name); });
    if (matches.empty()) return std::nullopt;
    return file_names::best_match(matches, name);
}

bool is_space_error(int e) { return e == ENOSPC || e == EDQUOT; }

// The file may be written: the system grants it to this program, and it is
// not write-protected (without any write permission, as DOS marks a file
// read-only), which root, whom the system lets write anything, respects too.
bool may_write(int dir, const std::string& path, const struct stat& st) {
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 &&
           faccessat(dir, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// Gives the new file the old one's owner, group and permission bits; false
// when the owner or group cannot be kept.
bool take_over_ownership(int fd, const struct stat& old) {
    struct stat now {};
    if (fstat(fd, &now) != 0) return false;
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) && fchown(fd, old.st_uid, old.st_gid) != 0)
        return false;
    // After the owner: a change of owner may clear the set-id bits.
    return fchmod(fd, old.st_mode & 07777) == 0;
}

FileResult failure_of(int e) { return is_space_error(e) ? FileResult::no_space : FileResult::failed; }

// ---- the copies being written, where a signal handler can reach them ----
//
// A fixed table, claimed and given up with atomic operations only, so that
// the copies of several threads come and go while a handler may read it. A
// copy that finds the table full is removed by its own code alone.
constexpr int MAX_COPIES = 16;
constexpr int SLOT_FREE = 0, SLOT_CLAIMED = 1, SLOT_ARMED = 2;
struct CopySlot {
    std::atomic<int> state{SLOT_FREE};
    int dir = AT_FDCWD;
    char name[NAME_MAX + 1] = {};  // written before the slot is armed
};
CopySlot g_copies[MAX_COPIES];
static_assert(std::atomic<int>::is_always_lock_free, "the signal handlers read the table");

int arm_copy_slot(int dir, const std::string& name) {
    if (name.size() > NAME_MAX) return -1;
    for (int i = 0; i < MAX_COPIES; ++i) {
        int expected = SLOT_FREE;
        if (g_copies[i].state.compare_exchange_strong(expected, SLOT_CLAIMED)) {
            g_copies[i].dir = dir;
            std::memcpy(g_copies[i].name, name.c_str(), name.size() + 1);
            g_copies[i].state.store(SLOT_ARMED);
            return i;
        }
    }
    return -1;
}

void free_copy_slot(int slot) {
    if (slot >= 0) g_copies[slot].state.store(SLOT_FREE);
}

// "<target>.tmp<pid>.<n>": the copy of `target` that process <pid> writes.
std::string copy_name(const std::string& target, pid_t pid, unsigned n) {
    return target + ".tmp" + std::to_string(pid) + "." + std::to_string(n);
}

bool all_digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The process that wrote the entry, when its name is that of a copy of
// `target`; nothing for any other name.
std::optional<pid_t> copy_writer(std::string_view entry, const std::string& target) {
    const std::string prefix = target + ".tmp";
    if (entry.substr(0, prefix.size()) != prefix) return std::nullopt;
    entry.remove_prefix(prefix.size());
    const size_t dot = entry.find('.');
    if (dot == std::string_view::npos || dot > 9) return std::nullopt;  // no process number is longer
    if (!all_digits(entry.substr(0, dot)) || !all_digits(entry.substr(dot + 1))) return std::nullopt;
    return static_cast<pid_t>(std::stol(std::string(entry.substr(0, dot))));
}

// A copy left by a process that has ended (killed in the middle of a save):
// nobody will finish it. Copies of live processes, this one's included, are
// left to them.
bool is_stale_copy(std::string_view entry, const std::string& target) {
    const std::optional<pid_t> writer = copy_writer(entry, target);
    return writer && *writer > 0 && *writer != getpid() && kill(*writer, 0) != 0 && errno == ESRCH;
}

void remove_stale_copies(int dir, const std::string& target) {
    auto stale = directory_names(dir, [&](const std::string& entry) { return is_stale_copy(entry, target); });
    for (const std::string& name : stale) {
        struct stat st {};
        if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            unlinkat(dir, name.c_str(), 0);
    }
}

class TempFile {
public:
    explicit TempFile(int dir) : dir_(dir) {}
    ~TempFile() {
        if (fd_ >= 0) close(fd_);
        if (!path_.empty()) unlinkat(dir_, path_.c_str(), 0);
        free_copy_slot(slot_);
    }
    // Creates a new file next to `target`; errno tells why when it fails.
    // The signal handlers know its name before it exists.
    bool create(const std::string& target) {
        static std::atomic<unsigned> counter{0};
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string path = copy_name(target, getpid(), counter++);
            slot_ = arm_copy_slot(dir_, path);
            int fd = openat(dir_, path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
            if (fd >= 0) {
                fd_ = fd;
                path_ = path;
                return true;
            }
            const int e = errno;
            free_copy_slot(std::exchange(slot_, -1));
            errno = e;
            if (errno != EEXIST) return false;
        }
        return false;
    }
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    // Closes the file; errno tells why when it fails.
    bool close_file() {
        int fd = fd_;
        fd_ = -1;
        return close(fd) == 0;
    }
    // After the rename the file is no longer ours to remove.
    void release() {
        path_.clear();
        free_copy_slot(std::exchange(slot_, -1));
    }

private:
    int dir_;
    int fd_ = -1;
    int slot_ = -1;
    std::string path_;
};

// Writes everything, retrying partial writes and interruptions; errno tells why when it fails.
bool write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

void sync_directory(int dir) {
    int fd = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // The file is already in place; a file system that cannot sync a
    // directory does not undo that.
    fsync(fd);
    close(fd);
}

// What the safe replacement came to; no_second_copy when it failed because
// no copy could be made beside the old file (no room, a directory that may
// not be written, an owner that cannot be kept), which writing in place may
// still overcome.
struct Outcome {
    FileResult result;
    bool no_second_copy = false;
};

Outcome stopped_by(int e) { return {failure_of(e), is_space_error(e)}; }

// The safe way: a new file beside the old one, flushed to disk, then renamed
// over it. Whatever fails, the old file is as it was.
Outcome replace_through_copy(int dir, const std::string& target, const struct stat* old, std::string_view contents,
                             ReplaceFault fault) {
    remove_stale_copies(dir, target);
    TempFile temp(dir);
    if (fault == ReplaceFault::create) return {FileResult::failed};
    if (fault == ReplaceFault::create_denied) return {FileResult::failed, true};
    if (!temp.create(target)) {
        const int e = errno;
        return {failure_of(e), is_space_error(e) || e == EACCES || e == EPERM};
    }
    // The replacement is the old file again to everyone who may use it.
    if (old && !take_over_ownership(temp.fd(), *old)) return {FileResult::failed, true};

    if (fault == ReplaceFault::write_no_space) return {FileResult::no_space, true};
    if (fault == ReplaceFault::write) return {FileResult::failed};
    if (!write_all(temp.fd(), contents)) return stopped_by(errno);

    if (fault == ReplaceFault::sync) return {FileResult::failed};
    if (fsync(temp.fd()) != 0) return stopped_by(errno);
    if (!temp.close_file()) return stopped_by(errno);

    if (fault == ReplaceFault::rename) return {FileResult::failed};
    if (renameat(dir, temp.path().c_str(), dir, target.c_str()) != 0) return {FileResult::failed};
    temp.release();
    sync_directory(dir);
    return {FileResult::ok};
}

// The way left when no second copy can be made: the old file written over in
// its own blocks, flushed, and cut to the new length. Room the new contents
// need beyond those blocks is taken first, so that a full disk stops the save
// before anything of the old file is overwritten. Not proof against a crash
// in the middle of the write, which the copy is.
FileResult write_in_place(int dir, const std::string& target, const struct stat& old, std::string_view contents,
                          bool disk_full) {
    int fd = openat(dir, target.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return failure_of(errno);
    struct FdCloser {
        int fd;
        ~FdCloser() {
            if (fd >= 0) close(fd);
        }
    } closer{fd};
    struct stat now {};
    if (fstat(fd, &now) != 0 || !S_ISREG(now.st_mode) || now.st_dev != old.st_dev || now.st_ino != old.st_ino)
        return FileResult::failed;
    const off_t size = static_cast<off_t>(contents.size());
    const bool has_the_room = now.st_size >= size && now.st_blocks * 512 >= size;
    if (!has_the_room) {
        if (disk_full) return FileResult::no_space;
        if (int e = posix_fallocate(fd, 0, size); e != 0) return failure_of(e);
    }
    if (!write_all(fd, contents)) return failure_of(errno);
    if (now.st_size > size && ftruncate(fd, size) != 0) return failure_of(errno);
    if (fsync(fd) != 0) return failure_of(errno);
    closer.fd = -1;
    if (close(fd) != 0) return failure_of(errno);
    return FileResult::ok;
}

// The file a name in a directory stands for: the directory it is (or is to
// be) in and its name there, once every symbolic link on the way is followed.
class LinkedFile {
public:
    LinkedFile(int dir, std::string name) : dir_(dir), name_(std::move(name)) {}
    ~LinkedFile() {
        if (owned_ >= 0) close(owned_);
    }
    LinkedFile(const LinkedFile&) = delete;
    LinkedFile& operator=(const LinkedFile&) = delete;

    // Follows the links; false when one leads nowhere a file can be written
    // (a directory, a folder that cannot be opened, a loop).
    bool follow() {
        for (int links = 0;; ++links) {
            struct stat st {};
            if (fstatat(dir_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode)) return true;
            if (links == MAX_LINKS) return false;
            std::string text;
            if (!read_link(text) || !step_to(text)) return false;
        }
    }
    int dir() const { return dir_; }
    const std::string& name() const { return name_; }

private:
    static constexpr int MAX_LINKS = 40;  // as the system counts a loop

    bool read_link(std::string& text) const {
        char buf[PATH_MAX];
        const ssize_t n = readlinkat(dir_, name_.c_str(), buf, sizeof buf);
        if (n <= 0 || static_cast<size_t>(n) >= sizeof buf) return false;
        text.assign(buf, static_cast<size_t>(n));
        return true;
    }
    // The link's text names a file: relative to the link's own folder, or absolute.
    bool step_to(const std::string& text) {
        const size_t slash = text.rfind('/');
        std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
        if (name.empty() || name == "." || name == "..") return false;
        if (slash != std::string::npos) {
            const std::string folder = slash == 0 ? "/" : text.substr(0, slash);
            const int fd = openat(dir_, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0) return false;
            if (owned_ >= 0) close(owned_);
            owned_ = dir_ = fd;
        }
        name_ = std::move(name);
        return true;
    }

    int dir_;
    std::string name_;
    int owned_ = -1;  // the descriptor of a folder opened on the way
};

// Replaces the file `target` of `dir`, which is no symbolic link.
FileResult replace_file_itself(int dir, const std::string& target, std::string_view contents, ReplaceFault fault) {
    struct stat old {};
    bool exists = fstatat(dir, target.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && !S_ISREG(old.st_mode)) return FileResult::failed;
    if (exists && !may_write(dir, target, old)) return FileResult::write_protected;
    const bool disk_full = fault == ReplaceFault::write_no_space;
    // A file under more than one name is one file: a copy renamed over one
    // name would part it from the others, which would keep the old program.
    if (exists && old.st_nlink > 1) return write_in_place(dir, target, old, contents, disk_full);

    Outcome copied = replace_through_copy(dir, target, exists ? &old : nullptr, contents, fault);
    if (copied.result == FileResult::ok || !exists || !copied.no_second_copy) return copied.result;
    return write_in_place(dir, target, old, contents, disk_full);
}

}  // namespace

void remove_copies_for_exit() {
    for (CopySlot& c : g_copies)
        if (c.state.load() == SLOT_ARMED) unlinkat(c.dir, c.name, 0);
}

std::optional<uint64_t> free_disk_space() {
    if (g_fixed_free_space) return g_fixed_free_space;
    struct statvfs vfs {};
    if (statvfs(".", &vfs) != 0) return std::nullopt;
    return static_cast<uint64_t>(vfs.f_bavail) * static_cast<uint64_t>(vfs.f_frsize);
}

std::vector<std::string> find_files_with_extension(std::string_view extension) {
    return directory_names(AT_FDCWD, [&](const std::string& name) {
        return ends_with_any_case(name, extension) && is_regular_file(name);
    });
}

std::optional<std::string> find_name_any_case(std::string_view name) { return find_name_any_case_at(AT_FDCWD, name); }

FileResult read_text_file(std::string_view name, size_t limit, std::string& text) {
    text.clear();
    auto found = find_name_any_case(name);
    if (!found) return FileResult::not_found;
    // Non-blocking, so that a pipe or device of that name cannot hang the open.
    int fd = open(found->c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? FileResult::not_found : FileResult::failed;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return FileResult::failed;
    }
    char chunk[4096];
    size_t raw_total = 0;
    FileResult result = FileResult::ok;
    while (raw_total < RAW_READ_LIMIT) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            result = FileResult::failed;
            break;
        }
        if (n == 0) break;
        raw_total += static_cast<size_t>(n);
        if (append_text_mode(text, std::string_view(chunk, static_cast<size_t>(n)), limit)) break;
    }
    close(fd);
    if (result != FileResult::ok) text.clear();
    return result;
}

FileResult replace_file(std::string_view name, std::string_view contents) {
    return replace_file_at(AT_FDCWD, name, contents);
}

FileResult replace_file_at(int dir, std::string_view name, std::string_view contents) {
    const ReplaceFault fault = std::exchange(g_fault, ReplaceFault::none);
    if (name.empty() || name.find('/') != std::string_view::npos) return FileResult::failed;
    LinkedFile file(dir, find_name_any_case_at(dir, name).value_or(std::string(name)));
    if (!file.follow()) return FileResult::failed;
    return replace_file_itself(file.dir(), file.name(), contents, fault);
}

void set_free_space_for_tests(std::optional<uint64_t> bytes) { g_fixed_free_space = bytes; }

void inject_replace_fault_for_tests(ReplaceFault fault) { g_fault = fault; }

}  // namespace platform
