/*
 * Sorts a query's rows by URL while holding only a bounded set of texts. SortRuns reads
 * consecutive batches of rows, orders each batch with ByUrl and keeps only the row indexes, one
 * run after another, with each run's end. UrlOrder then merges the runs through a min-heap of run
 * cursors; each cursor holds a window of up to kMergeRows texts of its run and refills it through
 * LinkRows::Read. Equal URLs fall to the lower row index, so they come out in row order. UrlOrder
 * keeps `links` and `runs` by reference, so both must outlive it.
 */
#include "store/url_order.h"

#include <algorithm>
#include <numeric>

namespace brevink {
namespace {

// Rows of each run read at a time while the runs are merged.
constexpr size_t kMergeRows = 1024;

size_t SharedStart(std::string_view a, std::string_view b) {
    const size_t most = std::min(a.size(), b.size());
    size_t i = 0;
    while (i < most && a[i] == b[i]) {
        ++i;
    }
    return i;
}

}  // namespace

std::vector<uint32_t> ByUrl(const SeenLinks& links) {
    const size_t rows = links.Size();
    size_t common = rows == 0 ? 0 : links.Url(0).size();
    for (size_t row = 1; row < rows && common > 0; ++row) {
        common = SharedStart(links.Url(0).substr(0, common), links.Url(row));
    }
    struct Keyed {
        uint64_t key;
        uint32_t row;
    };
    std::vector<Keyed> keyed(rows);
    for (uint32_t row = 0; row < rows; ++row) {
        const std::string_view rest = links.Url(row).substr(common, 8);
        uint64_t key = 0;
        for (size_t i = 0; i < 8; ++i) {
            // Packs up to eight bytes big-endian and pads short tails with zero bytes, so "ab"
            // gives 0x6162000000000000. Equal keys fall back to the full comparison below.
            key = (key << 8) | (i < rest.size() ? static_cast<unsigned char>(rest[i]) : 0U);
        }
        keyed[row] = {key, row};
    }
    std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
        if (a.key != b.key) {
            return a.key < b.key;
        }
        const int compared =
            links.Url(a.row).substr(common).compare(links.Url(b.row).substr(common));
        return compared < 0 || (compared == 0 && a.row < b.row);
    });
    std::vector<uint32_t> order(rows);
    for (size_t i = 0; i < rows; ++i) {
        order[i] = keyed[i].row;
    }
    return order;
}

bool SortRuns(const LinkRows& links, SortedRuns& runs, size_t rowsPerRun) {
    const size_t rows = links.Size();
    runs.rows.clear();
    runs.rows.reserve(rows);
    runs.ends.clear();
    SeenLinks texts;
    std::vector<uint32_t> ids;
    for (size_t first = 0; first < rows; first += rowsPerRun) {
        ids.resize(std::min(rowsPerRun, rows - first));
        std::iota(ids.begin(), ids.end(), static_cast<uint32_t>(first));
        texts.Clear();
        if (!links.Read(ids, texts)) {
            return false;
        }
        for (const uint32_t row : ByUrl(texts)) {
            // ByUrl numbers a batch's rows from 0, so the batch's first index is added back. With
            // 100000 rows and 65536 per run, the ends are {65536, 100000}.
            runs.rows.push_back(static_cast<uint32_t>(first) + row);
        }
        runs.ends.push_back(runs.rows.size());
    }
    return true;
}

UrlOrder::UrlOrder(const LinkRows& links, const SortedRuns& runs)
    : links_(links), runs_(runs), cursors_(runs.ends.size()) {
    size_t start = 0;
    for (size_t run = 0; run < runs.ends.size(); ++run) {
        cursors_[run].at = start;
        cursors_[run].read = start;
        cursors_[run].end = runs.ends[run];
        start = runs.ends[run];
        if (cursors_[run].at < cursors_[run].end) {
            if (!Fill(cursors_[run])) {
                failed_ = true;
                return;
            }
            heap_.push_back(run);
        }
    }
    // The comparator is reversed so the heap's front is the smallest head.
    std::make_heap(heap_.begin(), heap_.end(), [this](size_t a, size_t b) { return Before(b, a); });
}

std::pair<std::string_view, std::string_view> UrlOrder::Head(size_t cursor) const {
    const Cursor& c = cursors_[cursor];
    // `at - read` is the head's place within the window read from rows[read].
    return {c.texts.Url(c.at - c.read), c.texts.Anchor(c.at - c.read)};
}

bool UrlOrder::Before(size_t a, size_t b) const {
    const int compared = Head(a).first.compare(Head(b).first);
    return compared < 0 ||
           (compared == 0 && runs_.rows[cursors_[a].at] < runs_.rows[cursors_[b].at]);
}

bool UrlOrder::Fill(Cursor& cursor) {
    // The window is reread only once the head has moved past its last text.
    if (cursor.at - cursor.read < cursor.texts.Size()) {
        return true;
    }
    cursor.texts.Clear();
    cursor.read = cursor.at;
    const size_t count = std::min(kMergeRows, cursor.end - cursor.at);
    return links_.Read(std::span(runs_.rows).subspan(cursor.at, count), cursor.texts);
}

bool UrlOrder::Next() {
    if (failed_) {
        return false;
    }
    const auto after = [this](size_t a, size_t b) { return Before(b, a); };
    // The previous row's cursor advances only now, so Url() and Anchor() stay valid until this
    // call.
    if (current_ != SIZE_MAX) {
        Cursor& cursor = cursors_[current_];
        if (++cursor.at < cursor.end) {
            if (!Fill(cursor)) {
                failed_ = true;
                return false;
            }
            heap_.push_back(current_);
            std::push_heap(heap_.begin(), heap_.end(), after);
        }
        current_ = SIZE_MAX;
    }
    if (heap_.empty()) {
        return false;
    }
    std::pop_heap(heap_.begin(), heap_.end(), after);
    current_ = heap_.back();
    heap_.pop_back();
    // lastUrl_ holds a copy, since a refill can invalidate the view it came from.
    firstOfUrl_ = !started_ || Url() != lastUrl_;
    started_ = true;
    if (firstOfUrl_) {
        lastUrl_.assign(Url());
    }
    return true;
}

}  // namespace brevink
