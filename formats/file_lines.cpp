/*
 * Turns a byte source into numbered lines decoded to the internal code page. Fill appends chunks
 * to buffer_, and Compact first drops the bytes before begin_, so the buffer holds only the line
 * still being read. On the first Next, ReadMark looks for a byte-order mark and picks the mode.
 * Each Next then calls FindBreak from scan_ and hands the line's bytes to Decode. The shared
 * begin_/scan_ offsets must move together, and end_ and failed_ stay set once reached. LinesReport
 * gathers a caller's counts and takes the reader's encoding and failure at the end.
 */
#include "formats/file_lines.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "formats/file_text.h"
#include "web/text.h"

namespace brevink {

namespace {

// ReadMark tries these marks in the order they are listed here.
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kGb18030Mark = "\x84\x31\x95\x33";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

// A file descriptor closed with its last reader.
struct OpenFile {
    // -1 means the open failed, so the destructor closes nothing. A shared_ptr to this is captured
    // by the source, so every copy of it uses one descriptor.
    int fd = -1;
    ~OpenFile() {
        if (fd >= 0) {
            close(fd);
        }
    }
};

}  // namespace

std::string_view EncodingName(FileEncoding encoding) {
    switch (encoding) {
        case FileEncoding::Utf8:
            return "UTF-8";
        case FileEncoding::Gb18030:
            return "GB18030";
        case FileEncoding::Utf8AndGb18030:
            return "UTF-8 \xE4\xB8\x8E GB18030";  // "UTF-8 与 GB18030"
        case FileEncoding::Utf16Le:
            return "UTF-16LE";
        case FileEncoding::Utf16Be:
            return "UTF-16BE";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

// A chunk of 0 becomes 1. A zero-byte request would make the source return 0, which Fill takes as
// the end.
FileLines::FileLines(Source source, size_t chunk, size_t maxLine)
    : source_(std::move(source)), chunk_(std::max<size_t>(chunk, 1)), maxLine_(maxLine) {}

FileLines FileLines::OfFile(const std::string& path, std::stop_token stop,
                            std::function<void(size_t bytesRead)> bytesRead) {
    auto file = std::make_shared<OpenFile>();
    file->fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // errno is saved at once, because building the lambda and the reader may allocate and change
    // it.
    const int error = errno;
    FileLines lines([file, stop, bytesRead = std::move(bytesRead), total = size_t{0}](
                        char* buffer, size_t size, std::string& why) mutable -> long {
        // The stop token is checked before each attempt, retries included. An EINTR read is tried
        // again, and any other error fails with strerror's text.
        for (;;) {
            if (stop.stop_requested()) {
                why = "stopped";
                return -1;
            }
            const ssize_t got = read(file->fd, buffer, size);
            if (got >= 0) {
                // total is the running byte count across every read, and it is what bytesRead is
                // given.
                total += static_cast<size_t>(got);
                if (bytesRead) {
                    bytesRead(total);
                }
                return static_cast<long>(got);
            }
            if (errno != EINTR) {
                why = std::strerror(errno);
                return -1;
            }
        }
    });
    // The source is still built when the open failed, but Fill never calls it because failed_ is
    // already set.
    if (file->fd < 0) {
        lines.failed_ = true;
        lines.why_ = std::strerror(error);
    }
    return lines;
}

FileLines FileLines::OfBytes(std::string_view bytes, size_t chunk, size_t maxLine) {
    return FileLines(
        [bytes](char* buffer, size_t size, std::string&) mutable -> long {
            // The captured view shrinks as it is copied out and returns 0 once empty, so it never
            // fails. For example, 10 bytes with a chunk of 4 give 4, 4, 2 and then 0.
            const size_t count = std::min(size, bytes.size());
            std::copy_n(bytes.data(), count, buffer);
            bytes.remove_prefix(count);
            return static_cast<long>(count);
        },
        chunk, maxLine);
}

bool FileLines::Fill() {
    // end_ and failed_ are final: once either is set, the source is not called again.
    if (end_ || failed_) {
        return false;
    }
    Compact();
    const size_t had = buffer_.size();
    buffer_.resize(had + chunk_);
    const long got = source_(buffer_.data() + had, chunk_, why_);
    // A failure (-1) counts as no bytes, so the buffer keeps only what actually arrived.
    buffer_.resize(had + static_cast<size_t>(std::max(got, 0L)));
    failed_ = got < 0;
    end_ = got == 0;
    return got > 0;
}

void FileLines::Compact() {
    buffer_.erase(0, begin_);
    // scan_ is never below begin_, so it shifts by the same amount and keeps its place in the
    // line.
    scan_ -= begin_;
    begin_ = 0;
}

void FileLines::ReadMark() {
    // Reads until 4 bytes are held (the longest mark) or the source is done. This is needed
    // because a chunk of 1 would otherwise see only a mark's first byte.
    while (buffer_.size() < kGb18030Mark.size() && Fill()) {
    }
    const std::string_view start = buffer_;
    struct Mark {
        std::string_view bytes;
        Mode mode;
        FileEncoding encoding;
    };
    for (const Mark& mark : {Mark{kUtf8Mark, Mode::Utf8, FileEncoding::Utf8},
                             Mark{kGb18030Mark, Mode::Gb18030, FileEncoding::Gb18030},
                             Mark{kUtf16LeMark, Mode::Utf16Le, FileEncoding::Utf16Le},
                             Mark{kUtf16BeMark, Mode::Utf16Be, FileEncoding::Utf16Be}}) {
        if (start.starts_with(mark.bytes)) {
            mode_ = mark.mode;
            encoding_ = mark.encoding;
            begin_ = scan_ = mark.bytes.size();
            return;
        }
    }
}

size_t FileLines::FindBreak(size_t from) const {
    const char* data = buffer_.data();
    const size_t size = buffer_.size();
    if (!Utf16()) {
        const void* found = from < size ? std::memchr(data + from, '\n', size - from) : nullptr;
        return found == nullptr ? std::string::npos : static_cast<const char*>(found) - data;
    }
    // Units start at even offsets (the mark and every line so far are whole units).
    const size_t high = mode_ == Mode::Utf16Le ? 1 : 0;
    for (size_t at = from; at + 1 < size; at += 2) {
        if (data[at + high] == '\0' && data[at + 1 - high] == '\n') {
            return at;
        }
    }
    return std::string::npos;
}

void FileLines::Decode(std::string_view bytes, FileLine& line) {
    line.tooLong = false;
    line.damaged = false;
    switch (mode_) {
        case Mode::Utf16Le:
        case Mode::Utf16Be: {
            const bool big = mode_ == Mode::Utf16Be;
            const std::string_view cr(big ? "\0\r" : "\r\0", 2);
            // A CR unit before the LF is dropped, so CR LF lines lose both.
            if (bytes.ends_with(cr)) {
                bytes.remove_suffix(2);
            }
            Utf16LineToText(bytes, big, line.text, line.damaged);
            return;
        }
        default:
            break;
    }
    if (bytes.ends_with('\r')) {
        bytes.remove_suffix(1);
    }
    // With a GB18030 mark, or an all-ASCII line, the bytes are copied as they are. An ASCII line
    // sets neither saw flag, so an all-ASCII file keeps the default Utf8.
    if (mode_ == Mode::Gb18030 || IsAscii(bytes)) {
        Gb18030LineToText(bytes, line.text);  // ASCII reads the same in every byte encoding
    } else if (mode_ == Mode::Utf8) {
        Utf8LineToText(bytes, line.text, line.damaged);
    } else {
        // No mark: this line's own bytes decide.
        bool notUtf8 = false;
        Utf8LineToText(bytes, line.text, notUtf8);
        // A line that is not UTF-8 is read as GB18030 and is not marked damaged.
        if (notUtf8) {
            Gb18030LineToText(bytes, line.text);
        }
        (notUtf8 ? sawGb18030_ : sawUtf8_) = true;
        // The encoding is updated after each non-ASCII line. For example, a UTF-8 line followed by
        // a GB18030 line gives Utf8AndGb18030.
        encoding_ = sawGb18030_ ? (sawUtf8_ ? FileEncoding::Utf8AndGb18030 : FileEncoding::Gb18030)
                                : FileEncoding::Utf8;
    }
}

bool FileLines::Next(FileLine& line) {
    if (!started_) {
        started_ = true;
        if (!failed_) {
            // A reader whose open failed skips the mark and falls straight to the last-line case,
            // which returns false.
            ReadMark();
        }
    }
    for (;;) {
        const size_t found = FindBreak(scan_);
        const bool last = found == std::string::npos && (end_ || failed_);
        if (found != std::string::npos || last) {
            const size_t stop = last ? buffer_.size() : found;
            // "a\nb" gives "a" and then "b", but "a\n" gives only "a". An over-long last line with
            // no break still counts, because skipping_ is set.
            if (last && stop == begin_ && !skipping_) {
                return false;  // nothing after the last break
            }
            line.number = ++number_;
            // A line longer than the cap keeps its number and is marked tooLong, but its text is
            // not decoded.
            if (skipping_ || stop - begin_ > maxLine_) {
                line.text.clear();
                line.tooLong = true;
                line.damaged = false;
            } else {
                Decode(std::string_view(buffer_).substr(begin_, stop - begin_), line);
            }
            skipping_ = false;
            // After the last line, begin_ and scan_ sit at the end of the buffer, so the next call
            // finds stop == begin_ and returns false.
            begin_ = scan_ = last ? buffer_.size() : found + BreakWidth();
            return true;
        }
        // No break yet: the search goes on after the whole units held.
        scan_ = buffer_.size() - (Utf16() ? (buffer_.size() - begin_) % 2 : 0);
        if (skipping_ || scan_ - begin_ > maxLine_) {
            skipping_ = true;
            // Moving begin_ lets Compact drop the skipped bytes on the next Fill. skipping_ stays
            // set until the break arrives.
            begin_ = scan_;  // a line past the cap is not kept
        }
        // The return value is not needed here: the next pass sees end_ or failed_ and ends through
        // the last-line case.
        Fill();
    }
}

void LinesReport::Unreadable(size_t line) {
    ++unreadable;
    // Every unreadable line is counted, but only the first kShownUnreadable numbers are kept.
    if (firstUnreadable.size() < kShownUnreadable) {
        firstUnreadable.push_back(line);
    }
}

void LinesReport::Finish(const FileLines& reader) {
    encoding = reader.Encoding();
    failed = reader.Failed();
    why = reader.Why();
}

}  // namespace brevink
