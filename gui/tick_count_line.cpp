/*
 * Throttles the tick count on the status line. Changed starts a single-shot timer for whatever is
 * left of the 100 ms gap since the last text, so calls made while it runs add nothing, and Show
 * reads the count once when it fires. ChangedWith writes at once and restarts the gap.
 * ChangedAfterStatus makes the next Show keep the present status text in front.
 */
#include "gui/tick_count_line.h"

#include <QLabel>
#include <algorithm>

#include "table/tick_commands.h"

namespace brevink {
namespace {

constexpr int kGapMs = 100;
const QString kSeparator = QStringLiteral("；");

}  // namespace

QString TickCountText(const TickCount& count) {
    QString text = QStringLiteral("已勾选 %1 / %2").arg(count.ticked).arg(count.rows);
    if (count.filtered) {
        text += QStringLiteral("，显示 %1 行").arg(count.shown);
    }
    if (count.HiddenTicked() > 0) {
        text += QStringLiteral("（%1 条已勾选的外链被视图筛选隐藏，导出和提交仍包括它们）")
                    .arg(count.HiddenTicked());
    }
    return text;
}

TickCountLine::TickCountLine(QLabel* status, const LinkTable& table)
    : status_(status), table_(table) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { Show(); });
}

QString TickCountLine::CountText() const {
    return TickCountText(CountTicks(table_));
}

void TickCountLine::Changed() {
    if (!timer_.isActive()) {
        // Shown 30 ms ago gives a wait of 70; never shown, or shown more than 100 ms ago, gives a
        // wait of 0 after the clamp.
        const qint64 wait = sinceShown_.isValid() ? kGapMs - sinceShown_.elapsed() : 0;
        timer_.start(static_cast<int>(std::max<qint64>(0, wait)));
    }
}

void TickCountLine::ChangedAfterStatus() {
    afterStatus_ = true;
    Changed();
}

void TickCountLine::ChangedWith(const QString& message) {
    ChangedWith(message, CountTicks(table_));
}

void TickCountLine::ChangedWith(const QString& message, const TickCount& count) {
    // A pending timer would otherwise replace this message with the bare count.
    timer_.stop();
    afterStatus_ = false;
    sinceShown_.start();
    status_->setText(message + kSeparator + TickCountText(count));
}

void TickCountLine::Show() {
    QString text = CountText();
    // The flag is cleared here, so only the next Show keeps the earlier text.
    if (std::exchange(afterStatus_, false)) {
        if (!status_->text().isEmpty()) {
            text = status_->text() + kSeparator + text;
        }
    }
    sinceShown_.start();
    status_->setText(text);
}

}  // namespace brevink
