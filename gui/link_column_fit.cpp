/*
 * Keeps the link list's URL column as wide as the viewport minus every other visible column, never
 * narrower than its width when the fit was made. A viewport resize refits it. Any header resize
 * that happens outside a fit counts as the user's, and from then on the widths are left alone.
 */
#include "gui/link_column_fit.h"

#include <QEvent>
#include <QHeaderView>
#include <algorithm>

#include "gui/link_list_view.h"

namespace brevink {
namespace {

constexpr int kUrlColumn = 1;

}  // namespace

LinkColumnFit::LinkColumnFit(LinkListView* view)
    : QObject(view),
      header_(view->header()),
      viewport_(view->viewport()),
      leastWidth_(view->header()->sectionSize(kUrlColumn)) {
    // resizeSection inside Fit emits sectionResized at once, and fitting_ keeps that resize from
    // counting as the user's.
    connect(header_, &QHeaderView::sectionResized, this, [this] {
        if (!fitting_) {
            userWidths_ = true;
        }
    });
    viewport_->installEventFilter(this);
    Fit();
}

bool LinkColumnFit::eventFilter(QObject* watched, QEvent* event) {
    if (viewport_ != nullptr && watched == viewport_ && event->type() == QEvent::Resize) {
        Fit();
    }
    return false;
}

void LinkColumnFit::Fit() {
    QHeaderView* header = header_;
    if (header == nullptr || viewport_ == nullptr || userWidths_ || header->count() <= kUrlColumn) {
        return;
    }
    int others = 0;
    for (int column = 0; column < header->count(); ++column) {
        others += column == kUrlColumn || header->isSectionHidden(column)
                      ? 0
                      : header->sectionSize(column);
    }
    fitting_ = true;
    // For example, a viewport of 900 with others 500 gives 400; a viewport of 700 with a least
    // width of 300 gives max(300, 200), which is 300.
    header->resizeSection(kUrlColumn, std::max(leastWidth_, viewport_->width() - others));
    fitting_ = false;
}

}  // namespace brevink
