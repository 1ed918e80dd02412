#pragma once

#include <QLineEdit>

namespace kairon::ui {

// The shift's field: a one-line text that refuses, with a beep, the characters no amount of
// days and time has (core/ShiftAmount), as a whole-number field refuses a letter.
class ShiftEdit : public QLineEdit {
    Q_OBJECT

  public:
    explicit ShiftEdit(QWidget* parent = nullptr);

  signals:
    // A typed character was refused (the field beeps).
    void refused();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace kairon::ui
