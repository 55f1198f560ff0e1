/*
 * Writes the table as plain text, one line per row, to a file that replaces the target only once
 * the file is complete. ExportText builds the whole text under one read of the table. ExportTable
 * writes it to path plus .tmp through WriteNewFile, renames it over the target, and removes the
 * temporary if any step fails.
 */
#include "table/export_table.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace brevink {

namespace {

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // Partial writes are continued and EINTR is retried; zero or an error ends the write as a
        // failure.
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

// The whole file reaches the disk before the rename makes it the export.
bool WriteNewFile(const std::string& path, const std::string& bytes) {
    ::unlink(path.c_str());  // a stale one from an interrupted export
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        return false;
    }
    const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    return ::close(fd) == 0 && written;
}

}  // namespace

std::string ExportText(const LinkTable& table) {
    // Every cell, the last one too, is followed by the separator, so row 1 reads
    // 1----url----anchor----title----rank---- and then CRLF.
    static const std::string kSeparator = "----";
    std::string text;
    table.Read([&](const LinkTable& rows) {
        for (size_t position = 0; position < rows.Size(); ++position) {
            const LinkRow row = rows.Row(position);
            for (const std::string& cell :
                 {std::to_string(position + 1), DisplayText(row.url), DisplayText(row.anchor),
                  DisplayText(row.title), RankText(row.rank)}) {
                text += cell;
                text += kSeparator;
            }
            text += "\r\n";
        }
    });
    return text;
}

bool ExportTable(const LinkTable& table, const std::string& path) {
    const std::string temporary = path + ".tmp";
    if (WriteNewFile(temporary, ExportText(table)) &&
        std::rename(temporary.c_str(), path.c_str()) == 0) {
        return true;
    }
    ::unlink(temporary.c_str());
    return false;
}

}  // namespace brevink
