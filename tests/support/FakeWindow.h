#pragma once

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "behaviour/FormBehaviour.h"
#include "behaviour/ProgramWindow.h"

// A window for the behaviour's tests, without any toolkit.
namespace kairon::support {

using namespace kairon::behaviour;

using Texts = std::vector<std::string>;

// Controls as plain state; setting a check box or a text to another value hands the
// change back to the behaviour, as a window's controls do.
class FakeView : public ProgramWindow {
  public:
    FormBehaviour* form = nullptr;
    std::array<bool, 6> checked{};
    std::array<std::array<std::string, 2>, 6> texts{};
    std::array<std::array<bool, 2>, 6> tabStops{};
    filetimes::TimeKinds timeKinds; // the window's first choice
    bool startEnabled = true;
    int selected = 0;
    std::string focus = "none";
    std::string caption = kAutoUpdatingOn;
    Texts messages, errors, changes;
    bool endAsked = false;
    int beeps = 0;
    // Reads of the component controls (a message round trip each in the Win32 window).
    mutable int controlReads = 0;
    // Runs while the next message box is shown, as events that reach the window behind it.
    std::function<void()> whileShown;

    FakeView()
    {
        for (const Component c : kComponents) {
            texts[Index(c)][0] = std::to_string(RangeOf(c).startValue);
            texts[Index(c)][1] = "1";
        }
    }
    static size_t Index(Component c) { return static_cast<size_t>(c); }

    bool isChecked(Component c) const override
    {
        ++controlReads;
        return checked[Index(c)];
    }
    void setChecked(Component c, bool value) override
    {
        if (std::exchange(checked[Index(c)], value) != value)
            form->ComponentCheckBoxClick(c);
    }
    std::string fieldText(Component c, Field f) const override
    {
        ++controlReads;
        return texts[Index(c)][static_cast<size_t>(f)];
    }
    void setFieldText(Component c, Field f, const std::string& text) override
    {
        if (std::exchange(texts[Index(c)][static_cast<size_t>(f)], text) == text)
            return;
        changes.push_back(text);
        if (f == Field::Start)
            form->StartSpinEditChange(c);
        else
            form->IncSpinEditChange(c);
    }
    void setTabStop(Component c, Field f, bool value) override
    {
        tabStops[Index(c)][static_cast<size_t>(f)] = value;
    }
    void focusField(Component c, Field f) override
    {
        focus = std::to_string(Index(c)) + (f == Field::Start ? " start" : " increment");
    }
    bool isTimeKindChecked(TimeKind k) const override { return timeKinds[k]; }
    // The drop-down of sources and the shift's field; choosing and typing hand the change
    // to the behaviour.
    int sourceItem = 0;
    std::string shift;
    int selectedSource() const override { return sourceItem; }
    std::string shiftText() const override { return shift; }
    void chooseSource(filetimes::BaseDateFrom from)
    {
        sourceItem = static_cast<int>(from);
        form->ControlEvent(ControlNameOf(ControlRole::BaseDateSource));
    }
    void typeShift(const std::string& text)
    {
        shift = text;
        form->ControlEvent(ControlNameOf(ControlRole::ShiftField));
    }
    void setStartEnabled(bool enabled) override { startEnabled = enabled; }
    int selectedRow() const override { return selected; }
    void selectRow(int row) override { selected = row; }
    void focusPreviewList() override { focus = "list"; }
    void setAutoUpdatingCaption(const std::string& text) override { caption = text; }
    void showMessage(const std::string& text) override
    {
        messages.push_back(text);
        steps.push_back("box");
        if (const auto run = std::exchange(whileShown, nullptr))
            run();
    }
    // Later failures of a pass, in boxes that offer to show no more of them; the user
    // chooses that in each when stopFailureBoxes is set.
    Texts offeredToStop;
    bool stopFailureBoxes = false;
    bool showFailure(const std::string& text) override
    {
        showMessage(text);
        offeredToStop.push_back(text);
        return stopFailureBoxes;
    }
    void showErrorBox(const std::string& text) override
    {
        errors.push_back(text);
        steps.push_back("box");
        if (const auto run = std::exchange(whileShown, nullptr))
            run();
    }
    void endProgram() override { endAsked = true; }
    // Each progress shown, and how often it was ended; whileProgress runs at each showing, as
    // the user's acts that reach the window while it repaints.
    Texts progress;
    int progressEnded = 0;
    std::function<void()> whileProgress;
    void showProgress(const std::string& text, size_t, size_t) override
    {
        progress.push_back(text);
        steps.push_back("progress");
        if (whileProgress)
            whileProgress();
    }
    void endProgress() override { ++progressEnded; }
    void beep() override { ++beeps; }

    // Controls by name: the focus is any text (a control's name once the behaviour gave it),
    // Start is enabled by startEnabled, and every click is written down in `clicks`.
    Texts clicks;
    std::string focusedControl() const override { return focus; }
    bool isControlEnabled(const std::string& name) const override
    {
        return name != "StartButton" || startEnabled;
    }
    void focusControl(const std::string& name) override { focus = name; }
    void clickControl(const std::string& name) override
    {
        clicks.push_back(name);
        const ControlDesign& control = *FindControl(name);
        if (control.role == ControlRole::ComponentBox) {
            setChecked(control.component, !checked[Index(control.component)]);
            return;
        }
        if (control.role == ControlRole::TimeKindBox)
            timeKinds[control.timeKind] ^= true;
        form->ControlEvent(name);
    }

    // The window's part of the program's start, each step written down in `steps` (with each
    // box and each progress shown).
    Size desktop{1000, 1000};
    Rect work{0, 0, 1000, 900};
    Size size{0, 0};
    Point shownAt{-1, -1};
    Texts steps;
    FormBehaviour& behaviour() override { return *form; }
    Size desktopSize() const override { return desktop; }
    Rect workArea() const override { return work; }
    Size windowSize() const override { return size; }
    Size minimumWindowSize() const override { return kDesignClientSize; }
    void resizeWindow(Size to) override
    {
        size = to;
        steps.push_back("resize");
    }
    void showAt(Point topLeft) override
    {
        shownAt = topLeft;
        steps.push_back("show");
    }
    bool ended() const override { return endAsked; }
    void runMessageLoop() override { steps.push_back("loop"); }
};

} // namespace kairon::support
