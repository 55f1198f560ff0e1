#pragma once
// The question before a disavow of the ticked links: how many go out in how many batches to
// which site; how many were sent to that site before (when, and that they are skipped unless
// the box "也重新提交已提交过的" is ticked); how many got no answer last time (they count as not
// sent); the links the keep-list keeps and those without a host; the ticked rows a view filter
// hides (they go out too); and, for a big disavow (more
// than half of the site's rows, or more than 10,000 links), a warning of its own with 取消 as
// the default button.
#include <QString>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QMessageBox;
class QObject;
class QWidget;

namespace brevink {

// What the keep-list and the journal say of the ticked links (read on the database thread).
struct TickedCheck {
    std::vector<std::string> chosen;  // the links that may go out, in their order
    std::vector<std::string> fresh;   // of those, the ones no batch to the site took before
    size_t ticked = 0;                // links ticked
    size_t siteRows = 0;              // rows of the link list
    size_t kept = 0;                  // left out: their host is on the keep-list
    size_t unparsed = 0;              // left out: no host could be read
    size_t unknown = 0;               // of `fresh`: an earlier batch of theirs got no answer
    std::string firstSentAt;          // ISO 8601 UTC: when the earliest of the others was sent
    std::string lastSentAt;           // and the latest
    size_t hidden = 0;                // of `ticked`: rows a view filter hides from the list

    size_t AlreadySent() const { return chosen.size() - fresh.size(); }
    const std::vector<std::string>& ToSend(bool resend) const { return resend ? chosen : fresh; }
};

inline constexpr size_t kBigDisavowLinks = 10000;

size_t BatchesFor(size_t links);

// More than half of the site's rows, or more than 10,000 links.
bool BigDisavow(size_t links, size_t siteRows);

// The question's text for the choice `resend` (the box ticked).
QString TickedQuestionText(const TickedCheck& check, const QString& site, bool resend);

// "将提交 N 条外链（B 批）到 site 的拒绝外链，确定吗？", with a line for the links of kept hosts
// left out and one for the links whose host could not be read, when there are any.
QString ConfirmRejectText(size_t links, size_t batches, const QString& site, size_t kept,
                          size_t unparsed);

// The question box (消息框_确认提交, "确认提交"): 确定 (the default) and 取消 (Esc); `confirmed`
// runs when 确定 is clicked, unless `receiver` is gone by then.
QMessageBox* AskConfirm(QWidget* parent, const QObject* receiver, const QString& text,
                        std::function<void()> confirmed);

// Opens the question for the ticked links; the box follows the check box (text, counts and
// default button); `confirmed` gets the choice.
QMessageBox* AskTickedQuestion(QWidget* parent, const QObject* receiver,
                               std::shared_ptr<const TickedCheck> check, const QString& site,
                               std::function<void(bool resend)> confirmed);

}  // namespace brevink
