#pragma once
// Files written so that nothing is lost: the bytes go to a new file of a unique name beside the
// target, reach the disk, and are renamed over the target, so a failed or interrupted write
// leaves the previous file whole. The one routine for every file the program writes (exports,
// the keep-list export, the settings file).
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace brevink {

struct FileWriteResult {
    bool written = false;
    // Not written: the system's words for the step that failed (strerror, in the locale's
    // language and encoding), e.g. "Permission denied".
    std::string reason;
    explicit operator bool() const { return written; }
};

struct FileWriteOptions {
    // The new file's mode. None: the existing target's mode, else 0666 less the umask.
    std::optional<mode_t> mode;
};

// Replaces the file at `path` with `bytes`. The temporary file is made with mkstemp in the
// target's folder (never a fixed name, so no file of the user's is touched). When `path` is a
// symbolic link (or a chain of them) the file it leads to is replaced and the link stays a
// link. The folder is synced after the rename.
FileWriteResult WriteFileAtomically(const std::string& path, std::string_view bytes,
                                    const FileWriteOptions& options = {});

enum class FileRead { kRead, kMissing, kFailed };

// Appends the whole file at `path` to `content`. kMissing: there is no such file; kFailed: it
// could not be read (errno says why).
FileRead ReadWholeFile(const std::string& path, std::string& content);

// The file a chain of symbolic links at `path` ends at (itself when it is no link, and the
// last name of the chain when that does not exist yet); empty with errno set on a loop.
std::string FollowLinks(const std::string& path);

}  // namespace brevink
