// The controls of the main window at their places, in creation order (the order gives each
// kept control its identifier in the settings file, so new controls go at the end).
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <algorithm>

#include "gui/link_list_view.h"
#include "gui/link_menu.h"
#include "gui/main_menu_bar.h"
#include "gui/main_window.h"
#include "gui/stop_action.h"
#include "gui/window_settings.h"
#include "table/link_columns.h"

namespace brevink {
namespace {

constexpr int kFirstControlId = 1001;

// The places at the default size. A larger client area gives two thirds of its extra width to
// the link list (with its group boxes) and one third to the right-hand pane, and its extra
// height to both; a smaller one takes the width from the pane and the height from both, down
// to the minimum sizes below. Every other control keeps its place in its group box.
constexpr QRect kLoginBox{13, 10, 612, 66};
constexpr QRect kLinkBox{13, 84, 612, 483};
constexpr QRect kLinkList{4, 50, 604, 429};
constexpr QRect kAdBox{630, 10, 224, 557};
constexpr QRect kAdView{1, 12, 221, 542};
constexpr QRect kStatus{13, 569, 841, 18};
constexpr int kStatusMinHeight = 14;
constexpr int kStatusMaxHeight = 20;
constexpr int kListMinHeight = 150;  // the header and six rows
constexpr int kAdMinWidth = 160;
// The most that the client area may lose against the default size (as a negative growth).
constexpr QSize kLeastGrowth{kAdMinWidth - kAdBox.width(), kListMinHeight - kLinkList.height()};

// Places new controls and numbers them in creation order.
class ControlMaker final {
  public:
    template <class Widget>
    Widget* Make(QWidget* container, const char* name, QRect geometry,
                 const QString& text = QString()) {
        auto* widget = new Widget(container);
        widget->setObjectName(QString::fromUtf8(name));
        widget->setGeometry(geometry);
        SetControlId(widget, nextId_++);
        if constexpr (std::is_base_of_v<QGroupBox, Widget>) {
            widget->setTitle(text);
        } else if constexpr (requires { widget->setText(text); }) {
            widget->setText(text);
        }
        return widget;
    }

  private:
    int nextId_ = kFirstControlId;
};

void SetUpLinkList(LinkListView* view) {
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setSortingEnabled(false);  // header clicks sort through the link table's own code
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    view->header()->setSectionsClickable(true);
    view->header()->setStretchLastSection(false);
}

}  // namespace

QString MainWindowTitle() {
    return QStringLiteral("Brevink - brevink.example - 2015-04-14");
}

void MainWindow::BuildControls() {
    ControlMaker maker;
    LoginControls& login = controls_.login;
    login.loginGroup =
        maker.Make<QGroupBox>(this, "分组框1", kLoginBox, QStringLiteral("帐号登录（未登录）"));
    maker.Make<QLabel>(login.loginGroup, "标签1", {10, 24, 32, 24}, QStringLiteral("帐号："));
    login.account = maker.Make<QLineEdit>(login.loginGroup, "编辑框_帐号", {48, 24, 120, 24});
    maker.Make<QLabel>(login.loginGroup, "标签2", {179, 24, 32, 24}, QStringLiteral("密码："));
    login.password = maker.Make<QLineEdit>(login.loginGroup, "编辑框_密码", {217, 24, 120, 24});
    login.password->setEchoMode(QLineEdit::Password);
    login.captchaPicture =
        maker.Make<QLabel>(login.loginGroup, "图片框_验证码", {345, 13, 102, 44});
    login.captchaPicture->setAlignment(Qt::AlignCenter);
    login.captchaBox = maker.Make<QLineEdit>(login.loginGroup, "编辑框_验证码", {454, 24, 60, 24});
    login.loginButton = maker.Make<QPushButton>(login.loginGroup, "按钮_登录", {521, 20, 80, 32},
                                                QStringLiteral("登 录"));

    LinkControls& links = controls_.links;
    links.group = maker.Make<QGroupBox>(this, "分组框2", kLinkBox, QStringLiteral("外链操作"));
    maker.Make<QLabel>(links.group, "标签3", {15, 18, 160, 24},
                       QStringLiteral("请选择您想查询的网站地址： "));
    links.siteCombo = maker.Make<QComboBox>(links.group, "组合框_域名", {174, 19, 177, 24});
    links.titles = maker.Make<QCheckBox>(links.group, "选择框_查标题", {365, 19, 64, 24},
                                         QStringLiteral("查标题"));
    links.ranks = maker.Make<QCheckBox>(links.group, "选择框_查权重", {435, 19, 64, 24},
                                        QStringLiteral("查权重"));
    links.start = maker.Make<QPushButton>(links.group, "按钮_开始查询", {503, 16, 80, 26},
                                          QStringLiteral("开始查询"));
    links.list = maker.Make<LinkListView>(links.group, "超级列表框1", kLinkList);
    SetUpLinkList(links.list);
    links.exportButton = maker.Make<QPushButton>(links.group, "按钮1", {331, 140, 80, 32});
    links.exportButton->setVisible(false);

    controls_.adGroup = maker.Make<QGroupBox>(this, "分组框4", kAdBox, QStringLiteral("广而告之"));
    controls_.adView = maker.Make<QTextBrowser>(controls_.adGroup, "超文本浏览框1", kAdView);
    ShowMakerPage(controls_.adView);

    // Our own status line below the group boxes; its height follows the client area.
    controls_.status = maker.Make<QLabel>(this, "标签_状态", kStatus);
    login.siteCombo = links.siteCombo;
    login.status = controls_.status;
    links.menu = BuildLinkMenu(this);
    controls_.stop = BuildStopAction(this, links.menu.menu);
    controls_.menuBar = BuildMainMenuBar(this, links.menu);
    controls_.menuBar.submit->insertAction(links.menu.history, controls_.stop);
    menuHeight_ = controls_.menuBar.bar->sizeHint().height();
}

// After the link model is on the list (a new model gives the header new sections).
void MainWindow::SizeLinkColumns() {
    QHeaderView* header = controls_.links.list->header();
    for (const LinkColumnSpec& column : LinkColumnTable()) {
        header->resizeSection(column.column, column.defaultWidth);
    }
}

QSize MainWindowMinimumSize(QSize homeClient) {
    return homeClient + kLeastGrowth;
}

void MainWindow::PlaceControls() {
    const QSize grow = (size() - homeClient_).expandedTo(kLeastGrowth);
    const int listGrow = std::max(grow.width(), 0) * 2 / 3;
    const int adGrow = grow.width() - listGrow;
    const int statusTop = menuHeight_ + kStatus.y() + grow.height();
    const QPoint below(0, menuHeight_);  // the window's controls stand below the menu bar
    controls_.menuBar.bar->setGeometry(0, 0, width(), menuHeight_);
    controls_.login.loginGroup->setGeometry(
        kLoginBox.adjusted(0, 0, listGrow, 0).translated(below));
    controls_.links.group->setGeometry(
        kLinkBox.adjusted(0, 0, listGrow, grow.height()).translated(below));
    controls_.links.list->setGeometry(kLinkList.adjusted(0, 0, listGrow, grow.height()));
    controls_.adGroup->setGeometry(
        kAdBox.adjusted(listGrow, 0, listGrow + adGrow, grow.height()).translated(below));
    controls_.adView->setGeometry(kAdView.adjusted(0, 0, adGrow, grow.height()));
    // The status line takes what the client area leaves below the group boxes.
    const int statusHeight =
        std::clamp(height() - statusTop - 2, kStatusMinHeight, kStatusMaxHeight);
    controls_.status->setGeometry(kStatus.x(), statusTop, kStatus.width() + grow.width(),
                                  statusHeight);
}

}  // namespace brevink
