#pragma once

#include <QObject>
#include <functional>

class QKeyEvent;
class QWidget;

namespace kairon::ui {

// The keyboard as the window expects it: every typed character reaches the window's
// key-press reaction before the focused control (which still receives it); in the list,
// its key-down reaction runs before the list's own handling and the window's key press
// after it; on a check box or button the plain letter of a caption's "&" acts like Alt
// with it; Enter presses a focused push button; and Alt (or Meta) with a character that
// no enabled control took as its access key types nothing anywhere and beeps.
class KeyPreview : public QObject {
    Q_OBJECT

  public:
    using KeyPress = std::function<void(QChar character)>;
    using KeyDown = std::function<void(int key, Qt::KeyboardModifiers modifiers)>;

    KeyPreview(QWidget* window, QWidget* list, KeyPress keyPress, KeyDown listKeyDown);

  signals:
    // Alt or Meta with a character named no enabled control; the window beeps.
    void accessKeyMissed();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool isFirstDelivery(QObject* watched) const;
    bool handleAccessKey(const QKeyEvent& event);
    bool pressFocusedButton(const QKeyEvent& event);
    void missAccessKey();

    QWidget* m_window;
    QWidget* m_list;
    KeyPress m_keyPress;
    KeyDown m_listKeyDown;
    bool m_forwarding = false;
};

} // namespace kairon::ui
