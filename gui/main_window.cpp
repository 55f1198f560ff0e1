#include "gui/main_window.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTextBrowser>
#include <QUrl>

#include <iostream>

#include "gui/blocklist_controller.h"
#include "gui/close_on_signal.h"
#include "gui/disavow_controller.h"
#include "gui/domains_controller.h"
#include "gui/history_controller.h"
#include "gui/link_column_fit.h"
#include "gui/link_io_controller.h"
#include "gui/login_controller.h"
#include "gui/qt_text.h"
#include "gui/query_controller.h"
#include "gui/question_box.h"
#include "gui/risk_controller.h"
#include "gui/table_controller.h"
#include "gui/view_filter_controller.h"
#include "gui/window_settings.h"
#include "platform/endpoints_config.h"
#include "store/database.h"

// Resources of a static library are registered by hand (outside any namespace).
static void InitBundledResources() {
    Q_INIT_RESOURCE(brevink);
}

namespace brevink {
namespace {

constexpr int kFontPixels = 12;  // the captions were laid out for a 12-pixel font

// Group box titles sit on the frame line, as the layout's positions assume (the controls start
// a few pixels below the top edge of each box).
constexpr const char* kGroupBoxStyle =
    "QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 6px; }"
    "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
    " left: 8px; padding: 0 2px; }";

bool IsWebAddress(const QString& page) {
    return page.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           page.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// A page that QTextBrowser opens itself: a resource, a file URL or a local path (relative to
// the settings file's directory).
QUrl LocalPageUrl(const QString& page, const std::string& settingsPath) {
    if (page.startsWith(QLatin1String("qrc:")) || page.startsWith(QLatin1String("file:"))) {
        return QUrl(page);
    }
    const QDir base = QFileInfo(QString::fromStdString(settingsPath)).absoluteDir();
    return QUrl::fromLocalFile(base.absoluteFilePath(page));
}

// The text browser renders no remote pages; a web address is offered as a link that opens in
// the system's browser.
QString LinkPage(const QString& address) {
    const QString escaped = address.toHtmlEscaped();
    return QStringLiteral("<p>广而告之 / Announcements:</p><p><a href=\"%1\">%1</a></p>")
        .arg(escaped);
}

}  // namespace

MainWindow::MainWindow(Globals& globals, QWidget* parent) : QWidget(parent), globals_(globals) {
    InitBundledResources();
    setWindowTitle(MainWindowTitle());
    QFont windowFont = font();
    windowFont.setPixelSize(kFontPixels);
    setFont(windowFont);
    setStyleSheet(QString::fromLatin1(kGroupBoxStyle));
    BuildControls();
    homeClient_ = HomeOuterSize();
    login_ = std::make_unique<LoginController>(globals_, controls_.login);
    setMinimumSize(MainWindowMinimumSize(homeClient_));
    resize(homeClient_);
    LoadWindowSettings(this, globals_.settingsPath);
    remembered_ = ReadWindowState(globals_.settingsPath);
    RememberSiteChoices();
    MakeControllers();
}

MainWindow::~MainWindow() {
    StopRuns();
}

// In this order: the table's commands use the model that the query's controller installs, and
// the tick count goes on the status line after the reports of the commands made before it.
void MainWindow::MakeControllers() {
    database_ = std::make_unique<Database>(JournalPathBeside(globals_.settingsPath));
    query_ = std::make_unique<QueryController>(this, globals_, controls_);
    SizeLinkColumns();
    columnFit_ = new LinkColumnFit(controls_.links.list);
    LinkModel& model = query_->model();
    table_ = std::make_unique<TableController>(this, globals_, controls_, model);
    disavow_ = std::make_unique<DisavowController>(this, globals_, controls_, model, *database_);
    history_ = std::make_unique<HistoryController>(this, globals_, controls_, model, *database_);
    linkIo_ = std::make_unique<LinkIoController>(this, globals_, controls_, model, *database_);
    blocklist_ = std::make_unique<BlocklistController>(this, controls_.links.menu, controls_.status,
                                                       *database_);
    viewFilter_ = std::make_unique<ViewFilterController>(
        this, controls_.links.menu, controls_.status, model, globals_.settingsPath);
    globals_.blocklisted = blocklist_->Matcher();
    domains_ = std::make_unique<DomainsController>(this, globals_, controls_, model, *database_,
                                                   linkIo_->keepList(), linkIo_->tickCount());
    // "在外链列表中显示": the view filter of the link list takes the chosen domains here.
    domains_->SetShowInList([view = viewFilter_.get()](const std::vector<uint32_t>& ids, uint64_t) {
        view->ShowDomains(ids);
    });
    risk_ = std::make_unique<RiskController>(this, globals_, controls_, model);
    blocklist_->SetChangedListener([risk = risk_.get()] { risk->Rescore(); });
    query_->SetPagesListener(
        [history = history_.get()](const QueryStart& start, const QueryProgress& progress) {
            history->OnPagesDone(start, progress);
        });
    query_->SetEndListener([disavow = disavow_.get(), history = history_.get(),
                            risk = risk_.get()](const std::string& site) {
        disavow->OnQueryEnded(site);
        history->OnQueryEnded();
        risk->OnQueryEnded();
    });
}

LinkModel& MainWindow::linkModel() {
    return query_->model();
}

void MainWindow::StopRuns() {
    linkIo_->StopJobs();  // a file being written is then whole, or the old one stays
    disavow_->Stop();
    query_->Stop();
    history_->Stop();
    database_->Stop();
}

void MainWindow::ShowMakerPage(QTextBrowser* view) {
    view->setOpenExternalLinks(true);
    const QString page = toQt(globals_.endpoints.adPage);
    if (page.isEmpty()) {
        view->setSource(QUrl(QString::fromLatin1(kBundledGuidePage)));
    } else if (IsWebAddress(page)) {
        view->setHtml(LinkPage(page));
    } else {
        view->setSource(LocalPageUrl(page, globals_.settingsPath));
    }
}

void MainWindow::ShowAtHome() {
    RestoreColumnWidths();
    targetOuter_ = OuterRectToShow();
    cutToFit_ = targetOuter_ != WantedOuterRect();
    move(targetOuter_.topLeft());
    resize(targetOuter_.size().expandedTo(minimumSize()));
    show();
    FitOuterSize();  // the normal geometry first: un-maximising returns to it
    if (remembered_.maximized) {
        showMaximized();
    }
}

// The frame (if any) is known only once the window is shown, and under X11 only when the
// window manager has framed it (a move event follows); the client area gets what the outer size
// leaves, and the layout's default size becomes the client area of the default outer size.
void MainWindow::FitOuterSize() {
    const QSize frame = frameGeometry().size() - geometry().size();
    frameFitted_ = !frame.isNull();
    homeClient_ = HomeOuterSize() - frame;
    setMinimumSize(MainWindowMinimumSize(homeClient_));
    if (!isMaximized()) {
        resize(targetOuter_.size() - frame);
    }
    PlaceControls();
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (isVisible() && !frameFitted_ && frameGeometry().size() != geometry().size()) {
        FitOuterSize();
    }
}

// Settings that cannot be saved are not dropped silently (a typed account would be lost): the
// user is asked, unless a termination signal closes the window (nobody may be there to answer;
// the reason goes to stderr).
void MainWindow::closeEvent(QCloseEvent* event) {
    const bool bySignal = property(kClosedBySignalProperty).toBool();
    if (settingsQuestion_ != nullptr && !bySignal) {
        event->ignore();  // already asked
        return;
    }
    if (!disavow_->LetClose(bySignal)) {
        event->ignore();  // a disavow run ends first (asked, or by signal without asking)
        return;
    }
    delete settingsQuestion_.data();  // a signal does not wait for the answer
    std::string failure;
    if (!closeAnyway_ && !SaveAllSettings(&failure)) {
        const QString text = SettingsNotSavedText(globals_.settingsPath, failure);
        if (!bySignal) {
            event->ignore();
            AskAboutUnsavedSettings(text);
            return;
        }
        std::cerr << "brevink: " << text.toLocal8Bit().constData() << std::endl;
    }
    login_->Abandon();
    QWidget::closeEvent(event);
    emit closed();
}

void MainWindow::AskAboutUnsavedSettings(const QString& failure) {
    settingsQuestion_ =
        AskQuestion(this, this, QStringLiteral("消息框_设置未保存"), QStringLiteral("设置未能保存"),
                    failure + QStringLiteral("\n仍然关闭的话，这次输入的帐号和其他设置都会丢失。"),
                    {QStringLiteral("重试"), QStringLiteral("仍然关闭"), QStringLiteral("取消")},
                    [this](int answer) {
                        settingsQuestion_ = nullptr;
                        if (answer == 2) {
                            return;  // 取消: the window stays open
                        }
                        closeAnyway_ = answer == 1;
                        // After the box has gone: a close from inside its click would find it still
                        // open.
                        QMetaObject::invokeMethod(
                            this, [this] { close(); }, Qt::QueuedConnection);
                    });
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceControls();
}

}  // namespace brevink
