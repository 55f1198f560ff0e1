#pragma once
// Rows of the link table as a command found them, for work that takes long (an export, a copy):
// which rows and in what order, with their ticks, are fixed at the command's moment under one
// short hold of the table's lock (ids only, no texts); their texts are then read a slice at a
// time, each slice copied under its own short hold and worked on outside the lock, so the list
// never waits long for the table while the work goes on.
//
// What changes meanwhile: rows that arrive after the snapshot are not in it; a tick set or
// cleared after it does not count (the row's tick is the snapshot's); a title or rank that
// arrives before its row's slice is read is in it. A table emptied since (a new query) ends
// the reading: its records are gone.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "table/link_table.h"

namespace brevink {

struct RowSnapshot {
    uint64_t generation = 0;          // of the table at the snapshot
    std::vector<uint32_t> ids;        // record ids, in display order
    std::vector<uint32_t> positions;  // the display position of each (its ID column is this + 1)
    std::vector<bool> ticked;         // the tick of each at the snapshot

    size_t Size() const { return ids.size(); }
};

// Display positions from `first` up to before `end`.
struct RowRange {
    size_t first = 0;
    size_t end = 0;
};

// Every record, hidden ones included (or only the ticked ones), in the full display order; with
// `arrived`, only the rows that had arrived when the table held that many (a command on the UI
// thread notes RowCount() and a worker takes the rows just after it: rows that arrive in between
// are left out). The memory is made ready before the table's lock is taken (fresh pages are slow to
// come by), so the lock is held for the copy alone: a few milliseconds at a million rows.
RowSnapshot TakeRows(const LinkTable& table, bool tickedOnly = false,
                     size_t arrived = static_cast<size_t>(-1));
// The rows in these ranges of table generation `generation`, range by range (positions past
// the end are left out); empty when the table's generation is another.
RowSnapshot TakeRowsIn(const LinkTable& table, const std::vector<RowRange>& ranges,
                       uint64_t generation);

// Called after each slice with the rows read so far; false stops the reading.
using SliceDone = std::function<bool(size_t rowsDone)>;

enum class SliceRead {
    Complete,  // every row of the snapshot was visited
    Stopped,   // `done` said stop
    Emptied,   // the table was emptied since the snapshot
};

inline constexpr size_t kSliceRows = 8192;

// What work over a snapshot made: `value` is whole only when `read` is Complete.
template <class T>
struct SliceResult {
    T value{};
    SliceRead read = SliceRead::Complete;
    bool Complete() const { return read == SliceRead::Complete; }
};

// Visits every row of the snapshot in its order: `visit(row, position, host)` (the host as the
// table keeps it, empty for a URL with no host) with the row's texts as
// they are when its slice is read (copied: the views stay valid during the call only), its tick
// as at the snapshot, and its display position at the snapshot.
SliceRead ReadSlices(
    const LinkTable& table, const RowSnapshot& rows,
    const std::function<void(const LinkRow& row, size_t position, std::string_view host)>& visit,
    const SliceDone& done = {}, size_t sliceRows = kSliceRows);

}  // namespace brevink
