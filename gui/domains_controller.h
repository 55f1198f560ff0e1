#pragma once
// "外链域名…" (the link list's menu and the 视图 menu): opens the 外链域名 window and does its
// commands. The domains are added up off the UI thread (a job over the link table, a slice of
// records under its lock at a time) when the window opens and again whenever the link list
// changes while it is open; the first seen times come from the link history on the database
// thread. Ticks set here are the rows' own ticks (one table): the link list shows them at once
// and a tick in the link list shows here after the next count. The keep-list commands are the
// KeepListController's, for whole domains.
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <vector>

#include "gui/domain_window.h"
#include "gui/file_job.h"
#include "gui/globals.h"
#include "gui/main_window_controls.h"

class QWidget;

namespace brevink {

class Database;
class KeepListController;
class LinkModel;
class TickCountLine;

class DomainsController final : public QObject {
  public:
    // Everything given must outlive the controller.
    DomainsController(QWidget* window, Globals& globals, const MainWindowControls& controls,
                      LinkModel& model, Database& database, KeepListController& keep,
                      TickCountLine& counts);
    ~DomainsController() override;
    DomainsController(const DomainsController&) = delete;
    DomainsController& operator=(const DomainsController&) = delete;

    // "在外链列表中显示": the link list is to show only the rows of these domains (ids of the
    // table's generation given).
    using ShowDomains =
        std::function<void(const std::vector<uint32_t>& domainIds, uint64_t generation)>;
    void SetShowInList(ShowDomains show) { showInList_ = std::move(show); }

    // Opens (or raises) the window; its figures follow.
    void Open();
    // The window, once opened (for tests).
    DomainWindow* window() const { return domains_; }
    // True while a count or a command runs off the UI thread.
    bool Busy() const { return !summaryJob_.isNull() || !tickJob_.isNull(); }

  private:
    void Refresh();  // a new count soon (changes come in bursts)
    void StartSummary();
    void ReadFirstSeen();
    void Tick(bool on);

    QWidget* parent_;
    Globals& globals_;
    const MainWindowControls& controls_;
    LinkModel& model_;
    Database& database_;
    KeepListController& keep_;
    TickCountLine& counts_;
    QPointer<DomainWindow> domains_;
    QPointer<FileJob> summaryJob_;
    QPointer<FileJob> tickJob_;
    bool countAgain_ = false;  // the table changed while a count ran
    QTimer refresh_;
    QElapsedTimer counting_;  // since the last count started
    ShowDomains showInList_;
};

}  // namespace brevink
