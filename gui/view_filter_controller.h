#pragma once
// The view filter of the main list: a radio group in the 视图 menu and the popup menu
// (显示全部外链, 只显示已勾选的外链, 只显示未勾选的外链, 只显示风险 ≥ N 的外链…,
// 只显示所选域名的外链, 只显示新外链). It hides rows from the view only; the filter window and the
// sort keep working and order every record, and turning the view filter off brings every row back
// in the current order. A new query shows every row again. The status line gives the count line
// (with "显示 K 行") and says when ticked rows are hidden.
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <string>
#include <vector>

#include "table/view_filter.h"

class QAction;
class QActionGroup;
class QInputDialog;
class QLabel;
class QWidget;

namespace brevink {

struct LinkMenu;
class LinkModel;

class ViewFilterController final : public QObject {
  public:
    // The window, the menu's actions, the status line and the model must outlive this. The score
    // N is the one "勾选风险 ≥ N 的外链…" remembers in the settings file at `settingsPath`.
    ViewFilterController(QWidget* window, const LinkMenu& menu, QLabel* status, LinkModel& model,
                         std::string settingsPath);

    // Shows only the rows of these registrable domains (the 外链域名 window's choice).
    void ShowDomains(std::vector<uint32_t> domainIds);
    // The view now.
    const ViewChoice& Current() const { return current_; }
    // Applies `choice`; the menu follows. A big table is asked on a worker: the list shows the
    // choice when it is ready (a later choice replaces it; a new query voids it).
    void Choose(ViewChoice choice);

  private:
    QAction* EntryOf(ViewMode mode) const;
    void OnEntry(QAction* entry);
    void AskRisk();
    void OnModelReset();
    // The worker has asked every record for the view of `ticket` (`filled`), or stopped.
    void OnMade(const ViewChoice& choice, uint64_t ticket, bool filled);
    // The choice is on screen (the menu and the status line follow), or was refused.
    void Shown(const ViewChoice& choice, bool applied);

    QWidget* window_;
    const LinkMenu& menu_;
    QLabel* status_;
    LinkModel& model_;
    QActionGroup* group_;
    ViewChoice current_;
    std::vector<uint32_t> domains_;  // the last domains chosen
    QPointer<QInputDialog> riskQuestion_;
    std::string settingsPath_;
    uint64_t making_ = 0;  // the ticket of the view being made on a worker; 0: none
};

}  // namespace brevink
