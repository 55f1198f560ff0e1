#pragma once
// "已勾选 N / M" on the main window's status line after each change of ticks, at most every
// 100 ms (a held Space key or a run of clicks shows the count once per 100 ms, the last one
// always). UI thread only.
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include "table/link_table.h"
#include "table/tick_commands.h"

class QLabel;

namespace brevink {

// "已勾选 N / M" (every record), then "，显示 K 行" while a view filter is on, and how many
// ticked rows it hides (exports and the disavow still take them).
QString TickCountText(const TickCount& count);

class TickCountLine final : public QObject {
  public:
    // Both must outlive the line.
    TickCountLine(QLabel* status, const LinkTable& table);

    // Ticks have changed: the count follows within 100 ms.
    void Changed();
    // Ticks have changed by a command that reports on the status line: its text with the count,
    // now.
    void ChangedWith(const QString& message);
    // The same with the count already taken (on a worker).
    void ChangedWith(const QString& message, const TickCount& count);
    // The text on the status line now with the count after it (for a command of another part
    // that wrote its report first), within 100 ms.
    void ChangedAfterStatus();

    // TickCountText of the table now.
    QString CountText() const;

  private:
    void Show();

    QLabel* status_;
    const LinkTable& table_;
    QTimer timer_;
    QElapsedTimer sinceShown_;
    bool afterStatus_ = false;
};

}  // namespace brevink
