#include "ui/SpinEdit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QToolButton>

#include "behaviour/SpinValue.h"

namespace kairon::ui {
namespace {

constexpr int kButtonWidth = 15;

QToolButton* MakeStepButton(QWidget* parent, Qt::ArrowType arrow)
{
    auto* button = new QToolButton(parent);
    button->setArrowType(arrow);
    // Named for screen readers, which would otherwise present two nameless buttons.
    button->setAccessibleName(arrow == Qt::UpArrow ? QObject::tr("Increase")
                                                   : QObject::tr("Decrease"));
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRepeat(true);
    button->setCursor(Qt::ArrowCursor);
    return button;
}

// The locale's decimal separator as one character, or none (0) when it takes more.
char32_t DecimalSeparator()
{
    const QString decimal = QLocale().decimalPoint();
    return decimal.size() == 1 ? decimal[0].unicode() : U'\0';
}

} // namespace

int32_t ReadWholeNumber(const QString& text, int32_t fallback)
{
    return behaviour::ReadSpinValue(text.toStdString(), fallback);
}

SpinEdit::SpinEdit(int32_t minValue, int32_t maxValue, int32_t value, QWidget* parent)
    : QLineEdit(QString::number(value), parent), m_minValue(minValue), m_maxValue(maxValue),
      m_value(value), m_up(MakeStepButton(this, Qt::UpArrow)),
      m_down(MakeStepButton(this, Qt::DownArrow))
{
    setTextMargins(0, 0, kButtonWidth, 0);
    connect(m_up, &QToolButton::clicked, this, [this] { step(+1); });
    connect(m_down, &QToolButton::clicked, this, [this] { step(-1); });
    connect(this, &QLineEdit::textChanged, this, &SpinEdit::textWasChanged);
}

void SpinEdit::setValue(int64_t value)
{
    showText(QString::fromStdString(behaviour::SpinValueText(value, m_minValue, m_maxValue)));
}

void SpinEdit::showText(const QString& text)
{
    if (text != this->text())
        setText(text);
}

void SpinEdit::setTabStop(bool tabStop)
{
    setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
}

void SpinEdit::textWasChanged(const QString& text)
{
    m_value = ReadWholeNumber(text, m_minValue);
    emit changed();
}

void SpinEdit::step(int delta)
{
    showText(QString::fromStdString(
        behaviour::SteppedSpinText(text().toStdString(), delta, m_minValue, m_maxValue)));
}

void SpinEdit::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up:
        step(+1);
        return;
    case Qt::Key_Down:
        step(-1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        QApplication::beep();
        emit refused();
        return;
    default:
        break;
    }
    const QString text = event->text();
    const bool printable = text.size() == 1 && text[0].isPrint();
    // Alt and Meta with a character are access keys, never typed text.
    const bool accessKey = printable && (event->modifiers() & (Qt::AltModifier | Qt::MetaModifier));
    const bool typesCharacter = printable && !(event->modifiers() & Qt::ControlModifier);
    if (accessKey || (typesCharacter &&
                      !behaviour::SpinAcceptsCharacter(text[0].unicode(), DecimalSeparator()))) {
        QApplication::beep();
        emit refused();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

namespace {

// Whether the focus moves between the controls of the window. A message box, another
// window, a pop-up or the window's deactivation only borrows it: coming back is no
// entering, going there no leaving.
bool MovesWithinWindow(const QFocusEvent& event)
{
    switch (event.reason()) {
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
    case Qt::MenuBarFocusReason:
        return false;
    default:
        return true;
    }
}

} // namespace

void SpinEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // Coming back from a box keeps the caret and the selection as they were.
    if (MovesWithinWindow(*event) && event->reason() != Qt::MouseFocusReason)
        selectAll();
}

void SpinEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (MovesWithinWindow(*event))
        showText(QString::fromStdString(
            behaviour::SpinTextOnLeaving(text().toStdString(), m_minValue, m_maxValue)));
}

void SpinEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    const int half = height() / 2;
    m_up->setGeometry(width() - kButtonWidth, 0, kButtonWidth, half);
    m_down->setGeometry(width() - kButtonWidth, half, kButtonWidth, height() - half);
}

} // namespace kairon::ui
