/*
 * Builds the confirmation shown before links are sent to a site's disavow. It counts batches,
 * decides whether the disavow is big, and writes the question text. AskTickedQuestion wraps
 * AskConfirm, which puts 确定 and 取消 on an AskQuestion box and runs its callback only for answer 0.
 * When some ticked links were sent before, a resend checkbox appears; toggling it rewrites the
 * text and the default button through FollowChoice.
 */
#include "gui/disavow_question.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "gui/disavow_history_window.h"
#include "gui/question_box.h"
#include "platform/reject_batch.h"

namespace brevink {
namespace {

// The local date of an ISO 8601 UTC time ("2026-12-12").
QString DateText(const std::string& iso) {
    // The first ten characters are the date of the "yyyy-MM-dd HH:mm:ss" text. When
    // JournalTimeText could not parse the time, they are just the start of the raw text.
    return JournalTimeText(iso).left(10);
}

QString SentWhen(const TickedCheck& check) {
    const QString first = DateText(check.firstSentAt);
    const QString last = DateText(check.lastSentAt);
    // One date when the first and last sends fall on the same local day; otherwise a range "first
    // 至 last".
    return first == last ? first : QStringLiteral("%1 至 %2").arg(first, last);
}

QPushButton* ButtonOf(QMessageBox* box, QMessageBox::ButtonRole role) {
    for (QAbstractButton* button : box->buttons()) {
        if (box->buttonRole(button) == role) {
            // Returns the first button with that role. qobject_cast yields null when that button
            // is not a QPushButton.
            return qobject_cast<QPushButton*>(button);
        }
    }
    return nullptr;
}

// The text and the default button for the choice: 取消 for a big disavow.
void FollowChoice(QMessageBox* box, const TickedCheck& check, const QString& site, bool resend) {
    // When the disavow is big, the default button is the reject-role one, so pressing Enter does
    // not send.
    box->setText(TickedQuestionText(check, site, resend));
    const bool big = BigDisavow(check.ToSend(resend).size(), check.siteRows);
    box->setDefaultButton(ButtonOf(box, big ? QMessageBox::RejectRole : QMessageBox::AcceptRole));
}

}  // namespace

size_t BatchesFor(size_t links) {
    // Ceiling division. If kRejectBatchSize were 100, 250 links would give 3 batches, 200 would
    // give 2, and 0 would give 0.
    return (links + kRejectBatchSize - 1) / kRejectBatchSize;
}

bool BigDisavow(size_t links, size_t siteRows) {
    // Big means more than kBigDisavowLinks, or more than half the site's rows. A siteRows of 0
    // turns the half rule off. With siteRows 300, 151 links (302 > 300) is big; 150 (300) is not.
    return links > kBigDisavowLinks || (siteRows > 0 && links * 2 > siteRows);
}

QString ConfirmRejectText(size_t links, size_t batches, const QString& site, size_t kept,
                          size_t unparsed) {
    QString text = QStringLiteral("将提交 %1 条外链（%2 批）到 %3 的拒绝外链，确定吗？")
                       .arg(links)
                       .arg(batches)
                       .arg(site);
    // Each note is added only when its count is nonzero.
    if (kept > 0) {
        text += QStringLiteral("\n已跳过保留名单中的 %1 条").arg(kept);
    }
    if (unparsed > 0) {
        text += QStringLiteral("\n%1 条外链读不出域名，不会提交").arg(unparsed);
    }
    return text;
}

QString TickedQuestionText(const TickedCheck& check, const QString& site, bool resend) {
    // The count depends on ToSend(resend), so the text changes when the checkbox toggles.
    const size_t links = check.ToSend(resend).size();
    QString text = ConfirmRejectText(links, BatchesFor(links), site, check.kept, check.unparsed);
    if (check.AlreadySent() > 0) {
        text += (resend ? QStringLiteral("\n其中 %1 条已于 %2 提交过，将再次提交")
                        : QStringLiteral("\n其中 %1 条已于 %2 提交过，将跳过"))
                    .arg(check.AlreadySent())
                    .arg(SentWhen(check));
    }
    if (check.unknown > 0) {
        text += QStringLiteral("\n%1 条上次提交后没有收到平台的回应，结果未知，按未提交处理")
                    .arg(check.unknown);
    }
    if (check.hidden > 0) {
        text += QStringLiteral("\n勾选的外链中有 %1 条被视图筛选隐藏，不在列表中显示，同样会提交")
                    .arg(check.hidden);
    }
    // Only one warning is added: the over-kBigDisavowLinks warning takes priority over the
    // half-of-the-list one.
    if (links > kBigDisavowLinks) {
        text +=
            QStringLiteral("\n\n注意：这次要提交 %1 条外链，超过 %2 条。拒绝外链提交后无法撤销。")
                .arg(links)
                .arg(kBigDisavowLinks);
    } else if (BigDisavow(links, check.siteRows)) {
        text += QStringLiteral(
                    "\n\n注意：这次要提交的 %1 条外链超过了列表中全部 %2 条外链的一半。"
                    "拒绝外链提交后无法撤销。")
                    .arg(links)
                    .arg(check.siteRows);
    }
    return text;
}

QMessageBox* AskConfirm(QWidget* parent, const QObject* receiver, const QString& text,
                        std::function<void()> confirmed) {
    return AskQuestion(parent, receiver, QStringLiteral("消息框_确认提交"),
                       QStringLiteral("确认提交"), text,
                       {QStringLiteral("确定"), QStringLiteral("取消")},
                       [confirmed = std::move(confirmed)](int answer) {
                           // Answer 0 is the first button, 确定; 取消 or any other answer does
                           // nothing.
                           if (answer == 0) {
                               confirmed();
                           }
                       });
}

QMessageBox* AskTickedQuestion(QWidget* parent, const QObject* receiver,
                               std::shared_ptr<const TickedCheck> check, const QString& site,
                               std::function<void(bool resend)> confirmed) {
    // The checkbox is created only after the box exists, so the confirm callback reads it through
    // a shared QPointer. The pointer is null when there is no checkbox or the checkbox is gone,
    // and then resend is false.
    auto resend = std::make_shared<QPointer<QCheckBox>>();
    QMessageBox* box =
        AskConfirm(parent, receiver, QString(), [resend, confirmed = std::move(confirmed)] {
            confirmed(*resend && (*resend)->isChecked());
        });
    if (check->AlreadySent() > 0) {
        *resend = new QCheckBox(QStringLiteral("也重新提交已提交过的"), box);
        (*resend)->setObjectName(QStringLiteral("选择框_重新提交已提交的"));
        box->setCheckBox(*resend);
        QObject::connect(*resend, &QCheckBox::toggled, box,
                         [box, check, site](bool on) { FollowChoice(box, *check, site, on); });
    }
    // The first call uses false, to match the checkbox starting unchecked.
    FollowChoice(box, *check, site, false);
    return box;
}

}  // namespace brevink
