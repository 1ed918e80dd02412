/*
 * Turns a control's event, a key stroke or a typed character into one of FormBehaviour's
 * reactions, telling controls apart by their entry in the design. KeyDown deals with undo and
 * Enter; CharacterTyped tries the access keys and passes other characters on to FormKeyPress. Both
 * return false at once while a message box is open or a pass runs, which leaves the key to the
 * focused control.
 */
#include "behaviour/Captions.h"
#include "behaviour/FormBehaviour.h"
#include "filetimes/PhaseTrace.h"

// The window's keys and the dispatch from a control to its reaction, decided here once for
// both windows.
namespace kairon::behaviour {

void FormBehaviour::ControlEvent(std::string_view name)
{
    const ControlDesign* control = FindControl(name);
    if (!control)
        return;
    switch (control->role) {
    case ControlRole::ComponentBox:
        ComponentCheckBoxClick(control->component);
        break;
    case ControlRole::ComponentField:
        if (control->field == Field::Start)
            StartSpinEditChange(control->component);
        else
            IncSpinEditChange(control->component);
        break;
    // Every time-kind box runs this same reaction, not just the last-write one.
    case ControlRole::TimeKindBox:
        cbLastWriteClick();
        break;
    case ControlRole::StartButton:
        StartButtonClick();
        break;
    case ControlRole::CloseButton:
        CloseClick();
        break;
    case ControlRole::PreviewList:
        PreviewListViewClick();
        break;
    case ControlRole::BaseDateSource:
        DatesFromChange();
        break;
    case ControlRole::ShiftField:
        ShiftByChange();
        break;
    // Listed instead of a default, so that a compiler warning about unhandled enumerators points
    // out a new role.
    case ControlRole::Caption:
    case ControlRole::AutoUpdating:
        break;
    }
}

bool FormBehaviour::KeyDown(const KeyStroke& key)
{
    filetimes::TraceMoment("key down");
    if (m_boxesOpen > 0 || m_passRunning)
        return false;
    if (key.key == Key::Z && key.ctrl && !key.alt) {
        // A command, not typed text: no field sees it (it would undo its own typing).
        if (!key.shift && !key.repeat)
            UndoLastStart();
        return true;
    }
    if (key.key == Key::Enter && !key.ctrl && !key.alt)
        return pressFocusedButton();
    return false;
}

bool FormBehaviour::pressFocusedButton()
{
    const ControlDesign* focus = FindControl(m_view.focusedControl());
    if (!focus || focus->kind != ControlKind::Button)
        return false;
    // A disabled button is not clicked, yet Enter still counts as used up.
    if (m_view.isControlEnabled(focus->name))
        m_view.clickControl(focus->name);
    return true;
}

bool FormBehaviour::CharacterTyped(char32_t character, bool alt)
{
    filetimes::TraceMoment("character typed");
    if (m_boxesOpen > 0 || m_passRunning)
        return false;
    if (alt) {
        if (character <= U' ')
            return false;
        // A disabled control's key also ends here: it beeps, and the character is used up all the
        // same.
        if (!takeAccessKey(character))
            m_view.beep();
        return true;
    }
    // The plain letter is an access key where the focus is on a control that takes no text.
    const ControlDesign* focus = FindControl(m_view.focusedControl());
    const bool takesNoText =
        focus && (focus->kind == ControlKind::CheckBox || focus->kind == ControlKind::Button);
    // A letter that no control takes falls through to FormKeyPress without a beep. In a field, the
    // list or the drop-down no plain letter is tried as an access key, so typing there cannot set
    // off a control.
    if (takesNoText && character > U' ' && takeAccessKey(character))
        return true;
    FormKeyPress(character);
    return false;
}

// Goes through the design in order, and the first control that can answer the key decides. A match
// that is disabled ends the search with false, so a later control with the same key is not tried.
// A label hands the focus on; a check box is focused and clicked; a button is clicked without a
// focus call here.
bool FormBehaviour::takeAccessKey(char32_t character)
{
    const char32_t key = LoweredKey(character);
    for (const ControlDesign& control : FormDesign()) {
        if (control.accessKey != key)
            continue;
        if (control.kind == ControlKind::Label) {
            // A label without a control to focus (auto-updating's) takes no key.
            if (control.focusControl.empty())
                continue;
            m_view.focusControl(control.focusControl);
            return true;
        }
        if (!m_view.isControlEnabled(control.name))
            return false;
        if (control.kind == ControlKind::CheckBox)
            m_view.focusControl(control.name);
        m_view.clickControl(control.name);
        return true;
    }
    return false;
}

} // namespace kairon::behaviour
