#pragma once
// The link list's commands for links in and out and work by host, on the popup menu's entries
// after the first seven:
// - "导出…": the export dialog; CSV, the disavow file in Google's format or the "----" text,
//   written atomically after asking before an existing file is replaced; a disavow file beyond
//   the format's limits is not written (a box offers domain lines or to cancel); the status
//   line names the file and what went in, or why nothing was written. The rows are those of
//   the list when the export starts (RowSnapshot); the file is made and written on a worker,
//   with "正在导出 n/N 行" on the status line meanwhile; a second export while one runs is
//   refused;
// - "导入勾选列表…": a disavow file, a CSV with a URL column or a list of URLs ticks the rows it
//   names (read and matched on a worker, its progress on the status line; a second import
//   while one runs is refused); the status line says how many rows and lines, which lines
//   could not be read and the encoding read;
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
#include "web/file_replace.h"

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
    // Stops the running file jobs (exports, imports, a copy) and waits for them: a file being
    // written is then whole, or was never put in place (the old one stays).
    void StopJobs();

  private:
    LinkTable& links() { return globals_.table.LinkRecords; }
    void ConnectMenu();
    void SetStatus(const QString& text);

    // ---- export ----
    void OpenExport();
    void Export(ExportFormat format, ExportRows rows, bool wholeHosts, const QString& path);
    // The rows' file made and written on a worker.
    void ExportRowsFile(ExportFormat format, ExportRows rows, const QString& path);
    // The disavow file under the keep-list as it is now; none when the list cannot be read.
    // `asked`: after the box about the limits (domain lines wanted, no second box).
    void ExportDisavow(bool wholeHosts, const QString& path, bool asked = false);
    void StartDisavowJob(bool wholeHosts, const QString& path, bool asked, size_t arrived);
    void AskAboutLimits(const DisavowFile& file, bool wholeHosts, const QString& path, bool asked);
    void ShowExportProgress(const FileJob::Progress& progress);
    void ReportWrite(const FileWriteResult& written, const QString& path, const QString& report);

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
    JobSlot exports_;     // an export being made and written
    JobSlot imports_;     // a tick list being read, until its ticks are set
};

}  // namespace brevink
