/*
 * Connects the link-list controls, given as a MainWindowControls struct, to their handlers. A
 * double click opens a row's address, a header click sorts, the popup menu ticks rows or opens the
 * filter window, and the export button writes the table. Filtering matches records directly for
 * small tables and on a JobSlot worker for large ones. In both cases ShowFiltered applies the
 * matches only if the table may still be reordered, and it reports a replaced list on the status
 * line.
 */
#include "gui/table_controller.h"

#include <QAbstractItemView>
#include <QDesktopServices>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>

#include "formats/export_table.h"
#include "gui/filter_window.h"
#include "gui/link_list_view.h"
#include "gui/link_model.h"
#include "gui/link_view_keys.h"
#include "gui/qt_text.h"
#include "table/filter_table.h"
#include "table/link_columns.h"
#include "table/sort_table.h"
#include "table/tick_commands.h"

namespace brevink {
namespace {

bool StartsWithScheme(const QString& text) {
    return text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

}  // namespace

TableController::TableController(QWidget* window, Globals& globals,
                                 const MainWindowControls& controls, LinkModel& model)
    : window_(window),
      globals_(globals),
      controls_(controls),
      model_(model),
      filters_(controls.status, QStringLiteral("正在过滤，请稍候")) {
    // These run in the constructor, so every control in controls_ must already exist when this
    // object is built.
    ConnectList();
    ConnectMenu();
    // No message, as before: the button is not offered to the user.
    connect(controls_.links.exportButton, &QPushButton::clicked, this,
            [this] { ExportTable(links(), globals_.exportPath); });
}

void TableController::ConnectList() {
    LinkListView* view = controls_.links.list;
    connect(view, &QAbstractItemView::doubleClicked, this, [this] { OpenRowLink(); });
    view->header()->setSectionsClickable(true);
    connect(view->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { OnHeader(column); });
}

void TableController::ConnectMenu() {
    LinkListView* view = controls_.links.list;
    const LinkMenu& menu = controls_.links.menu;
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // The lambda captures the view and menu pointers, not this. The menu is the context object, so
    // the connection ends when the menu is destroyed.
    connect(view, &QWidget::customContextMenuRequested, menu.menu,
            [view, popup = menu.menu](const QPoint& at) {
                popup->popup(view->viewport()->mapToGlobal(at));
            });
    connect(menu.filter, &QAction::triggered, this, [this] { OpenFilterWindow(); });
    connect(menu.checkSelected, &QAction::triggered, this,
            [this] { Ticked(CheckSelected, model_.SelectedRows()); });
    connect(menu.invertSelected, &QAction::triggered, this,
            [this] { Ticked(InvertSelected, model_.SelectedRows()); });
    connect(menu.checkAll, &QAction::triggered, this, [this] { Ticked(CheckAll); });
    connect(menu.uncheckAll, &QAction::triggered, this, [this] { Ticked(UncheckAll); });
    connect(menu.invertAll, &QAction::triggered, this, [this] { Ticked(InvertAll); });
}

template <class Command, class... Rows>
void TableController::Ticked(Command command, const Rows&... rows) {
    // The shown generation goes with each command, so ticks never land on rows from a newer query.
    // FlushToView then updates the view at once.
    command(links(), rows..., model_.ShownGeneration());
    model_.FlushToView();
}

void TableController::OpenRowLink() {
    const std::vector<size_t> rows = model_.SelectedRows();
    if (rows.empty()) {
        return;
    }
    // Only the first selected row is used. Text that makes no valid address, or an address no
    // browser accepts, is reported on the status line instead of failing silently.
    const QString text = toQt(links().Cell(rows.front(), kUrlColumn));
    const QUrl url = RowLinkAddress(text);
    if (!url.isValid()) {
        controls_.status->setText(QStringLiteral("无法打开：%1 不是网址").arg(text));
    } else if (!QDesktopServices::openUrl(url)) {
        controls_.status->setText(
            QStringLiteral("无法打开 %1：没有找到可以打开网址的浏览器").arg(url.toString()));
    }
}

void TableController::OnHeader(int column) {
    const HeaderClick click = OnHeaderClicked(table(), column, ApplyToModel());
    ShowSortIndicator(controls_.links.list->header(), table(), column, click);
    if (click == HeaderClick::Refused) {
        ShowNotice(window_, QStringLiteral("全部查询完成后方可以进行排序！"));
    }
}

void TableController::OpenFilterWindow() {
    if (!filterWindow_) {
        filterWindow_ = new FilterWindow(window_, globals_.settingsPath,
                                         globals_.endpoints.helpPage, controls_.status);
        connect(filterWindow_, &FilterWindow::filterRequested, this, [this] { OnFilter(); });
    }
    filterWindow_->ShowAtHome();
}

// The records are matched on a worker (a million URLs take some 100 ms); the UI thread only
// puts the new order in place, in the order shown then. A small table is matched at once.
void TableController::OnFilter() {
    // The reorder check comes before the busy check. A filter requested while one is running is
    // dropped without a message.
    if (!CanReorderTable(table())) {
        ShowNotice(filterWindow_, QStringLiteral("全部查询完成后方可以进行过滤！"));
        return;
    }
    if (filters_.Busy()) {
        return;
    }
    const FilterCondition condition = filterWindow_->ChosenCondition();
    // The generation is read before matching, so a table replaced during the work is detected when
    // the matches are applied.
    const uint64_t generation = model_.ShownGeneration();  // the rows the user filters
    // Tables below kRecordsAtOnce are matched on the UI thread and applied at once, with no
    // worker.
    if (links().RecordTotal() < kRecordsAtOnce) {
        ShowFiltered(MatchRecords(links(), generation, condition.field, condition.keyword,
                                  condition.notContaining));
        return;
    }
    filters_.Start(this,
                   [this, &table = links(), condition, generation](
                       std::stop_token stop, FileJob::Progress&) -> FileJob::Finish {
                       // The matches are kept behind a shared_ptr so the finishing lambda can be
                       // copied without copying them. The stop token lets JobSlot cut the matching
                       // short.
                       auto matches = std::make_shared<FilterMatches>(
                           MatchRecords(table, generation, condition.field, condition.keyword,
                                        condition.notContaining, stop));
                       return [this, matches] { ShowFiltered(*matches); };
                   });
}

void TableController::ShowFiltered(const FilterMatches& matches) {
    // CanReorderTable is checked again when the matches arrive, because a query may have started
    // after the request. A nullopt result, from either that check or ApplyMatches, gives the
    // status message.
    const std::optional<size_t> matched =
        CanReorderTable(table()) ? ApplyMatches(table(), matches, ApplyToModel()) : std::nullopt;
    if (!matched) {
        controls_.status->setText(QStringLiteral("过滤未完成：列表已被新的查询替换"));
    } else if (filterWindow_) {
        filterWindow_->ShowMatched(*matched);
    }
}

OrderApplier TableController::ApplyToModel() {
    return [this](std::vector<uint32_t> order, uint64_t generation) {
        model_.ApplyOrder(std::move(order), generation);
    };
}

QMessageBox* ShowNotice(QWidget* parent, const QString& text) {
    // The box is window-modal through open() and frees itself on close. Callers must not keep the
    // pointer past that.
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("提示"), text,
                                QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    return box;
}

QUrl RowLinkAddress(const QString& urlText) {
    const QUrl url(StartsWithScheme(urlText) ? urlText : QStringLiteral("http://") + urlText);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != "http" && scheme != "https")) {
        return {};
    }
    return url;
}

}  // namespace brevink
