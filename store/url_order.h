#pragma once
// A query's rows in URL order (equal URLs in row order) without holding their texts: the rows
// are sorted a run at a time (the texts of one run read, sorted, let go; the order of its row
// indexes kept), and the runs are merged with a few rows of each read at a time. Reading the
// rows in this order twice reads every text three times; the memory is 4 bytes a row and a
// run's texts.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/link_history.h"

namespace brevink {

// The rows' indexes in URL order within runs of consecutive rows.
struct SortedRuns {
    std::vector<uint32_t> rows;  // run after run, each in URL order
    std::vector<size_t> ends;    // where each run ends in `rows`
};

// False when the rows are gone (a read failed).
bool SortRuns(const LinkRows& links, SortedRuns& runs, size_t rowsPerRun);

// The indexes of `links` in URL order, equal URLs in row order. The URLs' first eight bytes
// after what they all begin with are sorted as numbers, so most comparisons never read the
// texts.
std::vector<uint32_t> ByUrl(const SeenLinks& links);

// Walks the rows in URL order: Next() moves to the next row; Url() and Anchor() are valid until
// the next call.
class UrlOrder final {
  public:
    UrlOrder(const LinkRows& links, const SortedRuns& runs);
    // False at the end, or when a read failed (Failed()).
    bool Next();
    uint32_t Row() const { return runs_.rows[cursors_[current_].at]; }
    std::string_view Url() const { return Head(current_).first; }
    std::string_view Anchor() const { return Head(current_).second; }
    // The row starts a new URL: the one before it had another (or there was none).
    bool FirstOfUrl() const { return firstOfUrl_; }
    bool Failed() const { return failed_; }

  private:
    // A run's place: rows[at] is its head, read into `texts` from rows[read]'s.
    struct Cursor {
        size_t at = 0;
        size_t end = 0;
        size_t read = 0;
        SeenLinks texts;
    };
    std::pair<std::string_view, std::string_view> Head(size_t cursor) const;
    bool Fill(Cursor& cursor);  // the next rows' texts when the head is past what was read
    bool Before(size_t a, size_t b) const;

    const LinkRows& links_;
    const SortedRuns& runs_;
    std::vector<Cursor> cursors_;
    std::vector<size_t> heap_;  // cursors with a head, the smallest first
    size_t current_ = SIZE_MAX;
    std::string lastUrl_;
    bool firstOfUrl_ = false;
    bool started_ = false;
    bool failed_ = false;
};

}  // namespace brevink
