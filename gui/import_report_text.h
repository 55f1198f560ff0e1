#pragma once
// What the status line says of a list read from a file (a tick list, a keep-list).
#include <QString>

#include "formats/file_lines.h"

namespace brevink {

// "，N 行无法识别（第 3、17、40 行…），编码 UTF-16LE", and "；文件未能读完：…" when reading
// stopped early.
QString LinesReportText(const LinesReport& report);

// While a list is read: "正在导入<what> <name>：已读 37%" (of its bytes, `total` of them).
QString ReadProgressText(const QString& what, const QString& name, size_t done, size_t total);

}  // namespace brevink
