#pragma once
// Lines of the files that users bring (tick lists, keep-lists, blocklists), read as a stream:
// the file goes through a buffer in chunks, each line is decoded on its own, so time is linear
// in the file and memory is bounded by the longest line read (lines past a cap are passed over
// and reported, not kept). Encodings: a byte-order mark names UTF-8, GB18030 or UTF-16 (LE or
// BE); without one, each line that is valid UTF-8 reads as UTF-8 and any other as GB18030.
// Lines come out in the internal code page, without their line break (LF or CR LF).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace brevink {

enum class FileEncoding : uint8_t {
    Utf8,            // a UTF-8 mark, or no mark and every line valid UTF-8 (ASCII among them)
    Gb18030,         // a GB18030 mark, or no mark and some line not UTF-8, none UTF-8 beyond ASCII
    Utf8AndGb18030,  // no mark; lines of both kinds beyond ASCII, each read as it is
    Utf16Le,         // a UTF-16 mark, little-endian
    Utf16Be,         // big-endian
};

// "UTF-8", "GB18030", "UTF-8 与 GB18030", "UTF-16LE", "UTF-16BE" (UTF-8 bytes, for the UI).
std::string_view EncodingName(FileEncoding encoding);

inline constexpr size_t kReadChunk = size_t{1} << 16;
inline constexpr size_t kMaxLineBytes = size_t{1} << 20;  // longer lines are unreadable

struct FileLine {
    std::string text;      // internal code page; empty for a line that is too long
    size_t number = 0;     // from 1
    bool tooLong = false;  // its bytes (more than the cap) were passed over
    bool damaged = false;  // some bytes named no character in the file's encoding ("?" each)
};

class FileLines final {
  public:
    // Reads up to `size` bytes into `buffer`: how many (0 at the end), or -1 on failure with
    // the reason in `why`.
    using Source = std::function<long(char* buffer, size_t size, std::string& why)>;

    explicit FileLines(Source source, size_t chunk = kReadChunk, size_t maxLine = kMaxLineBytes);
    // The file at `path`; Failed() at once when it cannot be opened. Reading ends (failed) when
    // `stop` is requested. `bytesRead` (when given) hears the bytes read so far after each read.
    static FileLines OfFile(const std::string& path, std::stop_token stop = {},
                            std::function<void(size_t bytesRead)> bytesRead = {});
    // Bytes in memory (they must outlive the reader), handed over `chunk` bytes at a time.
    static FileLines OfBytes(std::string_view bytes, size_t chunk = kReadChunk,
                             size_t maxLine = kMaxLineBytes);

    // The next line; false at the end of the file or on a read failure.
    bool Next(FileLine& line);
    // The encoding read so far (all of it after the last line).
    FileEncoding Encoding() const { return encoding_; }
    // The file could not be opened or read to its end; Why() says why.
    bool Failed() const { return failed_; }
    const std::string& Why() const { return why_; }

  private:
    enum class Mode : uint8_t { Guess, Utf8, Gb18030, Utf16Le, Utf16Be };

    bool Fill();  // one more chunk into the buffer; false at the end or on failure
    void ReadMark();
    size_t FindBreak(size_t from) const;  // offset of the next LF (unit), npos when none
    size_t BreakWidth() const { return Utf16() ? 2 : 1; }
    bool Utf16() const { return mode_ == Mode::Utf16Le || mode_ == Mode::Utf16Be; }
    void Decode(std::string_view bytes, FileLine& line);
    void Compact();

    Source source_;
    size_t chunk_;
    size_t maxLine_;
    std::string buffer_;
    size_t begin_ = 0;  // where the current line starts in the buffer
    size_t scan_ = 0;   // where the search for its break goes on
    bool end_ = false;
    bool skipping_ = false;  // inside a line past the cap
    bool started_ = false;
    bool failed_ = false;
    bool sawUtf8_ = false;
    bool sawGb18030_ = false;
    size_t number_ = 0;
    Mode mode_ = Mode::Guess;
    FileEncoding encoding_ = FileEncoding::Utf8;
    std::string why_;
};

inline constexpr size_t kShownUnreadable = 5;

// What the reader of a list made of a file's lines.
struct LinesReport {
    FileEncoding encoding = FileEncoding::Utf8;
    size_t lines = 0;       // every line of the file
    size_t passed = 0;      // blank lines, comments, a CSV header and the later lines of a record
    size_t read = 0;        // lines (CSV: records) that named something
    size_t unreadable = 0;  // lines (records) that named nothing readable, too long ones too
    std::vector<size_t> firstUnreadable;  // the first kShownUnreadable of their numbers
    bool failed = false;                  // the file could not be opened or read to its end
    std::string why;                      // the reason, when it failed

    void Unreadable(size_t line);
    // Takes the encoding and any failure from the reader after its last line.
    void Finish(const FileLines& lines);
};

}  // namespace brevink
