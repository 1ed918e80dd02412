#include "ui/ShiftEdit.h"

#include <QApplication>
#include <QKeyEvent>

#include "core/ShiftAmount.h"

namespace kairon::ui {

ShiftEdit::ShiftEdit(QWidget* parent) : QLineEdit(parent) {}

void ShiftEdit::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    const bool printable = text.size() == 1 && text[0].isPrint();
    // Alt and Meta with a character are access keys, never typed text.
    const bool accessKey = printable && (event->modifiers() & (Qt::AltModifier | Qt::MetaModifier));
    const bool typesCharacter = printable && !(event->modifiers() & Qt::ControlModifier);
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter || accessKey || (typesCharacter && !ShiftAcceptsCharacter(text[0].unicode()))) {
        QApplication::beep();
        emit refused();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace kairon::ui
