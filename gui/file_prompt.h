#pragma once
// A file dialog that does not block: the caller returns at once, `chosen` runs with the path
// when the user has chosen one, unless `receiver` is gone by then. Its object name lets a test
// find and answer it.
#include <QFileDialog>
#include <QString>
#include <functional>
#include <string>

#include "web/file_replace.h"

class QLabel;

namespace brevink {

QFileDialog* PromptForFile(QWidget* parent, const QObject* receiver, const QString& objectName,
                           const QString& title, QFileDialog::AcceptMode mode,
                           const QString& filters, const QString& suggested,
                           std::function<void(const QString&)> chosen);

// When a file is at `path`, asks "文件 X 已存在，要替换它吗？" (替换 / 取消) and runs `replace` on
// 替换; with no file there, runs it at once. Nothing runs when `receiver` is gone by then.
void AskBeforeReplacing(QWidget* parent, const QObject* receiver, const QString& path,
                        std::function<void()> replace);

// The status text of a write that failed: "无法写入 <path>：<the system's reason>".
QString NotWrittenText(const QString& path, const FileWriteResult& result);

// True (and the reason on `status`) when `path` names brevink.db or one of SQLite's files beside
// it (by name, after symbolic links): reading or replacing them outside SQLite would drop the
// locks the journal's connection holds, or put a text where the journal was.
bool RefuseDatabaseFile(const QString& path, QLabel* status);

// A path as the file system takes it (the local 8-bit encoding, not the core's code page).
std::string FilePath(const QString& path);

}  // namespace brevink
