/*
 * Attaches link-list commands to a window's popup menu once: tick counts, export, tick-list
 * import, ticking by host and the keep-list entries. LinkIoCommands is parented to the window and
 * found again by object name, so a second attach does nothing. Export builds the whole file in
 * memory on the UI thread, a disavow file under the keep-list rules as last read or CSV/text, and
 * writes it atomically. Import reads the whole file, ticks the rows it names against the shown
 * generation, flushes the model to the view and reports through TickCountLine. lastFolder_ carries
 * the folder of the last chosen file into the next dialog.
 */
#include "gui/link_io_commands.h"

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "gui/export_dialog.h"
#include "gui/file_prompt.h"
#include "gui/keep_list_commands.h"
#include "gui/link_list_view.h"
#include "gui/link_menu_extras.h"
#include "gui/link_model.h"
#include "gui/link_view_keys.h"
#include "gui/qt_text.h"
#include "gui/query_controller.h"
#include "gui/status_line.h"
#include "gui/tick_count_line.h"
#include "table/atomic_file.h"
#include "table/csv_export.h"
#include "table/disavow_file.h"
#include "table/export_table.h"
#include "table/host_marks.h"
#include "table/tick_import.h"

namespace brevink {
namespace {

// AttachLinkIoCommands looks for this object name among the window's direct children to tell
// whether the commands are already attached.
constexpr const char* kCommandsName = "brevinkLinkIoCommands";
// Qt file-dialog filters separated by ";;"; the first one is selected when the dialog opens.
const QString kListFiles =
    QStringLiteral("外链列表 (*.txt *.csv);;拒绝文件 (*.txt);;CSV 表格 (*.csv);;所有文件 (*)");

// What the status line says after a disavow file was written.
QString DisavowReport(const DisavowFile& file, const QString& path) {
    // %1 is the path, %2 the URL lines and %3 the domain lines. Each later clause is appended only
    // when its count is above zero, so kept 3 and tooLong 0 add the skipped clause alone.
    QString text = QStringLiteral("已导出拒绝文件到 %1：%2 条外链，%3 个 domain: 行")
                       .arg(path)
                       .arg(file.urlLines)
                       .arg(file.domainLines);
    if (file.kept > 0) {
        text += QStringLiteral("，已跳过保留名单中的 %1 条").arg(file.kept);
    }
    if (file.tooLong > 0) {
        text += QStringLiteral("，%1 条超过 %2 个字符未写入")
                    .arg(file.tooLong)
                    .arg(kDisavowMaxUrlChars);
    }
    if (file.broken > 0) {
        text += QStringLiteral("，%1 条为空或含换行未写入").arg(file.broken);
    }
    // The note gives the file's line count and the byte size of its text, so the user can see
    // which limit is passed.
    if (file.OverLimits()) {
        text += QStringLiteral("。注意：文件有 %1 行、%2 字节，超出 Google 的上限（10 万行、2 MB）")
                    .arg(file.lines)
                    .arg(file.text.size());
    }
    return text;
}

class LinkIoCommands final : public QObject {
  public:
    // When the model, the view or the menu is missing, the constructor returns early: counts_ and
    // keep_ stay null and nothing is connected.
    LinkIoCommands(QWidget* mainWindow, Globals& globals, QMenu* menu)
        : QObject(mainWindow), window_(mainWindow), globals_(globals) {
        setObjectName(QLatin1String(kCommandsName));
        model_ = LinkModelOf(mainWindow);
        auto* view = mainWindow->findChild<LinkListView*>(QStringLiteral("超级列表框1"));
        if (model_ == nullptr || view == nullptr || menu == nullptr) {
            return;
        }
        // counts_ is made before LinkViewKeys and the checkbox connection, because their lambdas
        // call it.
        counts_ = new TickCountLine(mainWindow, links());
        keep_ = new KeepListCommands(mainWindow, globals, model_);
        new LinkViewKeys(view, model_, [this] { counts_->Changed(); });
        // Using counts_ as the context object ties the connection to it. A user's click on a
        // checkbox recounts the ticks.
        connect(model_, &LinkModel::checkBoxChangedByUser, counts_, [this] { counts_->Changed(); });
        ConnectMenu(menu);
    }

  private:
    LinkTable& links() { return globals_.table.LinkRecords; }

    void ConnectMenu(QMenu* menu) {
        // The existing tick entries are matched by object name. This adds only the recount after
        // them; their own ticking is handled elsewhere.
        for (QAction* action : menu->actions()) {
            static const QStringList kTickEntries = {
                QStringLiteral("勾选选中"), QStringLiteral("反选选中"), QStringLiteral("全部勾选"),
                QStringLiteral("全部取消"), QStringLiteral("全部反选")};
            if (kTickEntries.contains(action->objectName())) {
                connect(action, &QAction::triggered, counts_, [this] { counts_->Changed(); });
            }
        }
        // AddLinkMenuExtras adds the extra entries to the menu and returns their actions for the
        // connections below.
        const LinkMenuExtras extras = AddLinkMenuExtras(menu);
        connect(extras.exportLinks, &QAction::triggered, this, [this] { OpenExport(); });
        connect(extras.importTicks, &QAction::triggered, this, [this] { OpenImport(); });
        connect(extras.tickSameHost, &QAction::triggered, this, [this] { TickSameHost(); });
        connect(extras.keepHosts, &QAction::triggered, keep_,
                [this] { keep_->KeepSelected(true); });
        connect(extras.unkeepHosts, &QAction::triggered, keep_,
                [this] { keep_->KeepSelected(false); });
        // That command writes its own report; the count goes after it.
        connect(extras.untickSubmitted, &QAction::triggered, counts_,
                [this] { counts_->ChangedAfterStatus(); });
        // Entry either finds these two captions or appends them, so the connections work whether
        // or not the menu already holds them.
        connect(Entry(menu, "导出保留名单…"), &QAction::triggered, keep_,
                [this] { keep_->ExportList(); });
        connect(Entry(menu, "导入保留名单…"), &QAction::triggered, keep_,
                [this] { keep_->ImportList(); });
    }

    // The menu's entry of that caption, added at the end when it is not there yet.
    static QAction* Entry(QMenu* menu, const char* caption) {
        // The caption doubles as the object name, so a second call with the same caption returns
        // the same action instead of adding a duplicate.
        const QString name = QString::fromUtf8(caption);
        for (QAction* action : menu->actions()) {
            if (action->objectName() == name) {
                return action;
            }
        }
        QAction* action = menu->addAction(name);
        action->setObjectName(name);
        return action;
    }

    // The text of the site combo found by name. It is empty when there is no combo, and OpenExport
    // then falls back to the plain default name.
    QString Site() const {
        const auto* box = window_->findChild<QComboBox*>(QStringLiteral("组合框_域名"));
        return box != nullptr ? box->currentText() : QString();
    }

    // ---- export ----

    void OpenExport() {
        QString name = Site();
        name.replace(QRegularExpression(QStringLiteral("[/\\\\:]")), QStringLiteral("_"));
        name = name.isEmpty() ? QStringLiteral("外链.csv") : name + QStringLiteral("_外链.csv");
        // The dialog deletes itself on close. The accepted lambda still reads it, because accepted
        // is emitted before the close.
        auto* dialog = new ExportDialog(window_, QDir(lastFolder_).filePath(name));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &QDialog::accepted, this,
                [this, dialog] { Export(dialog->Format(), dialog->WholeHosts(), dialog->Path()); });
        dialog->open();
    }

    // lastFolder_ follows the chosen path even when the write then fails.
    void Export(ExportFormat format, bool wholeHosts, const QString& path) {
        lastFolder_ = QFileInfo(path).absolutePath();
        std::string bytes;
        QString report;
        if (format == ExportFormat::Disavow) {
            // The options are the site, today's date in ISO form, whether whole hosts become
            // domain lines, and the keep-list rules as last read. Kept() is empty until the first
            // read ends.
            DisavowFile file = BuildDisavowFile(
                links(), {fromQt(Site()), QDate::currentDate().toString(Qt::ISODate).toStdString(),
                          wholeHosts, &keep_->Kept()});
            report = DisavowReport(file, path);
            bytes = std::move(file.text);
        } else {
            // The row count is taken before the bytes are built, and the success report states it.
            const size_t rows = links().RowCount();
            bytes = format == ExportFormat::Csv ? ExportCsv(links()) : ExportText(links());
            report = QStringLiteral("已导出 %1 行到 %2").arg(rows).arg(path);
        }
        // A failed write replaces the whole report, so none of the export's counts are shown.
        if (!WriteFileAtomically(FilePath(path), bytes)) {
            report = QStringLiteral("导出失败，无法写入 ") + path;
        }
        ShowStatus(window_, report);
    }

    // ---- import of a tick list ----

    void OpenImport() {
        // The dialog's object name, its caption, open mode, filters and start folder; Import runs
        // only with a chosen path.
        PromptForFile(window_, QStringLiteral("对话框_导入勾选列表"),
                      QStringLiteral("导入勾选列表"), QFileDialog::AcceptOpen, kListFiles,
                      lastFolder_, [this](const QString& path) { Import(path); });
    }

    void Import(const QString& path) {
        lastFolder_ = QFileInfo(path).absolutePath();
        std::string bytes;
        // An unreadable file leaves every tick as it was and only reports the path.
        if (!ReadWholeFile(FilePath(path), bytes)) {
            ShowStatus(window_, QStringLiteral("无法读取 ") + path);
            return;
        }
        const TickList list = ReadTickList(bytes);
        // Ticks are matched against the generation the view shows. FlushToView then makes them
        // visible before the recount.
        const TickImport ticked = ApplyTickList(links(), list, model_->ShownGeneration());
        model_->FlushToView();
        // The arguments are the file name, the rows matched, the rows newly ticked, and the lines
        // ReadTickList could not read.
        counts_->ChangedWith(QStringLiteral("已从 %1 勾选 %2 条外链（新勾选 %3 条），%4 行无法识别")
                                 .arg(QFileInfo(path).fileName())
                                 .arg(ticked.matched)
                                 .arg(ticked.newly)
                                 .arg(list.unreadable));
    }

    // ---- by host ----

    void TickSameHost() {
        // With nothing selected there is no host to go by, so the status line asks for a
        // selection.
        const std::vector<size_t> selected = model_->SelectedRows();
        if (selected.empty()) {
            ShowStatus(window_, QStringLiteral("请先选中外链"));
            return;
        }
        // TickSameHosts ticks every row whose host matches a selected row's host and returns the
        // count that the report shows.
        const size_t rows = TickSameHosts(links(), selected, model_->ShownGeneration());
        model_->FlushToView();
        counts_->ChangedWith(QStringLiteral("已勾选同域名的外链 %1 条").arg(rows));
    }

    QWidget* window_;
    Globals& globals_;
    LinkModel* model_ = nullptr;
    TickCountLine* counts_ = nullptr;
    KeepListCommands* keep_ = nullptr;
    // The file dialogs start in the home directory until a file is chosen.
    QString lastFolder_ = QDir::homePath();
};

}  // namespace

// A null window is ignored. Searching only direct children by kCommandsName keeps the commands to
// one instance per window.
void AttachLinkIoCommands(QWidget* mainWindow, Globals& globals, QMenu* menu) {
    if (mainWindow != nullptr &&
        mainWindow->findChild<QObject*>(QLatin1String(kCommandsName), Qt::FindDirectChildrenOnly) ==
            nullptr) {
        new LinkIoCommands(mainWindow, globals, menu);
    }
}

}  // namespace brevink
