#include "gui/query_controller.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <atomic>
#include <chrono>
#include <thread>

#include "gui/link_list_view.h"
#include "gui/link_model.h"
#include "gui/qt_text.h"
#include "gui/window_settings.h"
#include "table/query_run.h"

namespace brevink {
namespace {

constexpr const char* kControllerName = "brevinkQueryRun";
constexpr int kColumnWidths[kLinkColumns] = {80, 150, 100, 185, 65};
constexpr std::chrono::milliseconds kStatusGap{100};

QString StatusText(const QueryProgress& progress) {
    if (progress.failed) {
        return QStringLiteral("查询失败：") + toQt(progress.reason);
    }
    if (progress.pagePhase) {
        return QStringLiteral("正在获取外链：第 %1 页，已得 %2 条（平台报告 %3 条）")
            .arg(progress.pages)
            .arg(progress.links)
            .arg(progress.count);
    }
    QString text = progress.finished ? QStringLiteral("查询完成：%1 条外链").arg(progress.links)
                                     : QStringLiteral("外链 %1 条").arg(progress.links);
    if (progress.failedPage > 0) {
        text = QStringLiteral("查询未完成：第 %1 页未取到，已得 %2 / %3 条（%4）")
                   .arg(progress.failedPage)
                   .arg(progress.links)
                   .arg(progress.count)
                   .arg(toQt(progress.reason));
    }
    const LookupProgress& lookups = progress.lookups;
    if (lookups.titlesTotal > 0) {
        text += QStringLiteral("；标题 %1/%2").arg(lookups.titlesDone).arg(lookups.titlesTotal);
    }
    if (lookups.ranksTotal > 0) {
        text += QStringLiteral("；权重 %1/%2").arg(lookups.ranksDone).arg(lookups.ranksTotal);
    }
    return text;
}

// Owns the link model and the query thread of one main window. A child of the window, so it
// is destroyed with it; its destructor joins the thread before the model goes.
class QueryController final : public QObject {
  public:
    QueryController(QWidget* window, Globals& globals) : QObject(window), globals_(globals) {
        setObjectName(QLatin1String(kControllerName));
        model_ = new LinkModel(globals_.table.LinkRecords, this);
        InstallModel(window->findChild<QAbstractItemView*>(QStringLiteral("超级列表框1")));
        startButton_ = window->findChild<QPushButton*>(QStringLiteral("按钮_开始查询"));
        siteBox_ = window->findChild<QComboBox*>(QStringLiteral("组合框_域名"));
        status_ = window->findChild<QLabel*>(QStringLiteral("标签_状态"));
        MirrorCheckBox(window->findChild<QCheckBox*>(QStringLiteral("选择框_查标题")), titles_);
        MirrorCheckBox(window->findChild<QCheckBox*>(QStringLiteral("选择框_查权重")), ranks_);
        if (startButton_) {
            connect(startButton_, &QPushButton::clicked, this, [this] { OnStartClicked(); });
        }
    }
    ~QueryController() override { Stop(); }
    QueryController(const QueryController&) = delete;
    QueryController& operator=(const QueryController&) = delete;

    LinkModel* model() const { return model_; }
    void SetEndListener(std::function<void(const std::string&)> listener) {
        endListener_ = std::move(listener);
    }

    void Stop() {
        stopping_ = true;
        thread_.request_stop();
        if (thread_.joinable()) {
            thread_.join();
        }
    }

  private:
    void InstallModel(QAbstractItemView* view) {
        if (view == nullptr) {
            return;
        }
        view->setModel(model_);
        model_->AttachView(view);
        if (auto* tree = qobject_cast<LinkListView*>(view)) {
            for (int column = 0; column < kLinkColumns; ++column) {
                tree->setColumnWidth(column, kColumnWidths[column]);
            }
        }
    }

    // The query thread reads the boxes after the last page without waiting for the UI
    // thread: the UI thread keeps a copy of their states.
    void MirrorCheckBox(QCheckBox* box, std::atomic<bool>& ticked) {
        if (box == nullptr) {
            return;
        }
        ticked.store(box->isChecked());
        connect(box, &QCheckBox::toggled, this, [&ticked](bool on) { ticked.store(on); });
    }

    void OnStartClicked() {
        LinkTableState& table = globals_.table;
        if (table.QueryRunning.load() || stopping_) {
            return;
        }
        if (!globals_.HasSession()) {
            SetStatus(QStringLiteral("请先登录"));
            return;
        }
        // A save that fails says so on the status line; that text then stays until the run
        // reports.
        if (SaveWindowSettings(parentWidget(), globals_.settingsPath, "")) {
            SetStatus(QStringLiteral("正在查询…"));
        }
        table.TitlesDone.store(true);
        table.RanksDone.store(true);
        table.PagePhase.store(true);
        table.QueryRunning.store(true);
        if (thread_.joinable()) {
            thread_.join();  // the last run has already ended or is about to
        }
        UpdateStartButton(startButton_, table);
        thread_ = std::jthread([this, inputs = MakeInputs()](std::stop_token stop) {
            RunQuery(globals_.table, globals_.rankCache, inputs, std::move(stop));
        });
    }

    QWidget* parentWidget() const { return static_cast<QWidget*>(parent()); }

    QueryRunInputs MakeInputs() {
        QueryRunInputs inputs;
        inputs.endpoints = globals_.endpoints;
        // AccountSession is written on this thread only, so it is copied here.
        inputs.cookie = globals_.AccountSession;
        if (siteBox_ && siteBox_->currentIndex() >= 0) {
            inputs.site = fromQt(siteBox_->itemText(siteBox_->currentIndex()));
        }
        inputs.titlesTicked = [this] { return titles_.load(); };
        inputs.ranksTicked = [this] { return ranks_.load(); };
        inputs.setStartEnabled = [this](bool) {
            QMetaObject::invokeMethod(
                this, [this] { UpdateStartButton(startButton_, globals_.table); },
                Qt::QueuedConnection);
        };
        lastStatus_ = {};
        lastPagePhase_ = true;
        inputs.progress = [this, site = inputs.site](const QueryProgress& progress) {
            PostStatus(progress);
            if (progress.finished && !progress.failed) {
                QMetaObject::invokeMethod(
                    this,
                    [this, site] {
                        if (endListener_) {
                            endListener_(site);
                        }
                    },
                    Qt::QueuedConnection);
            }
        };
        return inputs;
    }

    // On the query thread; at most one status line per kStatusGap, but always the first of
    // each phase and the last.
    void PostStatus(const QueryProgress& progress) {
        const auto now = std::chrono::steady_clock::now();
        const bool newPhase = progress.pagePhase != lastPagePhase_;
        if (!progress.finished && !newPhase && now - lastStatus_ < kStatusGap) {
            return;
        }
        lastStatus_ = now;
        lastPagePhase_ = progress.pagePhase;
        QMetaObject::invokeMethod(
            this,
            [this, text = StatusText(progress), pagesDone = !progress.pagePhase] {
                if (pagesDone) {
                    model_->FlushToView();  // the last rows at once, not at the next batch
                }
                SetStatus(text);
            },
            Qt::QueuedConnection);
    }

    void SetStatus(const QString& text) {
        if (status_) {
            status_->setText(text);
        }
    }

    Globals& globals_;
    LinkModel* model_ = nullptr;
    QPointer<QPushButton> startButton_;
    QPointer<QComboBox> siteBox_;
    QPointer<QLabel> status_;
    std::atomic<bool> titles_{false};
    std::atomic<bool> ranks_{false};
    std::chrono::steady_clock::time_point lastStatus_{};  // the query thread's
    bool lastPagePhase_ = true;                           // the query thread's
    bool stopping_ = false;
    std::jthread thread_;
    std::function<void(const std::string&)> endListener_;  // UI thread
};

QueryController* ControllerOf(QWidget* mainWindow) {
    if (mainWindow == nullptr) {
        return nullptr;
    }
    return dynamic_cast<QueryController*>(mainWindow->findChild<QObject*>(
        QLatin1String(kControllerName), Qt::FindDirectChildrenOnly));
}

}  // namespace

void UpdateStartButton(QPushButton* button, const LinkTableState& table) {
    if (button != nullptr) {
        button->setEnabled(!table.QueryRunning.load() && table.RejectRuns.load() == 0);
    }
}

void AttachQueryRun(QWidget* mainWindow, Globals& globals) {
    if (mainWindow != nullptr && ControllerOf(mainWindow) == nullptr) {
        new QueryController(mainWindow, globals);
    }
}

void SetQueryEndListener(QWidget* mainWindow, std::function<void(const std::string&)> listener) {
    if (QueryController* controller = ControllerOf(mainWindow)) {
        controller->SetEndListener(std::move(listener));
    }
}

LinkModel* LinkModelOf(QWidget* mainWindow) {
    QueryController* controller = ControllerOf(mainWindow);
    return controller != nullptr ? controller->model() : nullptr;
}

void StopQueryRun(QWidget* mainWindow) {
    if (QueryController* controller = ControllerOf(mainWindow)) {
        controller->Stop();
    }
}

}  // namespace brevink
