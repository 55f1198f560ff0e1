#pragma once
// The texts that the disavow commands show for what a run refused or did: the run returns its
// outcome as data, these words are the window's.
#include <QString>

#include "runs/reject_run.h"

namespace brevink {

// "没有勾选的外链", "请先登录", "请先选择网站", "没有可提交的外链"; empty for None.
QString RefusalText(RejectRefusal refusal);

// The message that closes a run: the refusal; why the keep-list stopped it; the completion
// text when every batch succeeded; otherwise the counts of links and batches that succeeded
// and failed, with the first failure's reason (or why the journal stopped the run). The links
// left out for the keep-list or for want of a host are said after it.
QString RejectMessageText(const RejectOutcome& outcome);

}  // namespace brevink
