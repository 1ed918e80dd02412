#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "behaviour/Environment.h"
#include "behaviour/FormBehaviour.h"
#include "behaviour/FormDesign.h"
#include "behaviour/ProgramWindow.h"
#include "core/PreviewRows.h"
#include "win32/AccessibleNames.h"
#include "win32/PreviewList.h"
#include "win32/Scoped.h"
#include "win32/SpinEdit.h"
#include "win32/TaskbarProgress.h"
#include "win32/Windows.h"

// The native Windows window Form1: it creates the controls of the form's design, places them
// for the monitor's DPI and hands their events to the window's behaviour, which decides. The
// program's start (behaviour/Startup) sizes, fills and shows it.
namespace kairon::win32 {

class TForm1 : public behaviour::ProgramWindow {
  public:
    // showCommand: how the first show shows the window (wWinMain's).
    explicit TForm1(behaviour::Environment& environment, int showCommand = SW_SHOW);
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    HWND hwnd() const { return m_hwnd; }
    // A control by its name (YearsCheckBox, PreviewListView, ...); null for another name.
    HWND control(std::string_view name) const;
    PreviewRows& rows() { return m_rows; }
    int dpi() const { return m_dpi; }

    // behaviour::ProgramWindow
    behaviour::FormBehaviour& behaviour() override { return m_behaviour; }
    behaviour::Size desktopSize() const override;
    behaviour::Rect workArea() const override;
    behaviour::Size windowSize() const override;
    behaviour::Size minimumWindowSize() const override;
    void resizeWindow(behaviour::Size size) override;
    std::optional<behaviour::OtherWindow> otherWindow() const override;
    void showAt(behaviour::Point topLeft) override;
    // True once the window has asked the program to end (or was closed).
    bool ended() const override { return m_ended; }
    void runMessageLoop() override;

    // Whether closing the window ends the message loop (the program's one window does).
    void setQuitOnClose(bool quit) { m_quitOnClose = quit; }

    // The window's part of the message loop, before a message is dispatched: Tab, and the
    // keys and typed characters handed to the behaviour before the focused control sees
    // them. True when the message was used up.
    bool preTranslateMessage(MSG& message);

    // behaviour::FormView
    bool isChecked(Component component) const override;
    void setChecked(Component component, bool checked) override;
    std::string fieldText(Component component, behaviour::Field field) const override;
    void setFieldText(Component component, behaviour::Field field,
                      const std::string& text) override;
    void setTabStop(Component component, behaviour::Field field, bool tabStop) override;
    void focusField(Component component, behaviour::Field field) override;
    bool isTimeKindChecked(behaviour::TimeKind kind) const override;
    int selectedSource() const override;
    std::string shiftText() const override;
    void setStartEnabled(bool enabled) override;
    int selectedRow() const override;
    void selectRow(int row) override;
    void focusPreviewList() override;
    void setAutoUpdatingCaption(const std::string& caption) override;
    void showMessage(const std::string& text) override;
    bool showFailure(const std::string& text) override;
    void showErrorBox(const std::string& text) override;
    void showProgress(const std::string& text, size_t done, size_t total) override;
    void endProgress() override;
    void beep() override;
    void endProgram() override;
    std::string focusedControl() const override;
    bool isControlEnabled(const std::string& name) const override;
    void focusControl(const std::string& name) override;
    void clickControl(const std::string& name) override;

  private:
    struct Control;
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void onCreate();
    void onSize();
    void onCommand(int id, int code);
    LRESULT onNotify(const NMHDR& header);
    void onDpiChanged(int dpi, const RECT& suggested);
    void onMinMaxInfo(MINMAXINFO& info) const;
    void repaintWhileBusy();

    void createControls();
    HWND createControl(Control& control, int id);
    void nameForScreenReaders();
    void applyFont();
    HFONT captionFont(int pixels) const;
    const Control* findControl(std::string_view name) const;
    SIZE designOuterSize() const;
    int scaled(int designPixels) const;
    void clickCheckBox(HWND box);
    SpinEdit& spin(Component component, behaviour::Field field) const;
    HWND checkBox(Component component) const;
    HWND createDropDown(const behaviour::ControlDesign& design, HMENU menu);
    // True when a character typed into the shift's field is one it refuses (it beeps).
    bool refusedByShift(const MSG& message);

    PreviewRows m_rows;
    behaviour::FormBehaviour m_behaviour;
    HWND m_hwnd = nullptr;
    ScopedFont m_font;
    int m_dpi = 96;
    std::vector<Control> m_controls;
    std::array<std::unique_ptr<SpinEdit>, 12> m_spins;
    std::array<HWND, 6> m_componentBoxes{};
    std::array<HWND, filetimes::kTimeKinds.size()> m_timeKindBoxes{}; // by kind
    std::unique_ptr<PreviewList> m_list;
    std::unique_ptr<AccessibleNames> m_accessibleNames;
    HWND m_lastFocus = nullptr;
    bool m_ended = false;
    bool m_quitOnClose = false;
    bool m_created = false;
    bool m_busy = false; // a pass shows its progress: the window is only repainted
    TaskbarProgress m_taskbar;
    int m_showCommand;
};

// Runs the message loop of the program's one window until it ends.
void RunMessageLoop(TForm1& form);

// Handles every message waiting for this thread, as the loop does; for tests.
void ProcessPendingMessages(TForm1& form);

} // namespace kairon::win32
