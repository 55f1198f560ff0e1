/*
 * Turns English failure texts from the network engine, libcurl, the system and SQLite into Chinese
 * status wording. ReasonText first offers the whole trimmed reason to EngineText. Failing that, it
 * finds English runs after a colon or full-width parenthesis inside a Chinese reason and replaces
 * only those EngineText knows. EngineText tries the timeout sentences, then "no reply"/"body
 * incomplete" with a cause passed to SystemText, then whole-sentence matches, then the size limit.
 */
#include "gui/reason_text.h"

#include <QRegularExpression>

#include "gui/qt_text.h"

namespace brevink {
namespace {

// "5 s" -> "5 秒", "500 ms" -> "500 毫秒".
QString DurationText(const QString& amount, const QString& unit) {
    // Any unit other than "ms" reads as seconds; the caller's pattern admits only s or ms.
    return amount +
           (unit == QStringLiteral("ms") ? QStringLiteral(" 毫秒") : QStringLiteral(" 秒"));
}

// The system's and libcurl's words for a failed connection.
QString SystemText(const QString& english) {
    static const std::pair<const char*, const char*> kKnown[] = {
        {"Connection refused", "连接被拒绝"},
        {"Connection reset by peer", "连接被对方重置"},
        {"Connection timed out", "连接超时"},
        {"Network is unreachable", "网络不可达"},
        {"No route to host", "无法到达主机"},
        {"Operation canceled", "已取消"},
        {"Server returned nothing (no headers, no data)", "服务器没有返回任何内容"},
        {"Empty reply from server", "服务器没有返回任何内容"},
        {"Failure when receiving data from the peer", "接收数据时出错"},
        {"Send failure: Broken pipe", "发送时连接中断"},
        {"Send failure: Connection reset by peer", "发送时连接被对方重置"},
    };
    for (const auto& [from, to] : kKnown) {
        // Whole, case-insensitive matches. A cause that is neither in the table nor a resolve
        // failure becomes the generic 网络错误.
        if (english.compare(QLatin1String(from), Qt::CaseInsensitive) == 0) {
            return QString::fromUtf8(to);
        }
    }
    static const QRegularExpression host(QStringLiteral("^Could not resolve host: (.+)$"));
    if (const QRegularExpressionMatch m = host.match(english); m.hasMatch()) {
        // "Could not resolve host: example.org" gives "找不到主机 example.org".
        return QStringLiteral("找不到主机 %1").arg(m.captured(1));
    }
    return QStringLiteral("网络错误");
}

// One failure sentence of the engine or of SQLite, or an empty string when `text` is none.
QString EngineText(const QString& text) {
    static const QRegularExpression timedOut(
        QStringLiteral("^timed out: (no connection within|no reply within|nothing arrived for|"
                       "the body took longer than|the reply took longer than) (\\d+) (s|ms)$"));
    // "timed out: no reply within 30 s" gives "超时：30 秒内没有回应". The two "took longer than" phrases
    // share the final sentence.
    if (const QRegularExpressionMatch m = timedOut.match(text); m.hasMatch()) {
        const QString span = DurationText(m.captured(2), m.captured(3));
        const QString what = m.captured(1);
        if (what == QStringLiteral("no connection within")) {
            return QStringLiteral("超时：%1内没有连上").arg(span);
        }
        if (what == QStringLiteral("no reply within")) {
            return QStringLiteral("超时：%1内没有回应").arg(span);
        }
        if (what == QStringLiteral("nothing arrived for")) {
            return QStringLiteral("超时：%1没有收到任何数据").arg(span);
        }
        return QStringLiteral("超时：回应超过 %1仍未收完").arg(span);
    }
    static const QRegularExpression failed(QStringLiteral("^(no reply|body incomplete): (.+)$"));
    if (const QRegularExpressionMatch m = failed.match(text); m.hasMatch()) {
        // The cause after the colon always yields Chinese, because SystemText falls back to 网络错误.
        const QString cause = SystemText(m.captured(2));
        return m.captured(1) == QStringLiteral("no reply")
                   ? QStringLiteral("没有回应：%1").arg(cause)
                   : QStringLiteral("回应不完整：%1").arg(cause);
    }
    // Exact, case-sensitive matches. A bare "no reply" lands here because the pattern above needs
    // a colon and a cause.
    static const std::pair<const char*, const char*> kWhole[] = {
        {"no reply", "没有回应"},
        {"not a usable URL", "地址无法使用"},
        {"not logged in", "未登录或登录已失效"},
        {"database is locked", "数据库被其他程序锁定"},
        {"database or disk is full", "磁盘已满"},
        {"disk I/O error", "磁盘读写错误"},
        {"attempt to write a readonly database", "数据库文件只读"},
        {"unable to open database file", "无法打开数据库文件"},
        {"file is not a database", "文件不是数据库"},
        {"database disk image is malformed", "数据库文件已损坏"},
    };
    for (const auto& [from, to] : kWhole) {
        if (text == QLatin1String(from)) {
            return QString::fromUtf8(to);
        }
    }
    static const QRegularExpression overLimit(QStringLiteral("^reply larger than (.+)$"));
    if (const QRegularExpressionMatch m = overLimit.match(text); m.hasMatch()) {
        return QStringLiteral("回应超过 %1，已放弃").arg(m.captured(1));
    }
    // Empty means not recognised; ReasonText relies on this to keep the text it was given.
    return {};
}

}  // namespace

QString ReasonText(const QString& reason) {
    // Only this whole-text try uses the trimmed reason. The scan below runs on the untrimmed one,
    // so capture offsets index into it.
    const QString whole = EngineText(reason.trimmed());
    if (!whole.isEmpty()) {
        return whole;
    }
    // English inside a Chinese reason: a run of printable ASCII that holds a letter, after a
    // full-width colon or parenthesis, up to the closing one or the end.
    static const QRegularExpression inner(
        QStringLiteral("([（：:]\\s*)([ -~]*[A-Za-z][ -~]*?)(?=）|$)"));
    QString text;
    qsizetype from = 0;
    QRegularExpressionMatchIterator it = inner.globalMatch(reason);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString english = m.captured(2).trimmed();
        const QString chinese = EngineText(english);
        if (chinese.isEmpty()) {
            continue;  // a host, a path, a number: kept as they are
        }
        // Copies the untouched text since the last replacement, then the translation; "查询失败：no
        // reply" becomes "查询失败：没有回应".
        text += reason.mid(from, m.capturedStart(2) - from) + chinese;
        from = m.capturedEnd(2);
    }
    text += reason.mid(from);
    // The platform's refusal names its JSON member.
    text.replace(QStringLiteral("（status "), QStringLiteral("（状态码 "));
    return text;
}

QString ReasonText(const std::string& gbk) {
    // Core texts arrive as GB18030 bytes and are decoded by toQt before matching.
    return ReasonText(toQt(gbk));
}

}  // namespace brevink
