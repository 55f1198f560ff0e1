/*
 * Connects the risk commands to the main window. The tick-risk action opens a dialog that does not
 * block; the chosen N is saved to the settings and passed to TickAtLeast, which ticks rows in the
 * generation the view shows and reports the counts. Rescore runs the risk pass again on a JobSlot
 * worker. While a query runs, it only sets a flag, and OnQueryEnded clears the flag and runs
 * Rescore once.
 */
#include "gui/risk_controller.h"

#include <QInputDialog>
#include <QLabel>
#include <utility>

#include "gui/link_model.h"
#include "gui/window_state.h"
#include "runs/risk_pass.h"
#include "table/risk_ticks.h"

namespace brevink {

RiskController::RiskController(QWidget* window, Globals& globals,
                               const MainWindowControls& controls, LinkModel& model)
    : window_(window),
      globals_(globals),
      controls_(controls),
      model_(model),
      rescore_(controls.status, QStringLiteral("风险分数正在重新计算")) {
    connect(controls_.links.menu.tickRisk, &QAction::triggered, this, [this] { AskScore(); });
    // The rules-file problem is shown only here, at construction. The next status text replaces
    // it.
    if (!globals_.riskRulesProblem.empty()) {
        controls_.status->setText(QString::fromStdString(globals_.riskRulesProblem));
    }
}

// Not modal to the program: the dialog answers through its signal.
void RiskController::AskScore() {
    auto* dialog = new QInputDialog(window_);
    dialog->setObjectName(QStringLiteral("对话框_勾选风险"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("勾选风险 ≥ N 的外链"));
    dialog->setLabelText(
        QStringLiteral("勾选风险分数不低于 N 的外链（0-100；保留名单中的不勾选）："));
    dialog->setInputMode(QInputDialog::IntInput);
    dialog->setIntRange(0, 100);
    // The last saved N is the starting value. WA_DeleteOnClose lets the dialog free itself after
    // it closes, since open() returns at once.
    dialog->setIntValue(ReadRiskAtLeast(globals_.settingsPath));
    connect(dialog, &QInputDialog::intValueSelected, this, [this](int score) {
        WriteRiskAtLeast(globals_.settingsPath, score);
        TickAtLeast(score);
    });
    dialog->open();
}

void RiskController::TickAtLeast(int score) {
    const RiskTicks ticks =
        TickRiskAtLeast(globals_.table.LinkRecords, score, model_.ShownGeneration());
    model_.FlushToView();
    QString text;
    // No scored record means a tick count of zero would mislead. The message says instead that
    // scores only exist after a query.
    if (ticks.scored == 0) {
        text = QStringLiteral("外链尚未评分：查询完成后才有风险分数");
    } else {
        text = QStringLiteral("已勾选风险 ≥ %1 的外链 %2 条").arg(score).arg(ticks.ticked);
        if (ticks.keptSkipped > 0) {
            text += QStringLiteral("，保留名单中的 %1 条未勾选").arg(ticks.keptSkipped);
        }
    }
    controls_.status->setText(text);
}

void RiskController::Rescore() {
    LinkTableState& state = globals_.table;
    if (state.QueryRunning.load()) {
        rescoreAfterQuery_ = true;  // the run's own passes may have read the old lists
        return;
    }
    // Without a scorer, or with an empty table, nothing runs. A flag cleared by OnQueryEnded stays
    // cleared.
    if (!globals_.riskScorer || state.LinkRecords.RecordTotal() == 0) {
        return;
    }
    // The earlier pass is stopped first, so two passes never score the same records at once. The
    // inputs are captured by value, so this pass keeps the blocklists and looked-up counts read
    // here.
    rescore_.Stop();
    const RiskPassInputs inputs{.scorer = globals_.riskScorer,
                                .blocklisted = globals_.blocklisted,
                                .titlesLooked = state.RiskTitlesLooked.load(),
                                .ranksLooked = state.RiskRanksLooked.load()};
    rescore_.Start(this, [this, inputs](std::stop_token stop, FileJob::Progress&) {
        const bool scored = RunRiskPass(globals_.table.LinkRecords, inputs, stop);
        return FileJob::Finish([this, scored] {
            // The status line changes only when the pass reports that it scored. The note is
            // appended so the current message stays.
            if (scored) {
                model_.FlushToView();
                controls_.status->setText(controls_.status->text() +
                                          QStringLiteral("；风险分数已按屏蔽名单重新计算"));
            }
        });
    });
}

void RiskController::OnQueryEnded() {
    // std::exchange reads and clears the flag in one step, so each deferred request gives at most
    // one Rescore.
    if (std::exchange(rescoreAfterQuery_, false)) {
        Rescore();
    }
}

}  // namespace brevink
