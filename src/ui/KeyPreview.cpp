#include "ui/KeyPreview.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "behaviour/FormBehaviour.h"

namespace kairon::ui {
namespace {

using behaviour::Key;

constexpr Qt::KeyboardModifiers kAccessModifiers = Qt::AltModifier | Qt::MetaModifier;

Key KeyOf(int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return Key::Enter;
    case Qt::Key_Up:
        return Key::Up;
    case Qt::Key_Down:
        return Key::Down;
    case Qt::Key_Z:
        return Key::Z;
    default:
        return Key::Other;
    }
}

behaviour::KeyStroke StrokeOf(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    return {KeyOf(event.key()), modifiers.testFlag(Qt::ControlModifier),
            (modifiers & kAccessModifiers) != 0, modifiers.testFlag(Qt::ShiftModifier),
            event.isAutoRepeat()};
}

// The character the key types; 0 for none (Ctrl with a letter is a command, not text).
char32_t TypedCharacter(const QKeyEvent& event)
{
    const QString text = event.text();
    if (text.size() != 1 || !text[0].isPrint() || event.modifiers().testFlag(Qt::ControlModifier))
        return 0;
    return text[0].unicode();
}

bool IsAccessKey(const QKeyEvent& event)
{
    return (event.modifiers() & kAccessModifiers) && TypedCharacter(event) > U' ';
}

} // namespace

KeyPreview::KeyPreview(QWidget* window, QWidget* list, behaviour::FormBehaviour& behaviour)
    : QObject(window), m_window(window), m_list(list), m_behaviour(behaviour)
{
    qApp->installEventFilter(this);
}

bool KeyPreview::isFirstDelivery(QObject* watched) const
{
    // A key goes to the focused control first and then up to its parents; only the
    // first delivery counts.
    auto* widget = qobject_cast<QWidget*>(watched);
    QWidget* focus = QApplication::focusWidget();
    return widget && widget->window() == m_window && widget == (focus ? focus : m_window);
}

bool KeyPreview::eventFilter(QObject* watched, QEvent* event)
{
    const bool override = event->type() == QEvent::ShortcutOverride;
    if ((!override && event->type() != QEvent::KeyPress) || m_forwarding ||
        !isFirstDelivery(watched))
        return false;
    auto& key = static_cast<QKeyEvent&>(*event);
    if (override) {
        // Taken from Qt's shortcuts, so that it arrives as a key press the behaviour decides.
        if (!IsAccessKey(key))
            return false;
        key.accept();
        return true;
    }
    return keyPress(watched, key);
}

bool KeyPreview::keyPress(QObject* watched, QKeyEvent& event)
{
    const behaviour::KeyStroke stroke = StrokeOf(event);
    if (m_behaviour.KeyDown(stroke))
        return true;
    const char32_t typed = TypedCharacter(event);
    if (typed && stroke.alt && m_behaviour.CharacterTyped(typed, true))
        return true;
    if (watched != m_list)
        return typed && !stroke.alt && m_behaviour.CharacterTyped(typed, false);
    m_behaviour.PreviewListViewKeyDown(stroke.key, stroke.ctrl);
    m_forwarding = true;
    QCoreApplication::sendEvent(watched, &event);
    m_forwarding = false;
    if (typed && !stroke.alt)
        m_behaviour.CharacterTyped(typed, false);
    return true;
}

} // namespace kairon::ui
