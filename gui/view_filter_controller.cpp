/*
 * Runs the view filter menu. OnEntry turns a click into a ViewChoice, and the risk entry first
 * asks for a score in a dialog that does not block. Choose applies the choice: at once through the
 * model when there is no test or the table is small, otherwise under a ticket that a worker fills
 * in batches. OnMade shows the result only if its ticket is still making_. Shown moves the menu
 * check and the status line, or puts the check back on the current entry when the choice is
 * refused. A model reset that leaves no view filter returns the menu to 显示全部外链.
 */
#include "gui/view_filter_controller.h"

#include <QAction>
#include <QActionGroup>
#include <QInputDialog>
#include <QLabel>
#include <utility>

#include "gui/file_job.h"
#include "gui/link_menu.h"
#include "gui/link_model.h"
#include "gui/tick_count_line.h"
#include "gui/window_state.h"
#include "table/tick_commands.h"

namespace brevink {
namespace {

// Records asked under one hold of the table's lock while a view is made on a worker.
constexpr size_t kViewRecordsPerHold = 8192;

// ViewMode::New, and any value the switch does not return for, gives the 新外链 text.
QString ViewName(const ViewChoice& choice) {
    switch (choice.mode) {
        case ViewMode::All:
            return QStringLiteral("显示全部外链");
        case ViewMode::Ticked:
            return QStringLiteral("只显示已勾选的外链");
        case ViewMode::Unticked:
            return QStringLiteral("只显示未勾选的外链");
        case ViewMode::RiskAtLeast:
            return QStringLiteral("只显示风险 ≥ %1 的外链").arg(choice.minRisk);
        case ViewMode::Domains:
            return QStringLiteral("只显示所选的 %1 个域名的外链").arg(choice.domains.size());
        case ViewMode::New:
            break;
    }
    return QStringLiteral("只显示新外链");
}

}  // namespace

ViewFilterController::ViewFilterController(QWidget* window, const LinkMenu& menu, QLabel* status,
                                           LinkModel& model, std::string settingsPath)
    : window_(window),
      menu_(menu),
      status_(status),
      model_(model),
      group_(new QActionGroup(this)),
      settingsPath_(std::move(settingsPath)) {
    // A click on the checked entry switches it off: every row shows again (只显示新外链 has
    // always worked so).
    group_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    // All six entries join one group, so checking one unchecks the others.
    for (QAction* entry : {menu.viewAll, menu.viewTicked, menu.viewUnticked, menu.viewRisky,
                           menu.viewDomains, menu.showOnlyNew}) {
        entry->setCheckable(true);
        group_->addAction(entry);
    }
    menu.viewAll->setChecked(true);
    menu.viewDomains->setEnabled(false);  // until the 外链域名 window chooses some
    // The entry's checked state has already changed when triggered arrives, so an unchecked entry
    // means it was switched off.
    connect(group_, &QActionGroup::triggered, this, [this](QAction* entry) { OnEntry(entry); });
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] { OnModelReset(); });
}

QAction* ViewFilterController::EntryOf(ViewMode mode) const {
    switch (mode) {
        case ViewMode::All:
            return menu_.viewAll;
        case ViewMode::Ticked:
            return menu_.viewTicked;
        case ViewMode::Unticked:
            return menu_.viewUnticked;
        case ViewMode::RiskAtLeast:
            return menu_.viewRisky;
        case ViewMode::Domains:
            return menu_.viewDomains;
        case ViewMode::New:
            break;
    }
    return menu_.showOnlyNew;
}

void ViewFilterController::OnEntry(QAction* entry) {
    ViewChoice choice = current_;
    // Switching off the checked entry, or choosing 显示全部外链, shows every row; the other fields of
    // current_ are kept.
    if (!entry->isChecked() || entry == menu_.viewAll) {
        choice.mode = ViewMode::All;
    } else if (entry == menu_.viewTicked) {
        choice.mode = ViewMode::Ticked;
    } else if (entry == menu_.viewUnticked) {
        choice.mode = ViewMode::Unticked;
    } else if (entry == menu_.viewDomains) {
        choice.mode = ViewMode::Domains;
        // The latest domain list is taken, so the view follows the last choice made in the 外链域名
        // window.
        choice.domains = domains_;
    } else if (entry == menu_.showOnlyNew) {
        choice.mode = ViewMode::New;
    } else {
        EntryOf(current_.mode)->setChecked(true);  // until the score is given
        // Choose runs only from the dialog's answer; cancelling leaves the view as it is, with its
        // entry checked again.
        AskRisk();
        return;
    }
    Choose(std::move(choice));
}

void ViewFilterController::AskRisk() {
    // A second click while the dialog is open brings that dialog forward instead of making
    // another.
    if (riskQuestion_) {
        riskQuestion_->raise();
        return;
    }
    auto* question = new QInputDialog(window_);
    riskQuestion_ = question;
    question->setObjectName(QStringLiteral("输入框_风险分数"));
    // After closing, the dialog deletes itself and the QPointer becomes null, so the next click
    // builds a new one.
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->setWindowTitle(QStringLiteral("只显示风险 ≥ N 的外链"));
    question->setLabelText(QStringLiteral("风险分数 N（0-100）："));
    question->setInputMode(QInputDialog::IntInput);
    question->setIntRange(0, 100);
    // The remembered score, or the default when the stored value is missing or outside 0–100.
    question->setIntValue(ReadRiskAtLeast(settingsPath_));
    // Emitted only when a value is accepted; the score is stored before the view is applied.
    connect(question, &QInputDialog::intValueSelected, this, [this](int least) {
        ViewChoice choice = current_;
        choice.mode = ViewMode::RiskAtLeast;
        choice.minRisk = least;
        WriteRiskAtLeast(settingsPath_, least);
        Choose(std::move(choice));
    });
    question->open();
}

void ViewFilterController::ShowDomains(std::vector<uint32_t> domainIds) {
    domains_ = std::move(domainIds);
    // With no domains the entry is disabled and the view falls back to showing every row.
    menu_.viewDomains->setEnabled(!domains_.empty());
    ViewChoice choice = current_;
    choice.mode = domains_.empty() ? ViewMode::All : ViewMode::Domains;
    choice.domains = domains_;
    Choose(std::move(choice));
}

// A big table is asked on a worker, which the view waits for; a choice made meanwhile replaces
// it. The test of every row of a million takes long enough to freeze the window.
void ViewFilterController::Choose(ViewChoice choice) {
    LinkTable::RowTest test = ViewTest(choice);
    LinkTable& table = model_.table();
    // Zeroing the ticket makes OnMade of any earlier worker return without showing its view.
    making_ = 0;  // a view being made is void now
    // An empty test, or fewer than kRecordsAtOnce records, is applied here on the calling thread,
    // and ApplyView's result decides Shown.
    if (!test || table.RecordTotal() < kRecordsAtOnce) {
        Shown(choice, model_.ApplyView(std::move(test), model_.ShownGeneration()));
        return;
    }
    // The view is tied to the generation now shown; a ticket of 0 means the table refused it, and
    // Shown puts the check back.
    const uint64_t ticket = table.BeginView(std::move(test), model_.ShownGeneration());
    if (ticket == 0) {
        Shown(choice, false);
        return;
    }
    making_ = ticket;
    // While the worker runs, the menu already marks the new entry and the status line says a
    // switch is under way.
    EntryOf(choice.mode)->setChecked(true);
    status_->setText(QStringLiteral("正在切换视图：") + ViewName(choice));
    FileJob::Start(this,
                   [this, &table, ticket, choice](std::stop_token stop,
                                                  FileJob::Progress&) -> FileJob::Finish {
                       LinkTable::ViewFill fill = LinkTable::ViewFill::More;
                       // Batches of kViewRecordsPerHold records let the lock go between holds; a
                       // stop request ends the loop with fill still not Filled.
                       while (fill == LinkTable::ViewFill::More && !stop.stop_requested()) {
                           fill = table.FillView(ticket, kViewRecordsPerHold);
                       }
                       // Only whether every record was asked is carried to OnMade, together with
                       // the ticket and the choice.
                       return [this, ticket, choice, filled = fill == LinkTable::ViewFill::Filled] {
                           OnMade(choice, ticket, filled);
                       };
                   });
}

void ViewFilterController::OnMade(const ViewChoice& choice, uint64_t ticket, bool filled) {
    if (ticket != making_) {
        return;  // another choice came after it
    }
    making_ = 0;
    // A stopped fill, or a refusal from ShowView, counts as not shown and is reported as the list
    // having been replaced.
    const bool shown = filled && model_.ShowView(ticket);
    Shown(choice, shown);
    if (!shown) {
        status_->setText(QStringLiteral("视图未切换：列表已被新的查询替换"));
    }
}

void ViewFilterController::Shown(const ViewChoice& choice, bool applied) {
    if (!applied) {
        // Refused: the check goes back to the entry of the view that is still on screen.
        EntryOf(current_.mode)->setChecked(true);
        return;
    }
    current_ = choice;
    EntryOf(current_.mode)->setChecked(true);
    status_->setText(ViewName(current_) + QStringLiteral("；") +
                     TickCountText(CountTicks(model_.table())));
}

// A new query empties the table, which shows every row of the new one.
void ViewFilterController::OnModelReset() {
    // Read under the table's lock. Only the mode is reset, so the remembered domains and score
    // stay in current_.
    const bool filtered =
        model_.table().Read([](const LinkTable& rows) { return rows.ViewFiltered(); });
    if (!filtered && current_.mode != ViewMode::All) {
        current_.mode = ViewMode::All;
        menu_.viewAll->setChecked(true);
    }
}

}  // namespace brevink
