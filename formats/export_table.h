#pragma once
// The link export: every row of the list, the five columns the list has always had as the list
// shows them, into a text file.
#include <string>

#include "formats/export_rows.h"
#include "table/link_table.h"
#include "table/row_snapshot.h"
#include "web/file_replace.h"

namespace brevink {

// One line per row, top to bottom: each cell's text as the list shows it (control characters
// as spaces) followed by "----" (also after the last cell), the line ended by "\r\n". No header, no
// byte-order mark, no check states.
std::string ExportText(const LinkTable& table, ExportRows rows = ExportRows::All);
// The same for the rows of a snapshot, read a slice at a time (the text is whole only when the
// reading completed).
SliceResult<std::string> ExportText(const LinkTable& table, const RowSnapshot& rows,
                                    const SliceDone& done);

// Replaces the file at `path` with ExportText: written to a temporary file beside it and
// renamed over it, so a failed write leaves the previous file whole. Not written: the reason.
FileWriteResult ExportTable(const LinkTable& table, const std::string& path);

}  // namespace brevink
