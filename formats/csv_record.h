#pragma once
// A record of an RFC 4180 text read line by line: a quoted field may hold line breaks, so a
// record may take several lines. A quote opens a field only at its start; inside, two quotes
// are one; elsewhere a quote is a plain character.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace brevink {

class CsvRecord final {
  public:
    // Reads one more line of the record (without its break); true when the record ends with it.
    bool Add(std::string_view line);
    // The fields, unquoted.
    const std::vector<std::string>& Fields() const { return fields_; }
    // The bytes of the fields so far.
    size_t Bytes() const { return bytes_; }
    // True when the record holds one field with nothing but blanks and tabs (a blank line).
    bool Blank() const;
    void Clear();

  private:
    std::vector<std::string> fields_ = std::vector<std::string>(1);
    bool quoted_ = false;
    size_t bytes_ = 0;
};

}  // namespace brevink
