#pragma once
// Reasons as the user reads them: the request engine and SQLite say why in English ("no reply:
// Connection refused", "timed out: nothing arrived for 5 s", "database is locked"); every such
// phrase inside a reason is put in Chinese here, where a reason is shown. The journal keeps the
// reason as it was written.
#include <QString>
#include <string>

namespace brevink {

// `gbk` with each English phrase of the engine or of SQLite in Chinese; a phrase not known
// becomes "网络错误" (the English stays out of sight).
QString ReasonText(const std::string& gbk);

// The same for a reason already in Unicode.
QString ReasonText(const QString& reason);

}  // namespace brevink
