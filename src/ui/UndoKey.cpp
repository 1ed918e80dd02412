#include "ui/UndoKey.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <utility>

namespace kairon::ui {

UndoKey::UndoKey(QWidget* window, std::function<void()> takeBack)
    : QObject(window), m_window(window), m_takeBack(std::move(takeBack))
{
    qApp->installEventFilter(this);
}

bool UndoKey::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    const auto& key = static_cast<const QKeyEvent&>(*event);
    const auto modifiers = key.modifiers() & ~Qt::KeypadModifier;
    if (!widget || widget->window() != m_window || key.key() != Qt::Key_Z ||
        modifiers != Qt::ControlModifier)
        return false;
    // Each press takes back one Start; a held key does not run through them all.
    if (!key.isAutoRepeat())
        m_takeBack();
    return true;
}

} // namespace kairon::ui
