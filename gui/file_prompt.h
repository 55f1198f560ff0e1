#pragma once
// A file dialog that does not block: the caller returns at once, `chosen` runs with the path
// when the user has chosen one, unless `receiver` is gone by then. Its object name lets a test
// find and answer it.
#include <QFileDialog>
#include <QString>
#include <functional>
#include <string>

namespace brevink {

QFileDialog* PromptForFile(QWidget* parent, const QObject* receiver, const QString& objectName,
                           const QString& title, QFileDialog::AcceptMode mode,
                           const QString& filters, const QString& suggested,
                           std::function<void(const QString&)> chosen);

// A path as the file system takes it (the local 8-bit encoding, not the core's code page).
std::string FilePath(const QString& path);

}  // namespace brevink
