#pragma once
// The start-up window: login area, link area with the link list, and the maker's page. Every
// control has its form name as objectName (分组框1, 编辑框_帐号, 按钮_登录, 超级列表框1, ...).
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "gui/globals.h"
#include "gui/main_window_controls.h"
#include "gui/window_state.h"

class QTextBrowser;

namespace brevink {

class Database;
class DisavowController;
class DomainsController;
class HistoryController;
class LinkColumnFit;
class LinkIoController;
class LinkModel;
class LoginController;
class QueryController;
class RiskController;
class TableController;
class BlocklistController;
class ViewFilterController;

// Outer size and place of the window on screen (frame included where there is one).
inline constexpr int kWindowLeft = 50;
inline constexpr int kWindowTop = 50;
inline constexpr int kWindowWidth = 872;
inline constexpr int kWindowHeight = 614;

class MainWindow final : public QWidget {
    Q_OBJECT

  public:
    // Builds every control, shows the maker's page, restores the settings of
    // globals.settingsPath and makes the controllers, each handed the controls it drives. The
    // globals must outlive the window.
    explicit MainWindow(Globals& globals, QWidget* parent = nullptr);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    Globals& globals() { return globals_; }
    const MainWindowControls& controls() const { return controls_; }
    LoginController& loginController() { return *login_; }
    // The link list's model (its rows are the records of globals.table.LinkRecords).
    LinkModel& linkModel();

    // Stops every run (the file jobs, the query with its lookups, the disavow runs and the
    // journal's look-ups) and joins their threads, then the database thread (its queued work done);
    // the program calls it once the window has closed, and the window's destructor does it too. A
    // request in flight ends at once.
    void StopRuns();

    // Shows the window where the last run left it (geometry, maximised state, column widths of
    // the link list), else with its frame at (50, 50) and an outer size of 872 x 614 with the
    // menu bar's height added (the controls keep their places below the bar); without a
    // frame (bare X server, offscreen) the client area takes the whole size. Either way the
    // window is moved and cut to fit the screen's free area.
    void ShowAtHome();
    // The default outer size: the controls' 872 x 614 and the menu bar above them.
    QSize HomeOuterSize() const { return {kWindowWidth, kWindowHeight + menuHeight_}; }

    // Saves the controls' settings and the window state (both also saved when the window is
    // closed). False when the file could not be written, with the system's reason in `failure`
    // when given.
    bool SaveAllSettings(std::string* failure = nullptr);

  signals:
    // The window was closed: the program ends (whatever other windows are open).
    void closed();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

  private:
    void BuildControls();    // main_window_layout.cpp
    void PlaceControls();    // main_window_layout.cpp
    void SizeLinkColumns();  // main_window_layout.cpp
    void ShowMakerPage(QTextBrowser* view);
    void MakeControllers();
    void FitOuterSize();
    void AskAboutUnsavedSettings(const QString& failure);
    // main_window_state.cpp
    void RestoreColumnWidths();
    void RememberSiteChoices();
    WindowState CurrentState() const;
    QRect WantedOuterRect() const;  // as remembered, else the default place and size
    QRect OuterRectToShow() const;  // that rectangle moved and cut to fit the screen

    Globals& globals_;
    MainWindowControls controls_;
    // brevink.db beside the settings file: its one connection, for every controller.
    std::unique_ptr<Database> database_;
    // The controllers go before the controls (members end before the widget's children), the
    // later ones first: each may use those made before it.
    std::unique_ptr<LoginController> login_;
    std::unique_ptr<QueryController> query_;  // owns the link model
    std::unique_ptr<TableController> table_;
    std::unique_ptr<DisavowController> disavow_;
    std::unique_ptr<HistoryController> history_;
    std::unique_ptr<LinkIoController> linkIo_;
    std::unique_ptr<DomainsController> domains_;
    std::unique_ptr<RiskController> risk_;  // the risk score's command
    // Blocklists and the view filter of the list.
    std::unique_ptr<BlocklistController> blocklist_;
    std::unique_ptr<ViewFilterController> viewFilter_;
    LinkColumnFit* columnFit_ = nullptr;  // a child of the link list
    WindowState remembered_;              // as the settings file held it at start
    int menuHeight_ = 0;                  // the menu bar's; the controls sit below
    QRect targetOuter_;                   // the outer rectangle ShowAtHome aims at
    bool cutToFit_ = false;  // targetOuter_ is not the wanted one: the screen is too small
    QSize homeClient_{kWindowWidth, kWindowHeight};  // the client area at the default size
    bool frameFitted_ = false;
    QPointer<QMessageBox> settingsQuestion_;  // open while the user is asked about the settings
    bool closeAnyway_ = false;                // the user chose 仍然关闭
};

// The smallest client area that keeps every control of the main window usable, relative to
// the client area of the default size.
QSize MainWindowMinimumSize(QSize homeClient);

// The caption of the window: "Brevink - <maker site> - 2015-04-14".
QString MainWindowTitle();

}  // namespace brevink
