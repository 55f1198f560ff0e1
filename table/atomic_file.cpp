/*
 * Replaces a file by writing the bytes to a new path-plus-.tmp file, syncing it to disk and
 * renaming it over the target. It can also read a file back whole. WriteFileAtomically drives
 * WriteNewFile, which uses WriteAll. A temporary left by an interrupted run is unlinked before the
 * new one is opened with O_EXCL.
 */
#include "table/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace brevink {

namespace {

// Loops because write may take only part of the bytes. A call interrupted by a signal is retried,
// and a return of zero or an error means failure.
bool WriteAll(int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// The whole file reaches the disk before the rename makes it the target.
bool WriteNewFile(const std::string& path, std::string_view bytes) {
    ::unlink(path.c_str());  // a stale one from an interrupted write
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        return false;
    }
    const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    return ::close(fd) == 0 && written;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, std::string_view bytes) {
    const std::string temporary = path + ".tmp";
    if (WriteNewFile(temporary, bytes) && std::rename(temporary.c_str(), path.c_str()) == 0) {
        return true;
    }
    ::unlink(temporary.c_str());
    return false;
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    // Reaching end of file is not an error here; only a bad stream makes the read false.
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

}  // namespace brevink
