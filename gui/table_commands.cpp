/*
 * Attaches the link-list commands to a main window by finding its controls by object name. A
 * TableCommands object, parented to the window and named so CommandsOf can find it, looks up the
 * model, view, popup menu and export button. It connects each handler only when its control
 * exists. Tick commands act on the shown generation and then flush the view. Sort and filter pass
 * an applier that hands the new order to the model. ShowNotice and RowLinkAddress are free helpers
 * used by the handlers.
 */
#include "gui/table_commands.h"

#include <QAbstractItemView>
#include <QDesktopServices>
#include <QGroupBox>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <functional>
#include "gui/link_list_view.h"

#include "gui/disavow_commands.h"
#include "gui/filter_window.h"
#include "gui/link_io_commands.h"
#include "gui/link_model.h"
#include "gui/link_view_keys.h"
#include "gui/qt_text.h"
#include "gui/query_controller.h"
#include "table/export_table.h"
#include "table/sort_table.h"
#include "table/tick_commands.h"

namespace brevink {
namespace {

// This object name marks commands already attached. AttachTableCommands looks for it before
// creating another set.
constexpr const char* kCommandsName = "brevinkTableCommands";

template <class Widget>
Widget* Child(const QObject* parent, const char* name) {
    // A null parent gives null. So the nested lookup of the group box and then its button simply
    // yields null when the box is missing.
    return parent != nullptr ? parent->findChild<Widget*>(QString::fromUtf8(name)) : nullptr;
}

// Entries are matched by objectName, not by visible text. When none matches, the result is null
// and OnEntry connects nothing.
QAction* MenuEntry(const QMenu* menu, const char* caption) {
    const QString name = QString::fromUtf8(caption);
    for (QAction* action : menu->actions()) {
        if (action->objectName() == name) {
            return action;
        }
    }
    return nullptr;
}

class TableCommands final : public QObject {
  public:
    TableCommands(QWidget* mainWindow, Globals& globals)
        : QObject(mainWindow), window_(mainWindow), globals_(globals) {
        setObjectName(QLatin1String(kCommandsName));
        model_ = LinkModelOf(mainWindow);
        view_ = Child<LinkListView>(mainWindow, "超级列表框1");
        // Without the model or the view nothing is connected. The object still exists, so a later
        // attach still finds it and makes no second set.
        if (model_ != nullptr && view_ != nullptr) {
            ConnectList();
            ConnectMenu(Child<QMenu>(mainWindow, "菜单_超列右键菜单"));
            ConnectExport(Child<QPushButton>(Child<QGroupBox>(mainWindow, "分组框2"), "按钮1"));
        }
    }
    TableCommands(const TableCommands&) = delete;
    TableCommands& operator=(const TableCommands&) = delete;

  private:
    LinkTableState& table() { return globals_.table; }

    void ConnectList() {
        connect(view_, &QAbstractItemView::doubleClicked, this, [this] { OpenRowLink(); });
        view_->header()->setSectionsClickable(true);
        connect(view_->header(), &QHeaderView::sectionClicked, this,
                [this](int column) { OnHeader(column); });
    }

    void ConnectMenu(QMenu* menu) {
        if (menu == nullptr) {
            return;
        }
        view_->setContextMenuPolicy(Qt::CustomContextMenu);
        // The menu is the context object, so the connection ends with the menu. The point arrives
        // in viewport coordinates and is mapped to global coordinates from the viewport.
        connect(view_, &QWidget::customContextMenuRequested, menu, [this, menu](const QPoint& at) {
            menu->popup(view_->viewport()->mapToGlobal(at));
        });
        OnEntry(menu, "高级过滤", [this] { OpenFilterWindow(); });
        OnEntry(menu, "勾选选中", [this] { Ticked(CheckSelected, model_->SelectedRows()); });
        OnEntry(menu, "反选选中", [this] { Ticked(InvertSelected, model_->SelectedRows()); });
        OnEntry(menu, "全部勾选", [this] { Ticked(CheckAll); });
        OnEntry(menu, "全部取消", [this] { Ticked(UncheckAll); });
        OnEntry(menu, "全部反选", [this] { Ticked(InvertAll); });
        AttachDisavowCommands(window_, globals_, menu);  // "拒绝勾选外链" and what it journals
        AttachLinkIoCommands(window_, globals_, menu);   // export, import, by host, keep-list, keys
    }

    // A tick command on the rows the view shows, then the view told at once.
    template <class Command, class... Rows>
    void Ticked(Command command, const Rows&... rows) {
        // Each command gets the table, any row arguments, and the generation the view shows. The
        // table can then ignore rows of a generation that has since been replaced. FlushToView
        // shows the ticks at once.
        command(links(), rows..., model_->ShownGeneration());
        model_->FlushToView();
    }

    LinkTable& links() { return table().LinkRecords; }

    void OnEntry(QMenu* menu, const char* caption, const std::function<void()>& command) {
        if (QAction* action = MenuEntry(menu, caption)) {
            connect(action, &QAction::triggered, this, command);
        }
    }

    void ConnectExport(QPushButton* button) {
        if (button != nullptr) {
            // No message, as before: the button is not offered to the user.
            connect(button, &QPushButton::clicked, this,
                    [this] { ExportTable(links(), globals_.exportPath); });
        }
    }

    void OpenRowLink() {
        const std::vector<size_t> rows = model_->SelectedRows();
        if (rows.empty()) {
            return;
        }
        // Only the first selected row opens, using its column 1 text. An invalid address or a
        // failed open shows no message here.
        const QUrl url = RowLinkAddress(toQt(links().Cell(rows.front(), 1)));
        if (url.isValid()) {
            QDesktopServices::openUrl(url);
        }
    }

    void OnHeader(int column) {
        // The sort indicator is updated for every result, Refused included. The notice does not
        // block the handler.
        const HeaderClick click = OnHeaderClicked(table(), column, ApplyToModel());
        ShowSortIndicator(view_->header(), table(), column, click);
        if (click == HeaderClick::Refused) {
            ShowNotice(window_, QStringLiteral("全部查询完成后方可以进行排序！"));
        }
    }

    void OpenFilterWindow() {
        // The filter window is made once and reused. The QPointer becomes null if the window is
        // destroyed, and the next call then creates a new one.
        if (!filterWindow_) {
            filterWindow_ =
                new FilterWindow(window_, globals_.settingsPath, globals_.endpoints.helpPage);
            connect(filterWindow_, &FilterWindow::filterRequested, this, [this] { OnFilter(); });
        }
        filterWindow_->ShowAtHome();
    }

    void OnFilter() {
        // The refusal notice is parented to the filter window, so it appears over the window the
        // user is working in.
        if (!CanReorderTable(table())) {
            ShowNotice(filterWindow_, QStringLiteral("全部查询完成后方可以进行过滤！"));
            return;
        }
        const FilterCondition condition = filterWindow_->ChosenCondition();
        const size_t matched = FilterTable(table(), condition.field, condition.keyword,
                                           condition.notContaining, ApplyToModel());
        filterWindow_->ShowMatched(matched);
    }

    OrderApplier ApplyToModel() {
        // The order is taken by value and moved into the model together with the generation it was
        // computed for.
        return [this](std::vector<uint32_t> order, uint64_t generation) {
            model_->ApplyOrder(std::move(order), generation);
        };
    }

    QWidget* window_;
    Globals& globals_;
    LinkModel* model_ = nullptr;
    QPointer<LinkListView> view_;
    QPointer<FilterWindow> filterWindow_;
};

TableCommands* CommandsOf(QWidget* mainWindow) {
    if (mainWindow == nullptr) {
        return nullptr;
    }
    // Only direct children are searched. The dynamic_cast returns null if an object with that name
    // is not a TableCommands.
    return dynamic_cast<TableCommands*>(
        mainWindow->findChild<QObject*>(QLatin1String(kCommandsName), Qt::FindDirectChildrenOnly));
}

bool StartsWithScheme(const QString& text) {
    return text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

}  // namespace

void AttachTableCommands(QWidget* mainWindow, Globals& globals) {
    // The check keeps each window to one TableCommands, so calling this twice does not double
    // every connection.
    if (mainWindow != nullptr && CommandsOf(mainWindow) == nullptr) {
        new TableCommands(mainWindow, globals);
    }
}

void StopTableCommands(QWidget* mainWindow) {
    StopDisavowCommands(mainWindow);
}

QMessageBox* ShowNotice(QWidget* parent, const QString& text) {
    // open() returns at once. WA_DeleteOnClose frees the box when it closes, so the returned
    // pointer is valid only until then.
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
