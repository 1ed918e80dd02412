#pragma once

#include <QLineEdit>
#include <cstdint>

class QToolButton;

namespace kairon::ui {

// A one-line field for a whole number with up and down buttons, keeping the value rules of
// behaviour/SpinValue: its value is read from its text without clamping (MinValue when the
// text is no number); a value set is clamped; the text is clamped when the focus moves to
// another control of the window (a message box or another window taking the focus is no
// leaving). `changed` is emitted for every change of the text, whatever its cause.
class SpinEdit : public QLineEdit {
    Q_OBJECT

  public:
    SpinEdit(int32_t minValue, int32_t maxValue, int32_t value, QWidget* parent = nullptr);

    int32_t minValue() const { return m_minValue; }
    int32_t maxValue() const { return m_maxValue; }

    // The text as a signed 32-bit number, or MinValue when it is none.
    int32_t value() const { return m_value; }

    // Shows the value clamped into the range; nothing happens when the text stays the same.
    void setValue(int64_t value);

    // Shows the text; nothing happens when it is the text shown already.
    void showText(const QString& text);

    // Whether Tab stops at the field; the mouse reaches it either way.
    void setTabStop(bool tabStop);

  signals:
    void changed();
    // A typed character was refused (the field beeps).
    void refused();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void step(int delta);
    void textWasChanged(const QString& text);

    int32_t m_minValue;
    int32_t m_maxValue;
    int32_t m_value;
    QToolButton* m_up;
    QToolButton* m_down;
};

// The number a field's text stands for, or `fallback` when it is no signed 32-bit number
// (behaviour::ReadSpinValue on the field's text).
int32_t ReadWholeNumber(const QString& text, int32_t fallback);

} // namespace kairon::ui
