/*
 * Resolves any chain of symbolic links at the target path, writes the bytes to a mkostemp
 * temporary in the resolved file's folder, syncs it, and renames it over the resolved file, so the
 * link itself stays a link. The new file's mode comes from the options, else from an existing
 * regular file, else 0666 less the umask. Any failure after the temporary exists removes it and
 * reports the system's text for the saved errno.
 */
#include "web/file_replace.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

namespace brevink {

namespace {

constexpr int kMaxLinks = 40;         // as the kernel's own limit on a chain of links
// A dot, the cut stem of at most 200 bytes and ".XXXXXX" make at most 208 bytes, within NAME_MAX.
constexpr size_t kMaxNameStem = 200;  // the temporary name stays within NAME_MAX

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    // A name right under the root keeps "/" as its folder: "/a" gives "/", "b/a" gives "b", and
    // "a" gives ".".
    return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The umask without changing it (another thread may be creating a file meanwhile).
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("Umask:")) {
            // The octal digits follow the six bytes of "Umask:"; strtoul skips the tab before
            // them.
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8)) & 0777;
        }
    }
    // Used when /proc cannot be read or lists no umask.
    return 022;
}

mode_t ModeFor(const std::string& target, const FileWriteOptions& options) {
    if (options.mode) {
        return *options.mode;
    }
    struct stat existing {};
    // Only a regular file's mode is copied, with its set-id and sticky bits kept.
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        return existing.st_mode & 07777;
    }
    return 0666 & ~CurrentUmask();
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = ::write(fd, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            // A write of zero bytes leaves errno unset, so it is reported as a full disk.
            errno = put == 0 ? ENOSPC : errno;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(put));
    }
    return true;
}

void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

FileWriteResult Failed(int error) {
    return {false, std::generic_category().message(error)};
}

}  // namespace

FileRead ReadWholeFile(const std::string& path, std::string& content) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return errno == ENOENT ? FileRead::kMissing : FileRead::kFailed;
    }
    char buffer[65536];
    ssize_t got = 0;
    while ((got = read(fd, buffer, sizeof buffer)) != 0) {
        if (got < 0 && errno != EINTR) {
            const int error = errno;
            close(fd);
            errno = error;
            return FileRead::kFailed;
        }
        // An interrupted read appends nothing and reads again.
        content.append(buffer, got < 0 ? 0 : static_cast<size_t>(got));
    }
    close(fd);
    return FileRead::kRead;
}

std::string FollowLinks(const std::string& path) {
    std::string current = path;
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return current;
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
        if (length < 0) {
            return {};
        }
        target.resize(static_cast<size_t>(length));
        // A relative link is taken from the folder of the link, not the working folder: "/x/l"
        // leading to "y" gives "/x/y".
        current = target.starts_with('/') ? target : FolderOf(current) + "/" + target;
    }
    errno = ELOOP;
    return {};
}

FileWriteResult WriteFileAtomically(const std::string& path, std::string_view bytes,
                                    const FileWriteOptions& options) {
    const std::string target = FollowLinks(path);
    if (target.empty()) {
        return Failed(errno);
    }
    const std::string folder = FolderOf(target);
    std::string temporary = folder + "/." + NameOf(target).substr(0, kMaxNameStem) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        return Failed(errno);
    }
    int error = 0;
    if (::fchmod(fd, ModeFor(target, options)) != 0 || !WriteAll(fd, bytes) || ::fsync(fd) != 0) {
        // If errno is 0 here, EIO stands in so the step still counts as failed.
        error = errno != 0 ? errno : EIO;
    }
    // A failing close is reported only when no earlier step failed.
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error == 0 && std::rename(temporary.c_str(), target.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temporary.c_str());
        return Failed(error);
    }
    // An error in syncing the folder is not reported.
    SyncFolder(folder);
    return {true, {}};
}

}  // namespace brevink
