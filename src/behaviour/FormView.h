#pragma once

#include <cstddef>
#include <string>

#include "core/Recoding.h"
#include "filetimes/TimeKinds.h"

// What the window's behaviour needs of a window: the state of its controls, focus, the
// beep and the message boxes. The Qt window and the Win32 window each implement it.
namespace kairon::behaviour {

// A component's two fields.
enum class Field { Start, Increment };

// The time-kind check boxes: one per kind of the file layer's table.
using filetimes::TimeKind;

class FormView {
  public:
    virtual ~FormView() = default;

    // A component check box. Setting it to another state runs its click reaction (the
    // window hands the change back to the behaviour); the same state runs nothing.
    virtual bool isChecked(Component component) const = 0;
    virtual void setChecked(Component component, bool checked) = 0;

    // A field's text. Setting another text runs the field's change reaction.
    virtual std::string fieldText(Component component, Field field) const = 0;
    virtual void setFieldText(Component component, Field field, const std::string& text) = 0;
    virtual void setTabStop(Component component, Field field, bool tabStop) = 0;
    // Gives the field the keyboard focus with its whole text selected.
    virtual void focusField(Component component, Field field) = 0;

    virtual bool isTimeKindChecked(TimeKind kind) const = 0;

    // The drop-down of base-date sources: its selected item's place (-1 for none). The
    // shift's field: its text.
    virtual int selectedSource() const = 0;
    virtual std::string shiftText() const = 0;
    virtual void setStartEnabled(bool enabled) = 0;

    // The selected row of the preview list, -1 when none is.
    virtual int selectedRow() const = 0;
    virtual void selectRow(int row) = 0;
    virtual void focusPreviewList() = 0;

    virtual void setAutoUpdatingCaption(const std::string& caption) = 0;

    // A modal message box with the application title and an OK button.
    virtual void showMessage(const std::string& text) = 0;
    // A later per-file failure of a pass: the same box with a second button that shows no
    // more of them in this pass; true when the user chose it. Without one of its own, the
    // window shows the plain box.
    virtual bool showFailure(const std::string& text)
    {
        showMessage(text);
        return false;
    }
    // How far a long pass has come (done of total files), in words: shown at once (on
    // Windows also on the taskbar button), and the window repainted. From the first call to
    // endProgress the window stays a view: the user's keys and clicks reach nothing and it
    // cannot be closed, so no second action begins and no row changes under the pass.
    virtual void showProgress(const std::string& text, size_t done, size_t total)
    {
        (void)text, (void)done, (void)total;
    }
    // The pass is over: its progress goes and the user acts again.
    virtual void endProgress() {}
    // The default error box: the same with an error icon.
    virtual void showErrorBox(const std::string& text) = 0;
    // Asks the message loop to end.
    virtual void endProgram() = 0;
    // The system's beep.
    virtual void beep() = 0;

    // The controls by their names in the design (FormDesign).
    // The control that has the keyboard focus; empty when no control of the window has it.
    virtual std::string focusedControl() const = 0;
    virtual bool isControlEnabled(const std::string& name) const = 0;
    // Gives the control the keyboard focus as its access key does (a field selects its text).
    virtual void focusControl(const std::string& name) = 0;
    // Clicks the control as the user does: a check box changes its state, a button is
    // pressed; the window hands the click back to the behaviour (ControlEvent).
    virtual void clickControl(const std::string& name) = 0;
};

} // namespace kairon::behaviour
