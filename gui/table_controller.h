#pragma once
// The commands on the link list of the main window: the popup menu with the tick commands and
// the advanced filter (matched on a worker; a second filter while one runs is refused on the
// status line, and an order found for a table emptied meanwhile is not applied); the double click
// that opens a row's link; the header click that sorts; the hidden export button.
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>

#include "gui/file_job.h"
#include "gui/globals.h"
#include "gui/main_window_controls.h"
#include "table/sort_table.h"

class QWidget;

namespace brevink {

class FilterWindow;
class LinkModel;
struct FilterMatches;

class TableController final : public QObject {
  public:
    // `window` is the parent of the filter window and of the notices. The window, its controls,
    // the model and the globals must outlive the commands.
    TableController(QWidget* window, Globals& globals, const MainWindowControls& controls,
                    LinkModel& model);
    TableController(const TableController&) = delete;
    TableController& operator=(const TableController&) = delete;

  private:
    void ConnectList();
    void ConnectMenu();
    // A tick command on the rows the view shows, then the view told at once.
    template <class Command, class... Rows>
    void Ticked(Command command, const Rows&... rows);
    void OpenRowLink();
    void OnHeader(int column);
    void OpenFilterWindow();
    void OnFilter();
    void ShowFiltered(const FilterMatches& matches);
    OrderApplier ApplyToModel();
    LinkTableState& table() { return globals_.table; }
    LinkTable& links() { return globals_.table.LinkRecords; }

    QWidget* window_;
    Globals& globals_;
    const MainWindowControls& controls_;
    LinkModel& model_;
    QPointer<FilterWindow> filterWindow_;  // deletes itself when closed
    JobSlot filters_;                      // the records being matched by the filter window
};

// A "提示" message that does not block: the caller returns at once; the box tells when it is
// closed (finished).
QMessageBox* ShowNotice(QWidget* parent, const QString& text);

// The address that a double click opens for a row's "外链URL" text: "http://" put in front
// unless it already starts with "http://" or "https://" (either case); invalid when the result
// is not an http or https address with a host.
QUrl RowLinkAddress(const QString& urlText);

}  // namespace brevink
