#pragma once
// The view of the link list: a table view dressed as a report list (no grid, no row header,
// whole rows selected, fixed row height). A table view tells its row header of appended rows
// in time that does not grow with the table and keeps no item per row, where a tree view lays
// out every row again for each batch and holds some 40 bytes per row; at 1,000,000 rows that
// is the difference between a short and a visible stall, and some 40-80 MB.
#include <QHeaderView>
#include <QTableView>

namespace brevink {

class LinkListView final : public QTableView {
    Q_OBJECT

  public:
    explicit LinkListView(QWidget* parent = nullptr);

    // The column header (the names a tree view uses, for the code that sets up columns).
    QHeaderView* header() const { return horizontalHeader(); }
};

}  // namespace brevink
