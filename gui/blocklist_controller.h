#pragma once
// Blocklists of the main window: "导入屏蔽名单…" reads a disavow list shared by others (on a
// worker: a list of 100,000 lines does not freeze the window) into brevink.db under the file's
// name, replacing the rows of an earlier import of the same name; "管理屏蔽名单…" opens a small
// window that lists the imported files with their counts and removes one.
#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QDialog;
class QLabel;
class QTreeWidget;
class QWidget;

namespace brevink {

class Database;
class DomainList;
struct LinkMenu;

class BlocklistController final : public QObject {
  public:
    // The window, the menu's actions, the status line and the database must outlive this.
    BlocklistController(QWidget* window, const LinkMenu& menu, QLabel* status, Database& database);
    ~BlocklistController() override;
    BlocklistController(const BlocklistController&) = delete;
    BlocklistController& operator=(const BlocklistController&) = delete;

    // Runs after each change of the lists (an import, a removal), on the UI thread, once the
    // matcher answers from the changed lists.
    void SetChangedListener(std::function<void()> changed) { changed_ = std::move(changed); }

    // The blocklist rule's question for the runs (any thread): is the host or a parent domain
    // listed. It answers from the lists as last read: at start and after each change.
    std::function<bool(std::string_view host)> Matcher() const;

    void Import(const QString& path);
    void OpenManager();

  private:
    void Store(const QString& name, std::vector<std::string> names, const QString& report);
    void RefreshManager();
    void RemoveChosen();
    // Reads every list on the database thread; `changed`: the lists were changed, and the
    // listener is told once the matcher answers from them.
    void ReloadMatcher(bool changed = false);

    QWidget* window_;
    QLabel* status_;
    Database& database_;
    std::function<void()> changed_;
    using Lists = std::atomic<std::shared_ptr<const DomainList>>;
    std::shared_ptr<Lists> lists_ = std::make_shared<Lists>();
    QPointer<QDialog> manager_;
    QTreeWidget* sources_ = nullptr;  // the manager's list
};

}  // namespace brevink
