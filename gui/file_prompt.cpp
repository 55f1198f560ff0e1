#include "gui/file_prompt.h"

#include <QFile>

namespace brevink {

QFileDialog* PromptForFile(QWidget* parent, const QObject* receiver, const QString& objectName,
                           const QString& title, QFileDialog::AcceptMode mode,
                           const QString& filters, const QString& suggested,
                           std::function<void(const QString&)> chosen) {
    auto* dialog = new QFileDialog(parent, title, suggested, filters);
    dialog->setObjectName(objectName);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(mode);
    dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                        : QFileDialog::AnyFile);
    QObject::connect(dialog, &QFileDialog::fileSelected, receiver,
                     [chosen = std::move(chosen)](const QString& path) { chosen(path); });
    dialog->open();
    return dialog;
}

std::string FilePath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

}  // namespace brevink
