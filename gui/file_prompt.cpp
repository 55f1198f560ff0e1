/*
 * Helpers for file commands: a non-modal file dialog that deletes itself on close and passes the
 * chosen path to a callback, a question before overwriting an existing file, the text of a failed
 * write, a guard against the journal database and its companion files, and the conversion of a
 * path to the local 8-bit encoding.
 */
#include "gui/file_prompt.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>

#include "gui/question_box.h"

namespace brevink {

QFileDialog* PromptForFile(QWidget* parent, const QObject* receiver, const QString& objectName,
                           const QString& title, QFileDialog::AcceptMode mode,
                           const QString& filters, const QString& suggested,
                           std::function<void(const QString&)> chosen) {
    auto* dialog = new QFileDialog(parent, title, suggested, filters);
    dialog->setObjectName(objectName);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(mode);
    // Opening requires an existing file; saving also accepts a new name.
    dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                        : QFileDialog::AnyFile);
    // With receiver as the connection's context, the callback is dropped if receiver is destroyed
    // before a file is chosen.
    QObject::connect(dialog, &QFileDialog::fileSelected, receiver,
                     [chosen = std::move(chosen)](const QString& path) { chosen(path); });
    dialog->open();
    return dialog;
}

void AskBeforeReplacing(QWidget* parent, const QObject* receiver, const QString& path,
                        std::function<void()> replace) {
    if (!QFileInfo::exists(path)) {
        replace();
        return;
    }
    AskQuestion(parent, receiver, QStringLiteral("消息框_替换文件"), QStringLiteral("文件已存在"),
                QStringLiteral("文件 %1 已存在，要替换它吗？").arg(path),
                {QStringLiteral("替换"), QStringLiteral("取消")},
                [replace = std::move(replace)](int answer) {
                    // Only answer 0, the first button 替换, runs replace.
                    if (answer == 0) {
                        replace();
                    }
                });
}

QString NotWrittenText(const QString& path, const FileWriteResult& result) {
    return QStringLiteral("无法写入 %1：%2").arg(path, QString::fromLocal8Bit(result.reason));
}

bool RefuseDatabaseFile(const QString& path, QLabel* status) {
    const QFileInfo file(path);
    // Checks both the name as given and, for an existing file, the name after symbolic links are
    // resolved; e.g. a link out.csv pointing to brevink.db-wal resolves to brevink.db-wal and
    // matches the prefix.
    const QString resolved =
        file.exists() ? QFileInfo(file.canonicalFilePath()).fileName() : file.fileName();
    for (const QString& name : {file.fileName(), resolved}) {
        if (name == QStringLiteral("brevink.db") ||
            name.startsWith(QStringLiteral("brevink.db-"))) {
            status->setText(
                QStringLiteral("%1 是 Brevink 的提交记录文件，不能用来导入或导出").arg(path));
            return true;
        }
    }
    return false;
}

std::string FilePath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

}  // namespace brevink
