#pragma once
// The link list's "外链URL" column takes the width that the other columns leave in the list
// (never less than its default), so a wider window shows longer URLs. Once the user sets a
// column's width, or widths were kept from an earlier run, the widths are the user's and stay
// as they are.
#include <QHeaderView>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace brevink {

class LinkListView;

class LinkColumnFit final : public QObject {
  public:
    // After the list's columns have their default widths. The view must outlive the fit.
    explicit LinkColumnFit(LinkListView* view);

    // Whether the widths are the user's (set by hand, now or in an earlier run).
    bool UserWidths() const { return userWidths_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Fit();

    // The view's header and viewport, kept from the start: while the view is being destroyed
    // its viewport still sends events, and the view is then no longer a scroll area to ask.
    QPointer<QHeaderView> header_;
    QPointer<QWidget> viewport_;
    int leastWidth_;  // the URL column's default width
    bool userWidths_ = false;
    bool fitting_ = false;
};

}  // namespace brevink
