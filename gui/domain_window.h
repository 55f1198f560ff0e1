#pragma once
// The 外链域名 window: the links grouped by registrable domain (DomainModel), a box that narrows
// the list as you type, and the commands on the selected domains as buttons and as the list's
// popup menu. It shows; the DomainsController does the work.
#include <QAction>
#include <QWidget>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "gui/domain_model.h"

class QLabel;
class QLineEdit;
class QMenu;
class QTableView;

namespace brevink {

class DomainWindow final : public QWidget {
  public:
    explicit DomainWindow(QWidget* parent = nullptr);

    DomainModel& model() { return model_; }
    QTableView* view() const { return view_; }
    QLineEdit* narrowBox() const { return narrow_; }
    QLabel* status() const { return status_; }

    // New figures, first seen times; the domains selected before stay selected.
    void ShowSummary(DomainSummaries summary);
    void ShowFirstSeen(std::unordered_map<std::string, std::string> firstSeen);
    // The selected domains: their ids in the table's generation model().generation(), their
    // names.
    std::vector<uint32_t> SelectedIds() const;
    std::vector<std::string> SelectedNames() const;

    QAction* tick = nullptr;        // "勾选这些域名的外链"
    QAction* untick = nullptr;      // "取消勾选"
    QAction* keep = nullptr;        // "加入保留名单"
    QAction* unkeep = nullptr;      // "移出保留名单"
    QAction* showInList = nullptr;  // "在外链列表中显示"

  private:
    QAction* Command(const char* caption);
    // Runs `change` (which resets the model) and selects the same domains again.
    void KeepingSelection(const std::function<void()>& change);
    void Select(const std::vector<std::string>& names);
    void ShowCounts();

    DomainModel model_;
    QLineEdit* narrow_ = nullptr;
    QTableView* view_ = nullptr;
    QLabel* status_ = nullptr;
    QMenu* menu_ = nullptr;
};

}  // namespace brevink
