/*
 * Builds the domain window: a filter box, a table view over the window's own DomainModel, tool
 * buttons and a popup menu that share the same five actions, and a status line. Every change that
 * resets the model goes through KeepingSelection, which saves the selected names, applies the
 * change, selects those names again and updates the count. The actions are only created here; they
 * are connected elsewhere.
 */
#include "gui/domain_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <unordered_set>

namespace brevink {

DomainWindow::DomainWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("窗口_外链域名"));
    setWindowTitle(QStringLiteral("外链域名"));
    resize(760, 480);
    narrow_ = new QLineEdit(this);
    narrow_->setObjectName(QStringLiteral("编辑框_域名筛选"));
    narrow_->setPlaceholderText(QStringLiteral("输入域名的一部分"));
    narrow_->setClearButtonEnabled(true);
    view_ = new QTableView(this);
    view_->setObjectName(QStringLiteral("列表_外链域名"));
    view_->setModel(&model_);
    view_->setSortingEnabled(true);
    // Matches the model's initial sort column and order.
    view_->sortByColumn(kDomainLinksColumn, Qt::DescendingOrder);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->verticalHeader()->hide();
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
    view_->horizontalHeader()->setStretchLastSection(true);
    view_->setColumnWidth(kDomainNameColumn, 180);
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("标签_域名状态"));

    menu_ = new QMenu(this);
    // Each action is created through the menu, and the buttons follow the same order; the
    // separators appear only in the menu.
    tick = Command("勾选这些域名的外链");
    untick = Command("取消勾选");
    menu_->addSeparator();
    keep = Command("加入保留名单");
    unkeep = Command("移出保留名单");
    menu_->addSeparator();
    showInList = Command("在外链列表中显示");

    auto* buttons = new QHBoxLayout;
    // A tool button with a default action mirrors its text and enabled state, so one action drives
    // both the button and the menu entry.
    for (QAction* action : {tick, untick, keep, unkeep, showInList}) {
        auto* button = new QToolButton(this);
        button->setDefaultAction(action);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(narrow_);
    layout->addWidget(view_, 1);
    layout->addLayout(buttons);
    layout->addWidget(status_);

    connect(narrow_, &QLineEdit::textChanged, this,
            [this](const QString& text) { KeepingSelection([&] { model_.SetNarrowing(text); }); });
    // The point arrives in viewport coordinates, which is why it is mapped from the viewport.
    connect(view_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { menu_->popup(view_->viewport()->mapToGlobal(at)); });
    ShowCounts();
}

QAction* DomainWindow::Command(const char* caption) {
    const QString name = QString::fromUtf8(caption);
    QAction* action = menu_->addAction(name);
    action->setObjectName(name);
    return action;
}

void DomainWindow::ShowSummary(DomainSummaries summary) {
    KeepingSelection([&] { model_.SetSummary(std::move(summary)); });
}

void DomainWindow::ShowFirstSeen(std::unordered_map<std::string, std::string> firstSeen) {
    KeepingSelection([&] { model_.SetFirstSeen(std::move(firstSeen)); });
}

// Names bridge the reset because rows move and indexes are discarded, while a domain keeps its
// name in a new summary. A domain that is narrowed out loses its selection.
void DomainWindow::KeepingSelection(const std::function<void()>& change) {
    const std::vector<std::string> chosen = SelectedNames();
    change();
    Select(chosen);
    ShowCounts();
}

// For example, 显示 12 / 340 个域名 when the filter leaves 12 of 340 domains.
void DomainWindow::ShowCounts() {
    status_->setText(
        QStringLiteral("显示 %1 / %2 个域名").arg(model_.rowCount()).arg(model_.DomainsTotal()));
}

std::vector<uint32_t> DomainWindow::SelectedIds() const {
    std::vector<uint32_t> ids;
    for (const QModelIndex& row : view_->selectionModel()->selectedRows()) {
        ids.push_back(model_.At(row.row()).domainId);
    }
    return ids;
}

std::vector<std::string> DomainWindow::SelectedNames() const {
    std::vector<std::string> names;
    for (const QModelIndex& row : view_->selectionModel()->selectedRows()) {
        names.push_back(model_.At(row.row()).name);
    }
    return names;
}

// An empty list leaves the selection as the reset left it. Otherwise one ClearAndSelect replaces
// it with the whole rows of the wanted names that are still shown.
void DomainWindow::Select(const std::vector<std::string>& names) {
    if (names.empty()) {
        return;
    }
    const std::unordered_set<std::string> wanted(names.begin(), names.end());
    QItemSelection selection;
    for (int row = 0; row < model_.rowCount(); ++row) {
        if (wanted.contains(model_.At(row).name)) {
            selection.select(model_.index(row, 0), model_.index(row, kDomainColumns - 1));
        }
    }
    view_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

}  // namespace brevink
