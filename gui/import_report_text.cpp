/*
 * Formats status-line texts for lists read from files. The first covers unreadable lines, the
 * detected encoding and any early stop; the second gives a percentage of bytes read.
 */
#include "gui/import_report_text.h"

#include <algorithm>

#include <QStringList>

namespace brevink {

QString LinesReportText(const LinesReport& report) {
    QString text = QStringLiteral("，%1 行无法识别").arg(report.unreadable);
    if (!report.firstUnreadable.empty()) {
        QStringList numbers;
        for (const size_t line : report.firstUnreadable) {
            numbers << QString::number(line);
        }
        // An ellipsis follows the numbers when more lines failed than were listed. Example: 5
        // unreadable lines with 3, 17 and 40 listed ends in "…".
        const bool more = report.unreadable > report.firstUnreadable.size();
        text += QStringLiteral("（第 %1 行%2）")
                    .arg(numbers.join(QStringLiteral("、")))
                    .arg(more ? QStringLiteral("…") : QString());
    }
    const std::string_view encoding = EncodingName(report.encoding);
    text += QStringLiteral("，编码 ") +
            QString::fromUtf8(encoding.data(), static_cast<qsizetype>(encoding.size()));
    if (report.failed) {
        text += QStringLiteral("；文件未能读完：") + QString::fromLocal8Bit(report.why.c_str());
    }
    return text;
}

QString ReadProgressText(const QString& what, const QString& name, size_t done, size_t total) {
    // done is capped at total, and an empty file counts as 100%. Example: 370 of 1000 bytes gives
    // 37.
    return QStringLiteral("正在导入%1 %2：已读 %3%")
        .arg(what, name)
        .arg(total == 0 ? 100 : std::min<size_t>(done, total) * 100 / total);
}

}  // namespace brevink
