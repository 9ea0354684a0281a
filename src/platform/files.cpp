#include "platform/files.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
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

class TempFile {
public:
    explicit TempFile(int dir) : dir_(dir) {}
    ~TempFile() {
        if (fd_ >= 0) close(fd_);
        if (!path_.empty()) unlinkat(dir_, path_.c_str(), 0);
    }
    // Creates a new file next to `target`; errno tells why when it fails.
    bool create(const std::string& target) {
        static std::atomic<unsigned> counter{0};
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string path = target + ".tmp" + std::to_string(getpid()) + "." + std::to_string(counter++);
            int fd = openat(dir_, path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
            if (fd >= 0) {
                fd_ = fd;
                path_ = path;
                return true;
            }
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
    void release() { path_.clear(); }

private:
    int dir_;
    int fd_ = -1;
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
    int fd = openat(dir, target.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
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

}  // namespace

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
    std::string target = find_name_any_case_at(dir, name).value_or(std::string(name));
    struct stat old {};
    bool exists = fstatat(dir, target.c_str(), &old, 0) == 0;
    if (exists && !S_ISREG(old.st_mode)) return FileResult::failed;
    if (exists && !may_write(dir, target, old)) return FileResult::write_protected;

    Outcome copied = replace_through_copy(dir, target, exists ? &old : nullptr, contents, fault);
    if (copied.result == FileResult::ok || !exists || !copied.no_second_copy) return copied.result;
    return write_in_place(dir, target, old, contents, fault == ReplaceFault::write_no_space);
}

void set_free_space_for_tests(std::optional<uint64_t> bytes) { g_fixed_free_space = bytes; }

void inject_replace_fault_for_tests(ReplaceFault fault) { g_fault = fault; }

}  // namespace platform
