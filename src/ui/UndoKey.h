#pragma once

#include <QObject>
#include <functional>

class QWidget;

namespace kairon::ui {

// Ctrl+Z anywhere in the window: a command, not a typed character, so it runs the window's
// take-back reaction and reaches neither the key preview nor the focused control (a field
// would take it as its own undo). Made after the key preview, so that it sees keys first.
class UndoKey : public QObject {
    Q_OBJECT

  public:
    UndoKey(QWidget* window, std::function<void()> takeBack);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* m_window;
    std::function<void()> m_takeBack;
};

} // namespace kairon::ui
