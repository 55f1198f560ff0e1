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
    : QObject(view), view_(view), leastWidth_(view->header()->sectionSize(kUrlColumn)) {
    connect(view_->header(), &QHeaderView::sectionResized, this, [this] {
        if (!fitting_) {
            userWidths_ = true;
        }
    });
    view_->viewport()->installEventFilter(this);
    Fit();
}

bool LinkColumnFit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_->viewport() && event->type() == QEvent::Resize) {
        Fit();
    }
    return false;
}

void LinkColumnFit::Fit() {
    QHeaderView* header = view_->header();
    if (userWidths_ || header->count() <= kUrlColumn) {
        return;
    }
    int others = 0;
    for (int column = 0; column < header->count(); ++column) {
        others += column == kUrlColumn || header->isSectionHidden(column)
                      ? 0
                      : header->sectionSize(column);
    }
    fitting_ = true;
    header->resizeSection(kUrlColumn, std::max(leastWidth_, view_->viewport()->width() - others));
    fitting_ = false;
}

}  // namespace brevink
