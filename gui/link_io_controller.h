#pragma once
// The link list's commands for links in and out and work by host, on the popup menu's entries
// after the first seven:
// - "导出…": the export dialog; CSV, the disavow file in Google's format or the "----" text,
//   written atomically after asking before an existing file is replaced; a disavow file beyond
//   the format's limits is not written (a box offers domain lines or to cancel); the status
//   line names the file and what went in, or why nothing was written;
// - "导入勾选列表…": a disavow file, a CSV with a URL column or a list of URLs ticks the rows it
//   names (read and matched on a worker); the status line says how many rows and lines, which
//   lines could not be read and the encoding read;
// - "勾选同域名的外链": ticks every row of the selected rows' hosts;
// - "加入保留名单" / "移出保留名单", and "导出保留名单…" / "导入保留名单…": the keep-list
//   (KeepListController);
// and "已勾选 N / M" on the status line after every change of ticks, and the list's keys
// (LinkViewKeys).
#include <QDir>
#include <QObject>
#include <QPointer>
#include <QString>

#include "formats/disavow_file.h"
#include "gui/export_dialog.h"
#include "gui/file_job.h"
#include "gui/globals.h"
#include "gui/keep_list_controller.h"
#include "gui/link_view_keys.h"
#include "gui/main_window_controls.h"
#include "gui/tick_count_line.h"

class QWidget;

namespace brevink {

class LinkModel;

class LinkIoController final : public QObject {
  public:
    // `window` is the parent of the dialogs. The window, its controls, the model and the
    // globals must outlive the commands.
    LinkIoController(QWidget* window, Globals& globals, const MainWindowControls& controls,
                     LinkModel& model, Database& database);
    ~LinkIoController() override;
    LinkIoController(const LinkIoController&) = delete;
    LinkIoController& operator=(const LinkIoController&) = delete;

    // The keep-list's commands and the tick count line, for the commands of other windows.
    KeepListController& keepList() { return keep_; }
    TickCountLine& tickCount() { return counts_; }

  private:
    LinkTable& links() { return globals_.table.LinkRecords; }
    void ConnectMenu();
    void SetStatus(const QString& text);

    // ---- export ----
    void OpenExport();
    void Export(ExportFormat format, ExportRows rows, bool wholeHosts, const QString& path);
    DisavowFile BuildDisavow(bool wholeHosts, const KeepRules& kept);
    // The disavow file under the keep-list as it is now; none when the list cannot be read.
    void ExportDisavow(bool wholeHosts, const QString& path);
    void WriteDisavow(const DisavowFile& file, bool wholeHosts, const QString& path);
    void ExportDomainLines(const QString& path);  // after the box about the limits
    void WriteExport(const QString& path, std::string_view bytes, const QString& report);

    // ---- import of a tick list ----
    void OpenImport();
    void Import(const QString& path);

    // ---- by host ----
    void TickSameHost();

    QWidget* window_;
    Globals& globals_;
    const MainWindowControls& controls_;
    LinkModel& model_;
    TickCountLine counts_;
    KeepListController keep_;
    LinkViewKeys keys_;
    QString lastFolder_;  // of the last file exported or imported; first beside the settings
    QPointer<FileJob> importJob_;  // a tick list being read, until its ticks are set
};

}  // namespace brevink
