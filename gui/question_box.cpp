/*
 * Builds a question box that deletes itself on close and does not block the caller. Each click on
 * one of the caller's buttons is mapped back to that caption's position in the list. That index
 * reaches the callback through a connection tied to `receiver`.
 */
#include "gui/question_box.h"

#include <QPushButton>
#include <vector>

namespace brevink {

QMessageBox* AskQuestion(QWidget* parent, const QObject* receiver, const QString& objectName,
                         const QString& title, const QString& text, const QStringList& buttons,
                         std::function<void(int)> answered) {
    auto* box = new QMessageBox(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    box->setObjectName(objectName);
    box->setAttribute(Qt::WA_DeleteOnClose);
    std::vector<QAbstractButton*> added;
    for (const QString& caption : buttons) {
        // The first caption gets AcceptRole and each later one RejectRole; {"是","否","取消"} gives
        // Accept, Reject, Reject.
        added.push_back(box->addButton(
            caption, added.empty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    }
    if (!added.empty()) {
        box->setDefaultButton(static_cast<QPushButton*>(added.front()));
        box->setEscapeButton(added.back());
    }
    QObject::connect(box, &QMessageBox::buttonClicked, receiver,
                     [added, answered = std::move(answered)](QAbstractButton* button) {
                         // The answer is matched by button pointer, not caption, so two equal
                         // captions still report their own indexes.
                         for (size_t index = 0; index < added.size(); ++index) {
                             if (added[index] == button) {
                                 answered(static_cast<int>(index));
                             }
                         }
                     });
    // open() returns at once; the answer comes later through the lambda above.
    box->open();
    return box;
}

}  // namespace brevink
