#pragma once
// The keep-list (保留名单) on the link list: "加入保留名单" / "移出保留名单" for the hosts of
// the selected rows, the list written to and read from a file of hosts and domains, and the
// rows of kept hosts marked (kMarkKept: the list shows them green, with a tooltip) as rows
// arrive, and all rows on a worker whenever the list changes. The list lives in brevink.db (the
// main window's Database), which is made at the first change (not just to read an empty list).
// Every read and change is done on the database thread; its result comes back here on the UI
// thread.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/file_job.h"
#include "store/database.h"
#include "table/keep_rules.h"

class QLabel;
class QWidget;

namespace brevink {

class KeepList;
class LinkModel;

// What the status line says of selected rows whose URL the parser refuses: they have no host,
// so nothing is done with them by host.
QString UnparsedReport(size_t rows);

class KeepListController final : public QObject {
  public:
    // `window` is the parent of the file dialogs; reports go to `status`. All must outlive
    // the commands. The list is loaded at once; a list that cannot be read says so on the
    // status line.
    KeepListController(QWidget* window, QLabel* status, Database& database, LinkModel& model);
    ~KeepListController() override;
    KeepListController(const KeepListController&) = delete;
    KeepListController& operator=(const KeepListController&) = delete;

    // The hosts of the selected rows onto (true) or off the list.
    void KeepSelected(bool keep);
    // The registrable domains (canonical) onto the list as domains, each with every subdomain
    // (true), or off it with every host and domain entry under them (false).
    void KeepDomains(const std::vector<std::string>& domains, bool keep);
    // Ask for a file and write the list to it / add the hosts and domains it names.
    void ExportList();
    void ImportList();

    // Adds every host and every domain of `entries` to the list in one transaction (all or
    // none), then reloads the list and the rows' marks, and calls `done` on the UI thread with
    // the number of entries that were new and, when nothing could be written, the reason
    // (empty on success). Entries are canonicalised (CanonicalHost); one that is not a host
    // fails the whole call. `done` is not called when the commands are gone by then. Call it
    // on the UI thread; it returns at once (the work is queued for the database thread).
    using AddDone = std::function<void(size_t added, const QString& failure)>;
    void AddEntries(KeepRules entries, AddDone done);

    // Reads the list as it is now (on the database thread), marks the rows, and calls `done` on
    // the UI thread with the rules, or with null and the reason when the list cannot be read:
    // then nothing may be sent or written.
    using RulesDone = std::function<void(const KeepRules* rules, const QString& failure)>;
    void ReadRules(RulesDone done);

    // The rules as last read (empty until the first read ends, or when it failed); shared, so
    // a worker may read them while a later read replaces them here.
    const KeepRules& Kept() const { return *kept_; }
    std::shared_ptr<const KeepRules> KeptShared() const { return kept_; }

    // Stops an import being read and a marking pass, and waits for their workers; nothing of
    // the import is added.
    void StopJobs();

  private:
    // Takes the rules read on the database thread; every row is marked by them on a worker (a
    // long list over many rows takes a while), the view refreshed, and then `then` runs. A
    // newer Take stops a pass still running: its `then` runs after the newer pass.
    void Take(KeepRules rules, std::function<void()> then);
    size_t MarkRows(size_t first, size_t end);  // records by id
    void MarkArrived();                         // the records not marked yet
    void Import(const QString& path);
    // What the status line says once the list has changed (or could not be written).
    AddDone ChangeReport(bool keep, size_t unparsed);
    // A removal on the database thread, then the list read back and `report` told.
    void Remove(std::function<bool(KeepList&, size_t*, std::string*)> change, AddDone report);

    QWidget* window_;
    QLabel* status_;
    Database& database_;
    LinkModel& model_;
    std::shared_ptr<const KeepRules> kept_ = std::make_shared<const KeepRules>();
    size_t keptRows_ = 0;                            // rows of kept hosts at the last read
    JobSlot imports_;                                // a keep-list file being read
    JobSlot marks_;                                  // every row marked by new rules
    std::vector<std::function<void()>> afterMarks_;  // what waits for the marking pass
    // Records marked as they arrived, of the table generation the view shows (a view filter
    // shows some rows only: the records, not the rows shown, say what is marked).
    uint64_t markedGeneration_ = 0;
    size_t markedRecords_ = 0;
};

}  // namespace brevink
