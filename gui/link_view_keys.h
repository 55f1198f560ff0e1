#pragma once
// Keys and header of the link list (超级列表框1):
// - Space ticks every selected row when any of them is not ticked and clears them all
//   otherwise (the current row when none is selected), as one change of the table;
// - Ctrl+A selects every row;
// - Ctrl+C copies the selected rows as tab-separated lines of the five columns: the rows are
//   taken at once, their text is made on a worker ("正在复制 n/N 行" meanwhile) and put on the
//   clipboard when ready; a second copy while one is being made is refused;
// - the sorted column shows the arrow of its direction; a filter or a new query takes it away.
#include <QObject>
#include <functional>

#include "gui/file_job.h"
#include "table/sort_table.h"

class QHeaderView;
class QLabel;

namespace brevink {

class LinkListView;
class LinkModel;

class LinkViewKeys final : public QObject {
  public:
    // `ticksChanged` runs after Space changed ticks; Ctrl+C reports on `status`. The view, the
    // model and the status line must outlive the keys.
    LinkViewKeys(LinkListView* view, LinkModel* model, QLabel* status,
                 std::function<void()> ticksChanged);

    // The selected rows as tab-separated lines of the five columns on the clipboard (also the
    // menu's "复制").
    void CopySelected();
    // Stops a copy being made and waits for its worker (the clipboard stays as it was).
    void StopCopy() { copies_.Stop(); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ToggleSelected();
    void SelectAll();

    LinkListView* view_;
    LinkModel* model_;
    QLabel* status_;
    std::function<void()> ticksChanged_;
    JobSlot copies_;
};

// After a click on the header of `column` was handled with the result `click`: the arrow of the
// sorted column in its direction (state.SortAscending; the style draws it as the platform
// does), no arrow after the arrival order came back, or the arrow as it was before the click
// (the header flips it on every click) when the click did not sort.
void ShowSortIndicator(QHeaderView* header, const LinkTableState& state, int column,
                       HeaderClick click);

}  // namespace brevink
