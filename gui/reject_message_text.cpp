/*
 * Builds the single message that closes a disavow run. OutcomeText picks the main sentence by
 * checking the cases in a fixed order: refusal, unreadable keep-list, full success, journal
 * failure, and otherwise the counts with the first failure. RejectMessageText then adds lines for
 * links skipped by the keep-list and links with no readable host.
 */
#include "gui/reject_message_text.h"

#include "gui/qt_text.h"
#include "gui/reason_text.h"

namespace brevink {
namespace {

QString OutcomeText(const RejectOutcome& outcome) {
    if (outcome.refusal != RejectRefusal::None) {
        return RefusalText(outcome.refusal);
    }
    // This case is tested before Succeeded(), so a run that sent nothing because of the keep-list
    // never reads as complete. An empty keepFailure gets a fixed phrase instead of an empty
    // reason.
    if (outcome.keepUnreadable) {
        const QString why = outcome.keepFailure.empty() ? QStringLiteral("保留名单无法读取")
                                                        : ReasonText(outcome.keepFailure);
        return QStringLiteral("保留名单无法读取，没有发送任何外链：") + why;
    }
    if (outcome.Succeeded()) {
        return QStringLiteral(
            "所有链站已拒绝完成，可登录百度站长平台查看效果。（一般生效时间为15~30天）");
    }
    // Successes are totals minus failures. For example, 100 links in 4 batches, with 25 links
    // failed in 1 batch, reads 成功 75 条（3 批），失败 25 条（1 批）.
    QString counts = QStringLiteral("成功 %1 条（%2 批），失败 %3 条（%4 批）")
                         .arg(outcome.links - outcome.failedLinks)
                         .arg(outcome.batches - outcome.failedBatches)
                         .arg(outcome.failedLinks)
                         .arg(outcome.failedBatches);
    if (outcome.unknownBatches > 0) {
        counts += QStringLiteral("，其中 %1 批已发出但没有收到回应，结果未知")
                      .arg(outcome.unknownBatches);
    }
    // No journal ids means nothing was journaled and so nothing was sent, so the counts are left
    // out. With ids, the next case keeps the counts to show how far the run got.
    if (!outcome.journalFailure.empty() && outcome.journalIds.empty()) {
        return QStringLiteral("提交记录无法写入，没有发送任何外链：") +
               ReasonText(outcome.journalFailure);
    }
    if (!outcome.journalFailure.empty()) {
        return QStringLiteral("提交中止：提交记录无法写入，其余外链没有发送。") + counts +
               QStringLiteral("。") + ReasonText(outcome.journalFailure);
    }
    return (outcome.stopped ? QStringLiteral("提交已停止：") : QStringLiteral("提交完成：")) +
           counts + QStringLiteral("。第 %1 批：").arg(outcome.firstFailedBatch) +
           ReasonText(outcome.firstFailure);
}

}  // namespace

QString RefusalText(RejectRefusal refusal) {
    switch (refusal) {
        case RejectRefusal::NoLinks:
            return QStringLiteral("没有勾选的外链");
        case RejectRefusal::NotLoggedIn:
            return QStringLiteral("请先登录");
        case RejectRefusal::NoSite:
            return QStringLiteral("请先选择网站");
        case RejectRefusal::NothingLeft:
            return QStringLiteral("没有可提交的外链");
        case RejectRefusal::None:
            break;
    }
    return {};
}

QString RejectMessageText(const RejectOutcome& outcome) {
    QString text = OutcomeText(outcome);
    if (outcome.kept > 0) {
        text += QStringLiteral("\n已跳过保留名单中的 %1 条").arg(outcome.kept);
    }
    if (outcome.unparsed > 0) {
        text += QStringLiteral("\n%1 条外链读不出域名，没有提交").arg(outcome.unparsed);
    }
    return text;
}

}  // namespace brevink
