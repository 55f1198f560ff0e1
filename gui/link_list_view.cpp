/*
 * Sets up a table view to look and act like a report list: whole rows are selected, cells are
 * never edited in place, Tab leaves the view, and every row has one fixed height taken from the
 * font.
 */
#include "gui/link_list_view.h"

namespace brevink {

LinkListView::LinkListView(QWidget* parent) : QTableView(parent) {
    setShowGrid(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideMiddle);  // a long URL keeps its host and its end
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setCornerButtonEnabled(false);
    QHeaderView* rows = verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    // One text line plus 4 pixels; the minimum of 1 set above keeps the style's minimum from
    // raising this height.
    rows->setDefaultSectionSize(fontMetrics().height() + 4);
    QHeaderView* columns = horizontalHeader();
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    columns->setHighlightSections(false);
    columns->setStretchLastSection(false);
}

}  // namespace brevink
