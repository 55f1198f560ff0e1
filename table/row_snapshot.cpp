#include "table/row_snapshot.h"

#include <algorithm>
#include <string>

namespace brevink {
namespace {

// One row's texts, copied out of the table.
struct CopiedRow {
    LinkRow row;
    size_t host = 0;  // offsets into the slice's text
    size_t url = 0;
    size_t anchor = 0;
    size_t title = 0;
};

// Room for `count` rows, its pages touched.
void MakeRoom(RowSnapshot& rows, size_t count) {
    rows.ids.resize(count);
    rows.positions.resize(count);
    rows.ticked.resize(count);
}

// The rows of `ranges` (all rows for none) of the table as it is now; the table's generation
// must be `*generation` when one is given.
RowSnapshot Take(const LinkTable& table, const std::vector<RowRange>* ranges, bool tickedOnly,
                 const uint64_t* generation, size_t arrived) {
    RowSnapshot rows;
    size_t room = 0;
    const size_t now = std::min(ranges ? table.RowCount() : table.RecordTotal(), arrived);
    for (const RowRange& range : ranges ? *ranges : std::vector<RowRange>{{0, now}}) {
        room += std::min(range.end, now) - std::min(range.first, now);
    }
    MakeRoom(rows, room + 1024);  // and a little for rows that arrive meanwhile
    size_t count = 0;
    table.Read([&](const LinkTable& shown) {
        rows.generation = shown.GenerationRead();
        if (generation != nullptr && rows.generation != *generation) {
            return;
        }
        // `position` is a row's place in the full order for a whole-table snapshot (hidden rows
        // of a view filter included: exports and the disavow act on every record), or in the
        // rows shown for ranges (a selection).
        auto take = [&](size_t position, uint32_t id) {
            if (id >= arrived) {
                return;
            }
            const bool ticked = shown.RowById(id).checked();
            if (tickedOnly && !ticked) {
                return;
            }
            if (count == rows.ids.size()) {
                MakeRoom(rows, count * 2);
            }
            rows.ids[count] = id;
            rows.positions[count] = static_cast<uint32_t>(position);
            rows.ticked[count] = ticked;
            ++count;
        };
        if (ranges == nullptr) {
            for (size_t index = 0; index < shown.RecordCount(); ++index) {
                take(index, shown.AllIdAt(index));
            }
            return;
        }
        for (const RowRange& range : *ranges) {
            for (size_t position = range.first; position < std::min(range.end, shown.Size());
                 ++position) {
                take(position, shown.IdAt(position));
            }
        }
    });
    MakeRoom(rows, count);
    return rows;
}

}  // namespace

RowSnapshot TakeRows(const LinkTable& table, bool tickedOnly, size_t arrived) {
    return Take(table, nullptr, tickedOnly, nullptr, arrived);
}

RowSnapshot TakeRowsIn(const LinkTable& table, const std::vector<RowRange>& ranges,
                       uint64_t generation) {
    return Take(table, &ranges, false, &generation, static_cast<size_t>(-1));
}

SliceRead ReadSlices(
    const LinkTable& table, const RowSnapshot& rows,
    const std::function<void(const LinkRow& row, size_t position, std::string_view host)>& visit,
    const SliceDone& done, size_t sliceRows) {
    std::string text;
    std::vector<CopiedRow> slice;
    for (size_t first = 0; first < rows.Size(); first += sliceRows) {
        const size_t end = std::min(rows.Size(), first + sliceRows);
        text.clear();
        slice.clear();
        // Under the lock only the copy: the texts are worked on after it is let go.
        const bool same = table.ReadSlice([&](const LinkTable& shown) {
            if (shown.GenerationRead() != rows.generation) {
                return false;
            }
            for (size_t at = first; at < end; ++at) {
                CopiedRow copied{shown.RowById(rows.ids[at])};
                copied.host = text.size();
                text.append(shown.HostName(copied.row.hostId));
                copied.url = text.size();
                copied.row.url.AppendTo(text);
                copied.anchor = text.size();
                text.append(copied.row.anchor);
                copied.title = text.size();
                text.append(copied.row.title);
                slice.push_back(copied);
            }
            return true;
        });
        if (!same) {
            return SliceRead::Emptied;
        }
        for (size_t at = first; at < end; ++at) {
            CopiedRow& copied = slice[at - first];
            LinkRow& row = copied.row;
            const std::string_view host =
                std::string_view(text).substr(copied.host, copied.url - copied.host);
            row.url = std::string_view(text).substr(copied.url, row.url.size());
            row.anchor = std::string_view(text).substr(copied.anchor, row.anchor.size());
            row.title = std::string_view(text).substr(copied.title, row.title.size());
            row.marks = static_cast<uint8_t>((row.marks & ~kMarkChecked) |
                                             (rows.ticked[at] ? kMarkChecked : 0));
            visit(row, rows.positions[at], host);
        }
        if (done && !done(end)) {
            return SliceRead::Stopped;
        }
    }
    return SliceRead::Complete;
}

}  // namespace brevink
