/*
 * Builds one CSV record from successive lines of text. Add scans each line character by character
 * and appends to the last field. quoted_ carries an open quoted field across calls, so a break
 * inside quotes becomes '\n' in that field. Clear resets the record to one empty field, ready for
 * the next record.
 */
#include "formats/csv_record.h"

namespace brevink {

bool CsvRecord::Add(std::string_view line) {
    if (quoted_) {
        fields_.back() += '\n';  // the record went on past a line break inside quotes
    }
    for (size_t at = 0; at < line.size(); ++at) {
        const char c = line[at];
        if (quoted_) {
            if (c != '"') {
                fields_.back() += c;
            } else if (at + 1 < line.size() && line[at + 1] == '"') {
                fields_.back() += '"';
                ++at;
            } else {
                quoted_ = false;
            }
        } else if (c == '"' && fields_.back().empty()) {
            quoted_ = true;
        } else if (c == ',') {
            fields_.emplace_back();
        } else {
            fields_.back() += c;
        }
    }
    // The +1 counts the line break that the caller removed from the line.
    bytes_ += line.size() + 1;
    return !quoted_;
}

bool CsvRecord::Blank() const {
    return fields_.size() == 1 && fields_[0].find_first_not_of(" \t") == std::string::npos &&
           !quoted_;
}

void CsvRecord::Clear() {
    fields_.assign(1, std::string());
    quoted_ = false;
    bytes_ = 0;
}

}  // namespace brevink
