#pragma once
// The keep-list (保留名单) on the link list: "加入保留名单" / "移出保留名单" for the hosts of
// the selected rows, the list written to and read from a file of hosts, and the rows of kept
// hosts marked (kMarkKept: the list shows them green, with a tooltip) as rows arrive and
// whenever the list changes. The list lives in brevink.db beside the settings file, which is
// made at the first change (not just to read an empty list).
#include <QObject>
#include <memory>
#include <string>
#include <unordered_set>

#include "gui/globals.h"
#include "table/journal_db.h"
#include "table/keep_rules.h"

class QLabel;
class QWidget;

namespace brevink {

class LinkModel;
class KeepList;

// What the status line says of selected rows whose URL the parser refuses: they have no host,
// so nothing is done with them by host.
QString UnparsedReport(size_t rows);

class KeepListCommands final : public QObject {
  public:
    // `window` is the parent of the file dialogs; reports go to `status`. All must outlive
    // the commands.
    KeepListCommands(QWidget* window, QLabel* status, Globals& globals, LinkModel& model);
    ~KeepListCommands() override;
    KeepListCommands(const KeepListCommands&) = delete;
    KeepListCommands& operator=(const KeepListCommands&) = delete;

    // The hosts of the selected rows onto (true) or off the list.
    void KeepSelected(bool keep);
    // Ask for a file and write the list to it / add the hosts it names.
    void ExportList();
    void ImportList();

    // What the list keeps now.
    const KeepRules& Kept() const { return kept_; }

  private:
    JournalDb* Db(QString* why, bool create);
    // Changes the list (one transaction); false with the reason on the status line.
    bool Change(const std::unordered_set<std::string>& hosts, bool keep, size_t* changed);
    void Reload();
    size_t MarkRows(size_t first, size_t end);
    void Import(const QString& path);

    QWidget* window_;
    QLabel* status_;
    Globals& globals_;
    LinkModel& model_;
    std::unique_ptr<JournalDb> db_;
    KeepRules kept_;
    size_t keptRows_ = 0;  // rows of kept hosts at the last Reload
};

}  // namespace brevink
