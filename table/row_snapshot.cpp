#include "table/row_snapshot.h"

#include <algorithm>
#include <string>

namespace brevink {
namespace {

// One row's texts, copied out of the table.
struct CopiedRow {
    LinkRow row;
    size_t url = 0;  // offsets into the slice's text
    size_t anchor = 0;
    size_t title = 0;
};

void Push(RowSnapshot& rows, uint32_t id, size_t position, bool ticked) {
    rows.ids.push_back(id);
    rows.positions.push_back(static_cast<uint32_t>(position));
    rows.ticked.push_back(ticked);
}

}  // namespace

RowSnapshot TakeRows(const LinkTable& table, bool tickedOnly) {
    RowSnapshot rows;
    table.Read([&](const LinkTable& shown) {
        rows.generation = shown.GenerationRead();
        const size_t size = shown.Size();
        rows.ids.reserve(size);
        rows.positions.reserve(size);
        rows.ticked.reserve(size);
        for (size_t position = 0; position < size; ++position) {
            const uint32_t id = shown.IdAt(position);
            const bool ticked = shown.RowById(id).checked();
            if (ticked || !tickedOnly) {
                Push(rows, id, position, ticked);
            }
        }
    });
    return rows;
}

RowSnapshot TakeRowsAt(const LinkTable& table, const std::vector<size_t>& positions,
                       uint64_t generation) {
    RowSnapshot rows;
    table.Read([&](const LinkTable& shown) {
        rows.generation = shown.GenerationRead();
        if (rows.generation != generation) {
            return;
        }
        rows.ids.reserve(positions.size());
        rows.positions.reserve(positions.size());
        rows.ticked.reserve(positions.size());
        for (const size_t position : positions) {
            if (position < shown.Size()) {
                const uint32_t id = shown.IdAt(position);
                Push(rows, id, position, shown.RowById(id).checked());
            }
        }
    });
    return rows;
}

SliceRead ReadSlices(const LinkTable& table, const RowSnapshot& rows,
                     const std::function<void(const LinkRow& row, size_t position)>& visit,
                     const SliceDone& done, size_t sliceRows) {
    std::string text;
    std::vector<CopiedRow> slice;
    for (size_t first = 0; first < rows.Size(); first += sliceRows) {
        const size_t end = std::min(rows.Size(), first + sliceRows);
        text.clear();
        slice.clear();
        // Under the lock only the copy: the texts are worked on after it is let go.
        const bool same = table.Read([&](const LinkTable& shown) {
            if (shown.GenerationRead() != rows.generation) {
                return false;
            }
            for (size_t at = first; at < end; ++at) {
                CopiedRow copied{shown.RowById(rows.ids[at])};
                copied.url = text.size();
                text.append(copied.row.url);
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
            row.url = std::string_view(text).substr(copied.url, row.url.size());
            row.anchor = std::string_view(text).substr(copied.anchor, row.anchor.size());
            row.title = std::string_view(text).substr(copied.title, row.title.size());
            row.marks = static_cast<uint8_t>((row.marks & ~kMarkChecked) |
                                             (rows.ticked[at] ? kMarkChecked : 0));
            visit(row, rows.positions[at]);
        }
        if (done && !done(end)) {
            return SliceRead::Stopped;
        }
    }
    return SliceRead::Complete;
}

}  // namespace brevink
