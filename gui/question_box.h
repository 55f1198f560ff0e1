#pragma once
// A question that does not block: a box with the caller's buttons, the first one the default
// and the last one what Esc answers; `answered` runs with the index of the button clicked,
// unless `receiver` is gone by then. Its object name lets a test find and answer it.
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>

namespace brevink {

QMessageBox* AskQuestion(QWidget* parent, const QObject* receiver, const QString& objectName,
                         const QString& title, const QString& text, const QStringList& buttons,
                         std::function<void(int)> answered);

}  // namespace brevink
