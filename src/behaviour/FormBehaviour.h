#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "behaviour/Environment.h"
#include "behaviour/FormDesign.h"
#include "behaviour/FormView.h"
#include "behaviour/FailureBoxes.h"
#include "behaviour/GuardedView.h"
#include "behaviour/PassProgress.h"
#include "behaviour/Keys.h"
#include "core/FormatSettings.h"
#include "core/PreviewRows.h"
#include "core/Random.h"
#include "core/Recoding.h"

// The window's behaviour without a toolkit: every reaction of the main window under its
// own name. A window creates its controls and hands their events in here.
namespace kairon::behaviour {

// The error box's text: a full stop appended unless the message is empty or already
// ends in a character up to the full stop.
std::string ErrorBoxText(const std::string& message);

// What Start says, once, of the files it left as they were because their source gave them no
// base date: each reason (a row's text, "no date taken") with its count of files.
std::string LeftWithoutDateText(const std::vector<std::pair<std::string, int>>& reasons);

class FormBehaviour : private ComponentSettings {
  public:
    // The dates are shown in the program's form of the environment's regional settings.
    FormBehaviour(FormView& view, PreviewRows& rows, Environment& environment);
    FormBehaviour(FormView& view, PreviewRows& rows, FormatSettings format,
                  Environment& environment);
    // Its readers of base dates hold it: it stays where it was made.
    FormBehaviour(const FormBehaviour&) = delete;
    FormBehaviour& operator=(const FormBehaviour&) = delete;

    bool autoUpdate() const { return m_autoUpdate; }
    const FormatSettings& format() const { return m_format; }

    // Checks the command line (argument 1 first); false when the program has to end.
    bool CheckCommandLine(const std::vector<std::string>& arguments);
    // Builds the FileList from the list file, fills the rows and seeds the random spread.
    // showWindow puts the window on the screen: it is called when the reading of the files
    // grows long, just before its progress shows, and not at all when the reading is short
    // (the window is then first seen filled) or never begins (the list file's box).
    void FormShow(const std::vector<std::string>& arguments, const std::string& programPath,
                  const std::function<void()>& showWindow = {});
    // The tip of the creation-time check box; empty when it needs none.
    std::string creationTimeTip() const;

    // The reactions. Each runs only while no message box of the behaviour is open, and an
    // error escaping it is shown once, in the default error box, by the outermost reaction
    // (one set off by another, through a call into the window, ends that one too).
    void ComponentCheckBoxClick(Component component);
    void StartSpinEditChange(Component component);
    void IncSpinEditChange(Component component);
    void cbLastWriteClick();
    // A new item in the drop-down of base-date sources, a change of the shift's text: the
    // New dates follow.
    void DatesFromChange();
    void ShiftByChange();
    // Applies the New dates and keeps the journal of this Start for UndoLastStart.
    void StartButtonClick();
    // Ctrl+Z: takes back the last Start of this window not yet taken back and reads the Old
    // dates again; false when none is left (the window beeps then).
    bool UndoLastStart();
    void CloseClick();
    void PreviewListViewClick();
    // The list's key-down, before the list's own handling of the key (only Up and Down
    // are told apart).
    void PreviewListViewKeyDown(Key key, bool ctrl);
    void FormKeyPress(char32_t key);

    // The user's act on the control of that name in the design (a check box's change of
    // state, a button's press, a click in the list, a field's change of text): runs the
    // control's reaction above; nothing for a control without one.
    void ControlEvent(std::string_view name);

    // A key going down in the window, before the focused control sees it; true when it is
    // used up and the control must not see it. Ctrl+Z takes back a Start (a held key only
    // once); Ctrl+Shift+Z does nothing, since the window has no redo; Enter, with Shift or
    // without, presses a focused button.
    bool KeyDown(const KeyStroke& key);
    // A typed character, before the focused control sees it; true when it is used up. With
    // Alt it is an access key (a character above the space; Alt+Space is the system's): the
    // control whose caption marks it acts, or the window beeps. Without Alt it is an access
    // key while a check box or a button has the focus, and otherwise reaches FormKeyPress.
    bool CharacterTyped(char32_t character, bool alt);

  private:
    void react(const std::function<void()>& reaction);
    ComponentSetting setting(Component component) const override;
    bool anyComponentChecked() const;
    void RecomputePreview();
    void RandomizePreview();
    void LoadStartValues();
    void MoveRowUp();
    void MoveRowDown();
    void toggleAutoUpdate();
    bool pressFocusedButton();
    bool takeAccessKey(char32_t character);
    // A message box, during which reactions are dropped.
    void showBox(const std::string& text);
    void showErrorBox(const std::string& text);
    // The boxes of one pass's per-file failures, of which the user may stop the rest.
    FailureBoxes failureBoxes();
    void keepJournal(const std::string& journal);
    void takeBack(const std::string& journal);
    RecodingInputs recodingInputs(const ComponentSettings& settings) const;
    void fillPreviewRows(const std::vector<std::string>& entries, int32_t preselectIndex,
                         const std::function<void()>& showWindow);
    // Runs a pass of the file layer, its progress shown in the window once it is long (after
    // beforeShown, when given); no reaction runs until it is over.
    void runPass(const std::function<void(const filetimes::ReportProgress&)>& pass,
                 const std::function<void()>& beforeShown = {});
    DateTimeValue shifted(DateTimeValue base) const;
    // The rows whose New date says their source gave no date, counted by source (the
    // files Start leaves), and the box that tells how many and why.
    using LeftRows = std::array<int, filetimes::kBaseDateSources.size()>;
    LeftRows leftWithoutDate() const;
    void showLeftWithoutDate(const LeftRows& left);

    GuardedView m_view;
    PreviewRows& m_rows;
    Environment& m_environment;
    FormatSettings m_format;
    // Where every pass's base dates come from.
    filetimes::BaseDateFrom m_baseDateFrom = filetimes::BaseDateFrom::LastWrite;
    // The shift every base date is moved by, in milliseconds.
    int64_t m_shift = 0;
    BaseDateReader m_readBaseDate;
    BaseDateBatchReader m_readBaseDatesAhead;
    RandomGenerator m_random;
    bool m_autoUpdate = true;
    int m_reactionDepth = 0;
    int m_boxesOpen = 0;
    bool m_passRunning = false;
    // The journals of the Starts made in this window and not yet taken back, oldest first.
    std::vector<std::string> m_journals;
    // The current folder as the program started, which the FileList's names are relative to.
    std::string m_currentFolder;
};

} // namespace kairon::behaviour
