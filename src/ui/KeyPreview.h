#pragma once

#include <QObject>

class QKeyEvent;
class QWidget;

namespace kairon::behaviour {
class FormBehaviour;
}

namespace kairon::ui {

// The Qt window's keyboard in the behaviour's words: every key going down in the window
// reaches FormBehaviour::KeyDown, and every character it types CharacterTyped, before the
// focused control, which sees neither when the behaviour used it up. In the list, the list's
// key-down reaction runs before the list's own handling and the typed character after it.
// Alt (or Meta) with a character never reaches Qt's own access keys: the behaviour decides.
class KeyPreview : public QObject {
    Q_OBJECT

  public:
    KeyPreview(QWidget* window, QWidget* list, behaviour::FormBehaviour& behaviour);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool isFirstDelivery(QObject* watched) const;
    bool keyPress(QObject* watched, QKeyEvent& event);

    QWidget* m_window;
    QWidget* m_list;
    behaviour::FormBehaviour& m_behaviour;
    bool m_forwarding = false;
};

} // namespace kairon::ui
