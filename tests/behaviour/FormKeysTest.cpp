/*
 * Runs tables of keystrokes, typed characters and control events through one FormBehaviour and
 * compares what they leave behind in a FakeView. The fixture joins the two in both directions, so
 * a press that the behaviour asks for is recorded by the view and can lead back to a reaction.
 * KeyDown and CharacterTyped are also judged by their return value, ControlEvent by its traces
 * alone. GoogleTest builds a new fixture for each test but not for each table row, so every loop
 * resets the state its checks read before it acts.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "behaviour/FormBehaviour.h"
#include "support/Dates.h"
#include "support/FakeEnvironment.h"
#include "support/FakeWindow.h"

// The window's keys and the dispatch from a control to its reaction, as both windows hand
// them in: what each key does, for every place the focus can be in.
namespace kairon::behaviour {
namespace {

using support::FakeEnvironment;
using support::FakeView;
using support::Texts;

// One file, last written on 3 May 2019 at 10:15:42, and a window with the focus nowhere.
class FormKeysTest : public ::testing::Test {
  protected:
    // MadeUp runs while the arguments for behaviour are evaluated, so the environment already has
    // its date and year when FormBehaviour first receives it.
    FormKeysTest() : behaviour(view, rows, support::SlashFormat(), MadeUp(environment))
    {
        view.form = &behaviour;
        // The new date starts equal to the present one, so a later difference can only come from a
        // recomputation.
        rows.assign({{"A", "2019/05/03 10:15:42", "2019/05/03 10:15:42"}});
    }

    // Hands back its own argument so that it can stand inside the initialiser list. It is static
    // because it runs before the fixture is complete and needs nothing else from it.
    static FakeEnvironment& MadeUp(FakeEnvironment& environment)
    {
        // The name is ignored: row "A" gets its date without any file on disk.
        environment.baseDate = [](const std::string&) {
            return EncodeDateTime(support::Fields(2019, 5, 3, 10, 15, 42));
        };
        // Differs from the file's 2019, so a Years field that reads 2019 after a click in the list
        // was filled from the file and not from this year.
        environment.year = 2024;
        environment.state = "";
        return environment;
    }

    FakeView view;
    PreviewRows rows;
    FakeEnvironment environment;
    // Must stay the last member: members are built in the order of declaration, and this one is
    // given the view, the rows and the environment above it. It is also destroyed before them.
    FormBehaviour behaviour;
};

TEST_F(FormKeysTest, KeysGoingDown)
{
    const KeyStroke ctrlZ{Key::Z, true};
    const struct {
        const char* name;
        const char* focus;
        bool startEnabled;
        // After the key come Ctrl, Alt, Shift and held down, in that order, with the ones left out
        // being false. {Key::Z, true, false, false, true} is therefore a repeating Ctrl+Z.
        KeyStroke key;
        // The value KeyDown returns; false leaves the key to the focused control. Used up does not
        // mean that something happened: Enter on a disabled Start gives true with no click, and a
        // held Ctrl+Z gives true without even a beep.
        bool usedUp;
        Texts clicks;
        int beeps; // Ctrl+Z beeps when no Start is left to take back
    } kCases[] = {
        // clang-format off
        {"Ctrl+Z in a field takes back", "DaysStartSpinEdit", true, ctrlZ, true, {}, 1},
        {"Ctrl+Z on a button takes back", "Close", true, ctrlZ, true, {}, 1},
        {"a held Ctrl+Z takes back once", "DaysStartSpinEdit", true, {Key::Z, true, false, false, true}, true, {}, 0},
        {"Ctrl+Shift+Z is no take-back and reaches no field", "DaysStartSpinEdit", true, {Key::Z, true, false, true}, true, {}, 0},
        {"Ctrl+Alt+Z (AltGr) is the control's", "DaysStartSpinEdit", true, {Key::Z, true, true}, false, {}, 0},
        {"plain Z is the control's", "DaysStartSpinEdit", true, {Key::Z}, false, {}, 0},
        {"Enter on Close presses it", "Close", true, {Key::Enter}, true, {"Close"}, 0},
        {"Shift+Enter on Close presses it", "Close", true, {Key::Enter, false, false, true}, true, {"Close"}, 0},
        {"Ctrl+Enter on Close does nothing", "Close", true, {Key::Enter, true}, false, {}, 0},
        {"Alt+Enter on Close does nothing", "Close", true, {Key::Enter, false, true}, false, {}, 0},
        {"Enter on a disabled Start", "StartButton", false, {Key::Enter}, true, {}, 0},
        {"Enter on a check box is the box's", "DaysCheckBox", true, {Key::Enter}, false, {}, 0},
        {"Enter in a field is the field's", "DaysStartSpinEdit", true, {Key::Enter}, false, {}, 0},
        {"Up in the list is the list's", "PreviewListView", true, {Key::Up, true}, false, {}, 0},
        // clang-format on
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        view.focus = c.focus;
        view.startEnabled = c.startEnabled;
        // Clicks and beeps add up in the view, so without clearing them a case would also see
        // those of the cases before it.
        view.clicks.clear();
        view.beeps = 0;
        view.endAsked = false;
        EXPECT_EQ(behaviour.KeyDown(c.key), c.usedUp);
        EXPECT_EQ(view.clicks, c.clicks);
        EXPECT_EQ(view.beeps, c.beeps);
        // The click on Close has to reach its reaction as well as be recorded: the end is asked
        // for in exactly the cases that expect that click.
        EXPECT_EQ(view.endAsked, c.clicks == Texts{"Close"});
    }
}

TEST_F(FormKeysTest, TypedCharactersAndAccessKeys)
{
    const struct {
        const char* name;
        const char* focus;
        // Matters to the letter a: with Start disabled, Alt+A is used up with a beep, while a
        // plain a on a check box is passed on silently as typed text.
        bool startEnabled;
        char32_t character;
        bool alt;
        // Independent of whether a command ran: a plain u switches auto-updating and still returns
        // false, so the character goes on to the control.
        bool usedUp;
        Texts clicks;
        const char* focusAfter; // "2 start": the Start field of Days
        int beeps;
        bool autoUpdate;
    } kCases[] = {
        // clang-format off
        {"Alt+Y checks Years and focuses its Start field", "PreviewListView", true, U'y', true, true, {"YearsCheckBox"}, "0 start", 0, true},
        {"Alt+Shift+Y is Alt+Y", "PreviewListView", true, U'Y', true, true, {"YearsCheckBox"}, "0 start", 0, true},
        {"Alt+O checks Months from a field", "DaysStartSpinEdit", true, U'o', true, true, {"MonthsCheckBox"}, "1 start", 0, true},
        {"Alt+W focuses the list", "DaysCheckBox", true, U'w', true, true, {}, "PreviewListView", 0, true},
        {"Alt+E presses Close", "DaysStartSpinEdit", true, U'e', true, true, {"Close"}, "DaysStartSpinEdit", 0, true},
        {"Alt+A with Start disabled beeps", "DaysCheckBox", false, U'a', true, true, {}, "DaysCheckBox", 1, true},
        {"Alt+U: the label has no focus control, a beep", "DaysStartSpinEdit", true, U'u', true, true, {}, "DaysStartSpinEdit", 1, true},
        {"Alt+R names no control: a beep and no spread", "DaysStartSpinEdit", true, U'r', true, true, {}, "DaysStartSpinEdit", 1, true},
        {"Alt+Q names no control: a beep", "PreviewListView", true, U'q', true, true, {}, "PreviewListView", 1, true},
        {"Alt+5 names no control: a beep", "Close", true, U'5', true, true, {}, "Close", 1, true},
        {"Alt+Space is the system's", "DaysCheckBox", true, U' ', true, false, {}, "DaysCheckBox", 0, true},
        {"e on a check box presses Close", "DaysCheckBox", true, U'e', false, true, {"Close"}, "DaysCheckBox", 0, true},
        {"d on a button checks Days", "Close", true, U'd', false, true, {"DaysCheckBox"}, "2 start", 0, true},
        {"w on a check box focuses the list", "DaysCheckBox", true, U'w', false, true, {}, "PreviewListView", 0, true},
        {"a on a check box with Start disabled is typed", "DaysCheckBox", false, U'a', false, false, {}, "DaysCheckBox", 0, true},
        {"e in a field is typed", "DaysStartSpinEdit", true, U'e', false, false, {}, "DaysStartSpinEdit", 0, true},
        {"e in the list is typed", "PreviewListView", true, U'e', false, false, {}, "PreviewListView", 0, true},
        {"q on a check box is typed", "DaysCheckBox", true, U'q', false, false, {}, "DaysCheckBox", 0, true},
        {"space on a check box is the box's", "DaysCheckBox", true, U' ', false, false, {}, "DaysCheckBox", 0, true},
        {"u on a check box switches auto-updating", "DaysCheckBox", true, U'u', false, false, {}, "DaysCheckBox", 0, false},
        {"u in a field switches auto-updating", "DaysStartSpinEdit", true, U'u', false, false, {}, "DaysStartSpinEdit", 0, false},
        {"U is no command", "DaysStartSpinEdit", true, U'U', false, false, {}, "DaysStartSpinEdit", 0, true},
        // clang-format on
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // The first two cases both click YearsCheckBox and both expect it checked afterwards, so
        // each has to begin with the box clear.
        view.checked = {};
        view.focus = c.focus;
        view.startEnabled = c.startEnabled;
        view.clicks.clear();
        view.beeps = 0;
        view.endAsked = false;
        // Auto-updating is kept in the behaviour, not in the view, and is put back on by the same
        // u that switches it. After "u on a check box" it is off; without this step the next u
        // would turn it on, where that case expects off.
        if (!behaviour.autoUpdate())
            behaviour.FormKeyPress(U'u');
        EXPECT_EQ(behaviour.CharacterTyped(c.character, c.alt), c.usedUp);
        EXPECT_EQ(view.clicks, c.clicks);
        EXPECT_EQ(view.focus, c.focusAfter);
        EXPECT_EQ(view.beeps, c.beeps);
        EXPECT_EQ(behaviour.autoUpdate(), c.autoUpdate);
        // The emptiness test comes first because clicks[0] does not exist in the cases that press
        // nothing. For Alt+O the name MonthsCheckBox leads through FindControl to component 1,
        // whose box must now be checked.
        if (!c.clicks.empty() && c.clicks[0].ends_with("CheckBox")) {
            EXPECT_TRUE(view.checked[static_cast<size_t>(FindControl(c.clicks[0])->component)]);
        }
    }
}

TEST_F(FormKeysTest, EachControlRunsItsOwnReaction)
{
    const struct {
        const char* name;
        const char* control;
        // Looks for a trace that the reaction leaves. Each of these conditions is false in the
        // state set up by the loop, so it can only become true through ControlEvent.
        std::function<bool(const FakeView&, const PreviewRows&)> ran;
    } kCases[] = {
        // clang-format off
        {"a component box focuses its Start field", "DaysCheckBox",
         [](const FakeView& v, const PreviewRows&) { return v.focus == "2 start"; }},
        {"an Increment field checks its box", "HoursIncSpinEdit",
         [](const FakeView& v, const PreviewRows&) { return v.checked[3]; }},
        {"a Start field recomputes its checked component", "DaysStartSpinEdit",
         [](const FakeView&, const PreviewRows& r) { return r[0].newDate == "2019/05/09 10:15:42"; }},
        {"a time-kind box enables Start by the boxes", "cbLastAccess",
         [](const FakeView& v, const PreviewRows&) { return !v.startEnabled; }},
        {"Close ends the program", "Close",
         [](const FakeView& v, const PreviewRows&) { return v.endAsked; }},
        {"a click in the list loads the Start values", "PreviewListView",
         [](const FakeView& v, const PreviewRows&) {
             // The focus reads "list" here but "PreviewListView" after an access key, so the two
             // words cannot be exchanged in the expectations. The year must change from the "2003"
             // set by the loop to the file's 2019.
             return v.focus == "list" && v.texts[0][0] == "2019";
         }},
        // clang-format on
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        view.checked = {};
        // The first index is the component, from Years as 0 and Months as 1 to Days as 2 and Hours
        // as 3; the second is the field, with 0 for Start.
        view.texts[0][0] = "2003";
        view.texts[2][0] = "1";
        view.focus = "none";
        view.timeKinds = {false, false, false};
        view.startEnabled = true;
        view.endAsked = false;
        // The event comes after the change: Days is checked, its Start reads 9.
        if (std::string(c.control).starts_with("Days")) {
            view.checked[2] = true;
            // Day 3 becomes day 9 while month, year and time stay, which gives the expected
            // 2019/05/09 10:15:42.
            view.texts[2][0] = "9";
        }
        // The recomputing case changes the new date in this row, so the row is renewed for every
        // case.
        rows.assign({{"A", "2019/05/03 10:15:42", "2019/05/03 10:15:42"}});
        behaviour.ControlEvent(c.control);
        EXPECT_TRUE(c.ran(view, rows));
    }
    // A caption runs nothing.
    view.focus = "none";
    view.endAsked = false;
    // The focus and the request to end stand in for all reactions here. The focus had to be reset
    // first, because the last case of the table leaves it on the list.
    behaviour.ControlEvent("StartfromLabel");
    EXPECT_EQ(view.focus, "none");
    EXPECT_FALSE(view.endAsked);
}

} // namespace
} // namespace kairon::behaviour
