#include "win32/setdate.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <oleacc.h>

#include "behaviour/Startup.h"
#include "behaviour/SystemEnvironment.h"
#include "filetimes/FileTimes.h"
#include "filetimes/Journal.h"
#include "win32/MessageBoxes.h"
#include "win32/Win32Files.h"

// The Windows window driven in-process: real keys through the system's input queue into
// the window's message loop, real files in a fresh folder, message boxes recorded.
namespace kairon::win32 {
namespace {

using win32test::MakeFile;
using win32test::TimesOf;
using win32test::Utc;
using win32test::Utf8;
using win32test::Wide;
using Texts = std::vector<std::string>;

// The key releases sent to the test's thread and those its message loops have read (the
// window's, or a box's own): a key has done its work once its release is read and the
// messages it left are handled, which Pump waits for.
int g_releasesSent = 0;
int g_releasesRead = 0;

LRESULT CALLBACK CountReleasesRead(int code, WPARAM removal, LPARAM message)
{
    const auto* read = reinterpret_cast<const MSG*>(message);
    if (code == HC_ACTION && removal == PM_REMOVE &&
        (read->message == WM_KEYUP || read->message == WM_SYSKEYUP))
        ++g_releasesRead;
    return CallNextHookEx(nullptr, code, removal, message);
}

const win32test::Times kMay{Utc(2003, 5, 20, 6, 0, 0), Utc(2003, 5, 20, 6, 0, 0),
                            Utc(2003, 5, 20, 6, 0, 0)};
const win32test::Times kApril{Utc(2003, 4, 10, 6, 0, 0), Utc(2003, 4, 10, 6, 0, 0),
                              Utc(2003, 4, 10, 6, 0, 0)};

class FormWin32Test : public win32test::Win32FolderTest {
  protected:
    void SetUp() override
    {
        Win32FolderTest::SetUp();
        const INITCOMMONCONTROLSEX controls{
            sizeof controls, ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES | ICC_UPDOWN_CLASS};
        InitCommonControlsEx(&controls);
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        m_formerBoxes = SetMessageBoxHandler([this](const MessageBoxRequest& box) {
            EXPECT_EQ(box.caption, "Kairon Addon 1.1.2");
            (box.icon == MessageIcon::Error ? errors : messages).push_back(box.text);
        });
        SpinEdit::RefusedHandler() = [this] { ++beeps; };
        g_releasesSent = g_releasesRead = 0;
        m_hook = SetWindowsHookExW(WH_GETMESSAGE, CountReleasesRead, nullptr,
                                   GetCurrentThreadId());
        ASSERT_NE(m_hook, nullptr);
    }
    // count files IMG_1000.jpg, IMG_1001.jpg ..., each last written in May: their names.
    std::vector<std::wstring> MakePhotos(int count)
    {
        std::vector<std::wstring> names;
        for (int i = 0; i < count; ++i) {
            names.push_back(L"IMG_" + std::to_wstring(1000 + i) + L".jpg");
            MakeFile(Path(names.back()), kMay);
        }
        return names;
    }
    void TearDown() override
    {
        form.reset();
        if (m_hook)
            UnhookWindowsHookEx(m_hook);
        SetMessageBoxHandler(m_formerBoxes);
        SpinEdit::RefusedHandler() = nullptr;
        CoUninitialize();
        Win32FolderTest::TearDown();
    }

    // A list file (UTF-8 with a byte-order mark) of the named files in the test's folder.
    std::string ListOf(const std::vector<std::wstring>& names)
    {
        std::string bytes = "\xEF\xBB\xBF";
        for (const auto& name : names)
            bytes += win32test::Utf8(Path(name)) + "\r\n";
        return WriteList(bytes);
    }
    std::string WriteList(const std::string& bytes)
    {
        const HANDLE file = CreateFileW(Path(L"list.tmp").c_str(), GENERIC_WRITE, 0, nullptr,
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(file);
        return win32test::Utf8(Path(L"list.tmp"));
    }

    // Starts the window as the program does and gives it the keyboard: wine needs a display
    // for that, which the test's command gives it (xvfb-run); a test of keys fails without.
    void Start(std::vector<std::string> arguments)
    {
        form = std::make_unique<TForm1>(environment);
        if (!behaviour::OpenWindow(*form, {filetimes::ProgramPath(), std::move(arguments)}))
            return;
        SetForegroundWindow(form->hwnd());
        PumpUntil([this] { return HasKeyboard(); });
    }

    // Handles the window's messages until `done` holds, for at most 20 s; whether it held.
    bool PumpUntil(const std::function<bool()>& done)
    {
        const ULONGLONG deadline = GetTickCount64() + 20000;
        ProcessPendingMessages(*form);
        while (!done() && GetTickCount64() < deadline) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            ProcessPendingMessages(*form);
        }
        return done();
    }

    // Handles the window's messages until every key sent has been read, and what they left;
    // once the window has ended, the releases of the key that ended it go to no window.
    void Pump()
    {
        EXPECT_TRUE(PumpUntil([this] { return g_releasesRead >= g_releasesSent || form->ended(); }))
            << "the window read " << g_releasesRead << " of " << g_releasesSent
            << " key releases";
        ProcessPendingMessages(*form);
    }

    // Presses and releases a key, with modifiers held around it, through SendInput.
    void Press(WORD key, std::vector<WORD> modifiers = {})
    {
        SendKey(key, std::move(modifiers));
        Pump();
    }
    // The same, without waiting for the window to read it.
    static void SendKey(WORD key, std::vector<WORD> modifiers = {})
    {
        std::vector<INPUT> inputs;
        const auto add = [&inputs](WORD vk, bool up) {
            INPUT input{};
            input.type = INPUT_KEYBOARD;
            input.ki.wVk = vk;
            input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
            input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
            inputs.push_back(input);
        };
        for (WORD m : modifiers)
            add(m, false);
        add(key, false);
        add(key, true);
        for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m)
            add(*m, true);
        g_releasesSent += static_cast<int>(inputs.size() / 2);
        SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    }
    void Type(const std::string& text)
    {
        for (char c : text) {
            const SHORT scan = VkKeyScanW(static_cast<wchar_t>(c));
            std::vector<WORD> modifiers;
            if (scan & 0x100)
                modifiers.push_back(VK_SHIFT);
            Press(LOBYTE(scan), modifiers);
        }
    }
    // A user's pause in typing, which the list measures by its own clock before it starts a
    // new search: here the pause is the input itself, not a wait for the window.
    static void PauseTyping() { Sleep(1200); }
    void Alt(char letter) { Press(LOBYTE(VkKeyScanW(static_cast<wchar_t>(letter))), {VK_MENU}); }

    HWND Control(const char* name) const
    {
        const HWND hwnd = form->control(name);
        EXPECT_NE(hwnd, nullptr) << name;
        return hwnd;
    }
    std::string Focused() const
    {
        for (const char* name : {"YearsCheckBox",        "MonthsCheckBox",
                                 "DaysCheckBox",         "HoursCheckBox",
                                 "MinutesCheckBox",      "SecondsCheckBox",
                                 "YearsStartSpinEdit",   "YearsIncSpinEdit",
                                 "MonthsStartSpinEdit",  "MonthsIncSpinEdit",
                                 "DaysStartSpinEdit",    "DaysIncSpinEdit",
                                 "HoursStartSpinEdit",   "HoursIncSpinEdit",
                                 "MinutesStartSpinEdit", "MinutesIncSpinEdit",
                                 "SecondsStartSpinEdit", "SecondsIncSpinEdit",
                                 "StartButton",          "Close",
                                 "PreviewListView",      "cbCreation",
                                 "cbLastWrite",          "cbLastAccess",
                                 "DatesfromComboBox",    "ShiftbyEdit"})
            if (form->control(name) == GetFocus())
                return name;
        return "(other)";
    }
    std::string Text(const char* name) const
    {
        wchar_t buffer[256] = {};
        GetWindowTextW(Control(name), buffer, 256);
        return win32test::Utf8(buffer);
    }
    bool Checked(const char* name) const
    {
        return SendMessageW(Control(name), BM_GETCHECK, 0, 0) == BST_CHECKED;
    }
    // A cell as the list view shows it (asked of the list, which asks the window).
    std::string Cell(int row, int column) const
    {
        wchar_t buffer[512] = {};
        ListView_GetItemText(Control("PreviewListView"), row, column, buffer, 512);
        return win32test::Utf8(buffer);
    }
    std::vector<std::string> Column(int column) const
    {
        std::vector<std::string> cells;
        for (int row = 0; row < ListView_GetItemCount(Control("PreviewListView")); ++row)
            cells.push_back(Cell(row, column));
        return cells;
    }
    bool HasKeyboard() { return GetForegroundWindow() == form->hwnd(); }

    behaviour::SystemEnvironment environment;
    std::unique_ptr<TForm1> form;
    Texts messages, errors;
    int beeps = 0;

  private:
    MessageBoxHandler m_formerBoxes;
    HHOOK m_hook = nullptr;
};

// A test of keys fails, never skips, where the window did not get the keyboard.
#define REQUIRE_KEYBOARD()                                                                         \
    ASSERT_TRUE(HasKeyboard()) << "the window did not get the keyboard: wine needs a display "     \
                                  "(the test's command runs it under xvfb-run)"

TEST_F(FormWin32Test, TypicalUseWritesTheSequenceIntoTheLastWriteTimes)
{
    for (const wchar_t* name : {L"A.txt", L"B.txt", L"C.txt"})
        MakeFile(Path(name), kMay);
    Start({ListOf({L"A.txt", L"B.txt", L"C.txt"})});
    REQUIRE_KEYBOARD();
    EXPECT_EQ(Column(0), (Texts{"A.txt", "B.txt", "C.txt"}));
    EXPECT_EQ(Focused(), "PreviewListView");
    EXPECT_EQ(Text("DaysStartSpinEdit"), "20");

    Alt('d'); // checks Days: the Start field gets the focus with its text selected
    EXPECT_TRUE(Checked("DaysCheckBox"));
    EXPECT_EQ(Focused(), "DaysStartSpinEdit");
    Type("1");
    EXPECT_EQ(Text("DaysStartSpinEdit"), "1");
    const std::string date1 = Cell(0, 2);
    EXPECT_NE(date1.find("5/1/2003"), std::string::npos) << date1;
    Press(VK_TAB); // the Increment field is a tab stop now
    EXPECT_EQ(Focused(), "DaysIncSpinEdit");
    Type("2");
    const Texts newDates = Column(2);
    EXPECT_NE(newDates[2].find("5/5/2003"), std::string::npos) << newDates[2];

    Alt('a'); // Start
    EXPECT_EQ(Column(1), newDates);
    EXPECT_EQ(messages, Texts{});
    const int days[] = {1, 3, 5};
    int row = 0;
    for (const char* name : {"A.txt", "B.txt", "C.txt"}) {
        const filetimes::FileDate date = filetimes::ReadFileDate(name);
        EXPECT_EQ(date.local.day, days[row++]) << name;
        EXPECT_EQ(date.local.hour, 8) << name; // 06:00 UTC in Berlin's summer time
    }

    // Ctrl+Z takes the Start back to the 100 ns and reads the Old dates again; with nothing
    // left to take back it beeps, and no field ever sees the key.
    const Texts before = {Cell(0, 2), Cell(1, 2), Cell(2, 2)};
    const int beepsBefore = beeps;
    Press('Z', {VK_CONTROL, VK_SHIFT}); // redo in other programs: no take-back here
    EXPECT_NE(TimesOf(Path(L"A.txt")).write, kMay.write);
    EXPECT_EQ(Text("DaysIncSpinEdit"), "2");
    Press('Z', {VK_CONTROL});
    EXPECT_EQ(messages, Texts{});
    for (const wchar_t* name : {L"A.txt", L"B.txt", L"C.txt"})
        EXPECT_EQ(TimesOf(Path(name)).write, kMay.write);
    EXPECT_NE(Column(1), newDates);
    EXPECT_EQ(Column(2), before);
    EXPECT_EQ(beeps, beepsBefore);
    Press('Z', {VK_CONTROL});
    EXPECT_EQ(beeps, beepsBefore + 1);
    EXPECT_EQ(Text("DaysIncSpinEdit"), "2");
}

// The real environment with a steady clock that moves on 400 ms at every reading, so that
// every action is long; at each reading, atReading looks at the window as a pass runs.
class SlowClockEnvironment : public behaviour::SystemEnvironment {
  public:
    std::function<void()> atReading;
    int64_t steadyMilliseconds() override
    {
        if (atReading)
            atReading();
        return m_now += 400;
    }

  private:
    int64_t m_now = 0;
};

TEST_F(FormWin32Test, ALongStartShowsItsProgressAndTakesNoInputMeanwhile)
{
    const std::vector<std::wstring> names = MakePhotos(150);
    SlowClockEnvironment slow;
    form = std::make_unique<TForm1>(slow);
    ASSERT_TRUE(behaviour::OpenWindow(*form, {filetimes::ProgramPath(), {ListOf(names)}}));
    SetForegroundWindow(form->hwnd());
    PumpUntil([this] { return HasKeyboard(); });
    REQUIRE_KEYBOARD();
    Alt('d');
    Type("9");

    // At the first progress shown, a second Start is typed and the window is asked to close.
    const std::string title = behaviour::kApplicationTitle;
    Texts titles;
    slow.atReading = [&] {
        wchar_t text[256] = {};
        GetWindowTextW(form->hwnd(), text, 256);
        const std::string now = Utf8(text);
        if (now != title && titles.empty()) {
            SendKey('A', {VK_MENU});
            SendMessageW(form->hwnd(), WM_CLOSE, 0, 0);
        }
        if (titles.empty() || titles.back() != now)
            titles.push_back(now);
    };
    Alt('a');
    slow.atReading = nullptr;
    const std::string written = title + " - Setting the dates: 150 of 150 files";
    EXPECT_NE(std::find(titles.begin(), titles.end(), written), titles.end());
    wchar_t text[256] = {};
    GetWindowTextW(form->hwnd(), text, 256);
    EXPECT_EQ(Utf8(text), title);
    ASSERT_FALSE(form->ended());
    EXPECT_EQ(messages, Texts{});
    // One Start, not taken back: the files hold its days (a day more each row).
    EXPECT_EQ(filetimes::ReadFileDate("IMG_1000.jpg").local.day, 9);
    EXPECT_EQ(filetimes::ReadFileDate("IMG_1149.jpg").local.month, 10);

    // Over, the window takes the user's keys again: one Ctrl+Z takes the one Start back.
    const int beepsBefore = beeps;
    Press('Z', {VK_CONTROL});
    EXPECT_EQ(TimesOf(Path(L"IMG_1000.jpg")).write, kMay.write);
    EXPECT_EQ(TimesOf(Path(L"IMG_1149.jpg")).write, kMay.write);
    Press('Z', {VK_CONTROL});
    EXPECT_EQ(beeps, beepsBefore + 1);
}

// A long first reading shows the window in its place with the reading's progress, where a
// close and a Start reach nothing; then the filled list, with the keyboard on it.
TEST_F(FormWin32Test, ALongFirstReadingShowsTheWindowWithItsProgress)
{
    // Enough files for the progress to show more than once: the reading goes on after it.
    const std::vector<std::wstring> names = MakePhotos(300);
    SlowClockEnvironment slow;
    form = std::make_unique<TForm1>(slow);
    const std::string title = behaviour::kApplicationTitle;
    struct Seen {
        std::string title;
        bool visible = false;
        RECT place{};
        int rows = -1;
    };
    std::vector<Seen> seen;
    slow.atReading = [&] {
        wchar_t text[256] = {};
        GetWindowTextW(form->hwnd(), text, 256);
        if (Utf8(text) == title || !seen.empty())
            return;
        Seen now{Utf8(text), IsWindowVisible(form->hwnd()) != FALSE};
        GetWindowRect(form->hwnd(), &now.place);
        now.rows = ListView_GetItemCount(form->control("PreviewListView"));
        seen.push_back(now);
        // A close as the window's own code asks it, and as the window manager and the
        // taskbar ask it (posted), and a Start by its access key.
        SendMessageW(form->hwnd(), WM_CLOSE, 0, 0);
        PostMessageW(form->hwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
        SendKey('A', {VK_MENU});
    };
    ASSERT_TRUE(behaviour::OpenWindow(*form, {filetimes::ProgramPath(), {ListOf(names)}}));
    slow.atReading = nullptr;

    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title.rfind(title + " - Reading the dates: ", 0), 0u) << seen[0].title;
    EXPECT_TRUE(seen[0].visible);
    EXPECT_EQ(seen[0].rows, 0);
    RECT window{}, work{};
    GetWindowRect(form->hwnd(), &window);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_TRUE(EqualRect(&window, &seen[0].place));
    EXPECT_LE(std::abs(window.left - work.left - (work.right - window.right)), 1);

    wchar_t text[256] = {};
    GetWindowTextW(form->hwnd(), text, 256);
    EXPECT_EQ(Utf8(text), title);
    EXPECT_EQ(Column(0).size(), names.size());
    SetForegroundWindow(form->hwnd());
    PumpUntil([this] { return HasKeyboard(); });
    REQUIRE_KEYBOARD();
    EXPECT_FALSE(form->ended());
    EXPECT_TRUE(IsWindowVisible(form->hwnd()));
    EXPECT_EQ(Focused(), "PreviewListView");
    EXPECT_EQ(messages, Texts{});
    // The Start typed during the reading reached nothing: there is none to take back.
    const int beepsBefore = beeps;
    Press('Z', {VK_CONTROL});
    EXPECT_EQ(beeps, beepsBefore + 1);
}

TEST_F(FormWin32Test, AccessKeysAndTheKeyPreview)
{
    for (const wchar_t* name : {L"A.txt", L"B.txt"})
        MakeFile(Path(name), kMay);
    Start({ListOf({L"A.txt", L"B.txt"})});
    REQUIRE_KEYBOARD();

    Alt('y');
    EXPECT_TRUE(Checked("YearsCheckBox"));
    EXPECT_EQ(Focused(), "YearsStartSpinEdit");
    Type("u"); // the key preview switches; the field refuses the letter with a beep
    EXPECT_EQ(Text("AutoupdatingLabel"), "Auto &updating: OFF");
    EXPECT_EQ(Text("YearsStartSpinEdit"), "2003");
    EXPECT_EQ(beeps, 1);
    Alt('u'); // the label has no focus control: Alt+U is no typed u, and the window beeps
    EXPECT_EQ(Text("AutoupdatingLabel"), "Auto &updating: OFF");
    EXPECT_EQ(beeps, 2);
    Type("a"); // no access key inside a field
    EXPECT_EQ(beeps, 3);
    EXPECT_FALSE(form->ended());

    Press(VK_TAB, {VK_SHIFT});
    EXPECT_EQ(Focused(), "SecondsCheckBox");
    Type("o"); // the plain letter on a check box
    EXPECT_TRUE(Checked("MonthsCheckBox"));
    EXPECT_EQ(Focused(), "MonthsStartSpinEdit");
    Alt('w');
    EXPECT_EQ(Focused(), "PreviewListView");
    Type("u");
    EXPECT_EQ(Text("AutoupdatingLabel"), "Auto &updating: ON");

    Alt('s');
    EXPECT_EQ(Focused(), "SecondsStartSpinEdit");
    Alt('s');
    EXPECT_FALSE(Checked("SecondsCheckBox"));
    SendMessageW(Control("cbLastWrite"), BM_CLICK, 0, 0);
    Pump();
    EXPECT_FALSE(IsWindowEnabled(Control("StartButton")));
    const int beepsBefore = beeps;
    Alt('a'); // a disabled button's key does nothing but beep
    EXPECT_EQ(Column(1)[0], Cell(1, 1));
    EXPECT_EQ(beeps, beepsBefore + 1);
    EXPECT_EQ(messages, Texts{});

    SetFocus(Control("Close"));
    Press(VK_RETURN, {VK_CONTROL}); // Ctrl+Enter is no Enter
    Pump();
    EXPECT_FALSE(form->ended());
    Press(VK_RETURN); // Enter presses the focused button
    Pump();
    EXPECT_TRUE(form->ended());
}

TEST_F(FormWin32Test, TabOrderSpinEditsAndTheListsKeys)
{
    for (const wchar_t* name : {L"A.txt", L"B.txt", L"C.txt"})
        MakeFile(Path(name), kMay);
    Start({ListOf({L"A.txt", L"B.txt", L"C.txt"})});
    REQUIRE_KEYBOARD();

    SetFocus(Control("YearsCheckBox"));
    Texts order;
    for (int i = 0; i < 12; ++i) {
        order.push_back(Focused());
        Press(VK_TAB);
    }
    EXPECT_EQ(order, (Texts{"YearsCheckBox", "MonthsCheckBox", "DaysCheckBox", "HoursCheckBox",
                            "MinutesCheckBox", "SecondsCheckBox", "StartButton", "Close",
                            "PreviewListView", "cbCreation", "cbLastWrite", "cbLastAccess"}));

    // Ctrl+Up in the list moves the selected file up before the list's own handling.
    SetFocus(Control("PreviewListView"));
    ListView_SetItemState(Control("PreviewListView"), 2, LVIS_SELECTED | LVIS_FOCUSED,
                          LVIS_SELECTED | LVIS_FOCUSED);
    Press(VK_UP, {VK_CONTROL});
    EXPECT_EQ(Column(0), (Texts{"A.txt", "C.txt", "B.txt"}));

    // Typing past the range, then leaving: the clamp comes only when the focus moves to
    // another control of the window.
    Alt('y');
    Type("5000");
    EXPECT_EQ(Text("YearsStartSpinEdit"), "5000");
    EXPECT_NE(Cell(0, 2).find("5000"), std::string::npos) << Cell(0, 2);
    const HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50,
                                       nullptr, nullptr, nullptr, nullptr);
    SetFocus(other);
    Pump();
    EXPECT_EQ(Text("YearsStartSpinEdit"), "5000");
    DestroyWindow(other);
    SetForegroundWindow(form->hwnd());
    SetFocus(Control("YearsStartSpinEdit"));
    Press(VK_TAB);
    EXPECT_EQ(Text("YearsStartSpinEdit"), "2100");
    EXPECT_NE(Cell(0, 2).find("2100"), std::string::npos) << Cell(0, 2);

    // Stepping stops at the bounds; Enter in a field is refused with a beep.
    SetFocus(Control("YearsStartSpinEdit"));
    Press(VK_UP);
    EXPECT_EQ(Text("YearsStartSpinEdit"), "2100");
    Press(VK_DOWN);
    EXPECT_EQ(Text("YearsStartSpinEdit"), "2099");
    Press(VK_RETURN);
    EXPECT_EQ(beeps, 1);
    EXPECT_FALSE(form->ended());
}

TEST_F(FormWin32Test, WhereTheDatesComeFromAndTheShiftByKeys)
{
    MakeFile(Path(L"IMG_20190704_123456.txt"), kMay);
    MakeFile(Path(L"B.txt"), kMay);
    Start({ListOf({L"IMG_20190704_123456.txt", L"B.txt"})});
    REQUIRE_KEYBOARD();
    const HWND sources = Control("DatesfromComboBox");
    EXPECT_EQ(SendMessageW(sources, CB_GETCOUNT, 0, 0), 5);
    EXPECT_EQ(SendMessageW(sources, CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(Text("ShiftbyEdit"), "");

    SetFocus(Control("cbLastAccess"));
    Press(VK_TAB);
    EXPECT_EQ(Focused(), "DatesfromComboBox");
    Press(VK_TAB);
    EXPECT_EQ(Focused(), "ShiftbyEdit");

    Alt('f');
    EXPECT_EQ(Focused(), "DatesfromComboBox");
    for (int i = 0; i < 4; ++i)
        Press(VK_DOWN);
    EXPECT_EQ(SendMessageW(sources, CB_GETCURSEL, 0, 0), 4);
    EXPECT_NE(Cell(0, 2).find("12:34:56"), std::string::npos) << Cell(0, 2);
    EXPECT_EQ(Cell(1, 2), "no date in the name");
    Press(VK_UP);
    EXPECT_EQ(Cell(1, 2), "no date taken");
    Press(VK_HOME);
    EXPECT_EQ(SendMessageW(sources, CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(Column(2), Column(1));

    Alt('t');
    EXPECT_EQ(Focused(), "ShiftbyEdit");
    Type("-1:x00:00"); // the field refuses the letter with a beep
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(Text("ShiftbyEdit"), "-1:00:00");
    // 06:00 UTC is 08:00 in Berlin's summer; an hour earlier.
    EXPECT_NE(Cell(1, 2).find("07:00:00"), std::string::npos) << Cell(1, 2);
    EXPECT_EQ(messages, Texts{});
    EXPECT_EQ(errors, Texts{});
}

// Presses Enter once a box has the focus (a timer of the box's own message loop).
void CALLBACK PressEnterInTheBox(HWND, UINT, UINT_PTR timer, DWORD)
{
    wchar_t className[16] = {};
    GetClassNameW(GetForegroundWindow(), className, 16);
    if (lstrcmpW(className, L"#32770") != 0)
        return;
    KillTimer(nullptr, timer);
    INPUT keys[2] = {};
    for (INPUT& key : keys) {
        key.type = INPUT_KEYBOARD;
        key.ki.wVk = VK_RETURN;
    }
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    ++g_releasesSent;
    SendInput(2, keys, sizeof(INPUT));
}

// Shows the box as a real MessageBoxW and closes it with Enter, as a user would.
void ShowClosedWithEnter(const MessageBoxRequest& box)
{
    SetTimer(nullptr, 0, 50, &PressEnterInTheBox);
    MessageBoxW(box.owner, Wide(box.text).c_str(), Wide(box.caption).c_str(), MB_OK);
}

TEST_F(FormWin32Test, AfterABoxTheCaretIsWhereItWas)
{
    MakeFile(Path(L"april.txt"), kApril);
    Start({ListOf({L"april.txt"})});
    REQUIRE_KEYBOARD();
    Alt('d');
    ASSERT_EQ(Focused(), "DaysStartSpinEdit");
    int boxes = 0;
    const MessageBoxHandler recording = SetMessageBoxHandler(nullptr);
    SetMessageBoxHandler([&boxes, recording](const MessageBoxRequest& box) {
        ++boxes;
        recording(box);
        ShowClosedWithEnter(box);
    });
    Type("31"); // the 31st of April: the error box, closed with Enter
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(Focused(), "DaysStartSpinEdit");
    Press(VK_BACK);
    Type("0");
    EXPECT_EQ(Text("DaysStartSpinEdit"), "30");
    EXPECT_EQ(boxes, 1);
    EXPECT_NE(Cell(0, 2).find("4/30/2003"), std::string::npos) << Cell(0, 2);
}

TEST_F(FormWin32Test, SwitchingBackFromAnotherWindowKeepsTheCaret)
{
    MakeFile(Path(L"A.txt"), kMay);
    Start({ListOf({L"A.txt"})});
    REQUIRE_KEYBOARD();
    Alt('h');
    Type("12");
    Press(VK_LEFT); // the caret between 1 and 2
    const HWND other = CreateWindowExW(0, L"STATIC", L"another program", WS_OVERLAPPED | WS_VISIBLE,
                                       0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    SetForegroundWindow(other);
    Pump();
    EXPECT_NE(GetForegroundWindow(), form->hwnd());
    SetForegroundWindow(form->hwnd());
    Pump();
    DestroyWindow(other);
    EXPECT_EQ(Focused(), "HoursStartSpinEdit");
    Type("5");
    EXPECT_EQ(Text("HoursStartSpinEdit"), "152"); // clamped only on leaving the field
    // Tab still selects the whole text of the field it enters.
    Press(VK_TAB);
    Press(VK_TAB, {VK_SHIFT});
    Type("7");
    EXPECT_EQ(Text("HoursStartSpinEdit"), "7");
}

TEST_F(FormWin32Test, ANameLongerThanTheListDrawsShowsItsOwnNameAfterAnEllipsis)
{
    std::wstring relative;
    for (int depth = 0; depth < 3; ++depth) {
        relative += std::wstring(100, L'd') + L"\\";
        ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + Path(relative)).c_str(), nullptr));
    }
    const std::wstring ownName = L"the file's own name.txt";
    MakeFile(L"\\\\?\\" + Path(relative + ownName), kMay);
    MakeFile(Path(L"short.txt"), kMay);
    Start({ListOf({relative + ownName, L"short.txt"})});
    ASSERT_EQ(messages, Texts{});
    const std::string full = Utf8(relative + ownName);
    EXPECT_EQ(Cell(0, 0), full); // asked with room for it, the whole name

    // The list draws a cell from at most 259 characters.
    wchar_t drawn[MAX_PATH] = {};
    ListView_GetItemText(Control("PreviewListView"), 0, 0, drawn, MAX_PATH);
    const std::wstring shown = drawn;
    EXPECT_EQ(shown.size(), size_t{MAX_PATH - 1});
    EXPECT_EQ(shown.substr(shown.size() - ownName.size() - 1), L"\\" + ownName);
    EXPECT_EQ(shown.substr(0, 100), std::wstring(100, L'd'));
    EXPECT_NE(shown.find(L'\u2026'), std::wstring::npos);
    ListView_GetItemText(Control("PreviewListView"), 1, 0, drawn, MAX_PATH);
    EXPECT_EQ(std::wstring(drawn), L"short.txt");
}

TEST_F(FormWin32Test, TypingALetterInTheListSelectsTheNextFileStartingWithIt)
{
    for (const wchar_t* name : {L"apple.txt", L"Cherry.txt", L"banana.txt", L"cider.txt"})
        MakeFile(Path(name), kMay);
    Start({ListOf({L"apple.txt", L"Cherry.txt", L"banana.txt", L"cider.txt"})});
    REQUIRE_KEYBOARD();
    ASSERT_EQ(Focused(), "PreviewListView");
    ASSERT_EQ(form->selectedRow(), 0);
    Type("c"); // case ignored
    EXPECT_EQ(form->selectedRow(), 1);
    PauseTyping(); // the list starts a new search after a pause
    Type("b");
    EXPECT_EQ(form->selectedRow(), 2);
    PauseTyping();
    Type("x"); // no file starts with x: the selection stays
    EXPECT_EQ(form->selectedRow(), 2);
    EXPECT_EQ(messages, Texts{});
}

TEST_F(FormWin32Test, AReadOnlyFileGetsTwoBoxesAndKeepsItsTimes)
{
    MakeFile(Path(L"a.txt"), kMay);
    MakeFile(Path(L"locked.txt"), kMay);
    ASSERT_TRUE(SetFileAttributesW(Path(L"locked.txt").c_str(), FILE_ATTRIBUTE_READONLY));
    Start({ListOf({L"locked.txt", L"a.txt"})}); // a.txt, in row 1, gets the next day
    SendMessageW(Control("DaysCheckBox"), BM_CLICK, 0, 0);
    SendMessageW(Control("StartButton"), BM_CLICK, 0, 0);
    Pump();
    EXPECT_EQ(messages, (Texts{"Error opening locked.txt", "Error opening locked.txt"}));
    EXPECT_EQ(TimesOf(Path(L"locked.txt")), kMay);
    EXPECT_NE(TimesOf(Path(L"a.txt")).write, kMay.write);
}

TEST_F(FormWin32Test, AListInTheAnsiCodePageShowsItsNames)
{
    const std::wstring name = L"caf\u00E9.txt";
    MakeFile(Path(name), kMay);
    char ansi[MAX_PATH * 2] = {};
    BOOL lost = FALSE;
    WideCharToMultiByte(CP_ACP, 0, (Path(name) + L"\r\n").c_str(), -1, ansi, sizeof ansi, nullptr,
                        &lost);
    if (lost || GetACP() == CP_UTF8)
        GTEST_SKIP() << "the ANSI code page " << GetACP() << " has no single-byte \u00E9";
    Start({WriteList(ansi)});
    EXPECT_EQ(messages, Texts{});
    EXPECT_EQ(Column(0), Texts{"caf\xC3\xA9.txt"});
}

TEST_F(FormWin32Test, WithoutAListFileTheProgramSaysSoAndEnds)
{
    Start({});
    EXPECT_TRUE(form->ended());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("List file not specified. Make sure you have specified %UL", 0),
              0u);
}

// The name a screen reader reads for a control.
std::string AccessibleName(HWND control)
{
    IAccessible* object = nullptr;
    if (FAILED(AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT),
                                          IID_IAccessible, reinterpret_cast<void**>(&object))))
        return "(no accessible object)";
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    const HRESULT result = object->get_accName(self, &name);
    object->Release();
    const std::string text = SUCCEEDED(result) && name ? win32test::Utf8(name) : "(no name)";
    SysFreeString(name);
    return text;
}

// Whether the system keeps accessibility annotations (wine's oleacc may not).
bool KeepsAnnotations(HWND control)
{
    IAccPropServices* services = nullptr;
    if (FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IAccPropServices, reinterpret_cast<void**>(&services))))
        return false;
    MSAAPROPID name = PROPID_ACC_DESCRIPTION;
    const bool kept = SUCCEEDED(services->SetHwndPropStr(control, static_cast<DWORD>(OBJID_CLIENT),
                                                         CHILDID_SELF, name, L"probe"));
    if (kept)
        services->ClearHwndProps(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, &name, 1);
    services->Release();
    return kept;
}

TEST_F(FormWin32Test, AScreenReaderNamesACheckBoxByItsCaption)
{
    MakeFile(Path(L"A.txt"), kMay);
    Start({ListOf({L"A.txt"})});
    EXPECT_EQ(AccessibleName(Control("DaysCheckBox")), "Days:");
}

TEST_F(FormWin32Test, AScreenReaderReadsTheSameNamesAsOnLinux)
{
    MakeFile(Path(L"A.txt"), kMay);
    Start({ListOf({L"A.txt"})});
    // Checked before anything else: ctest counts the case as skipped when it skips.
    if (!KeepsAnnotations(Control("Close")))
        GTEST_SKIP() << "this system's oleacc keeps no annotations, which name the fields";
    EXPECT_EQ(AccessibleName(Control("MonthsIncSpinEdit")), "Months increment");
    EXPECT_EQ(AccessibleName(Control("YearsStartSpinEdit")), "Years start");
    EXPECT_EQ(AccessibleName(Control("PreviewListView")), "Preview");
}

// The program's box, found among the windows of its process.
HWND FindBoxOf(DWORD processId)
{
    for (int attempt = 0; attempt < 200; ++attempt) {
        HWND box = nullptr;
        while ((box = FindWindowExW(nullptr, box, L"#32770", L"Kairon Addon 1.1.2"))) {
            DWORD owner = 0;
            GetWindowThreadProcessId(box, &owner);
            if (owner == processId)
                return box;
        }
        Sleep(50);
    }
    return nullptr;
}

// Copies the text of the box's control that says the list file is missing (a named
// function: a lambda is no CALLBACK on 32-bit Windows).
BOOL CALLBACK CopyListFileMessage(HWND child, LPARAM found)
{
    wchar_t buffer[512] = {};
    GetWindowTextW(child, buffer, 512);
    if (wcsstr(buffer, L"List file not specified."))
        lstrcpynW(reinterpret_cast<wchar_t*>(found), buffer, 512);
    return TRUE;
}

// Starts kairon.exe, built beside the tests, without arguments.
bool StartKaironExe(PROCESS_INFORMATION* process)
{
    const std::string self = filetimes::ProgramPath();
    std::wstring line =
        L"\"" +
        win32test::Wide(self.substr(0, self.find_last_of('\\') + 1) + KAIRON_EXE_FROM_TESTS) +
        L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    return CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, process);
}

TEST_F(FormWin32Test, KaironExeStartedWithoutAListFileShowsTheMessageAndExitsWithZero)
{
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(StartKaironExe(&process));
    const HWND box = FindBoxOf(process.dwProcessId);
    EXPECT_NE(box, nullptr);
    wchar_t text[512] = {};
    EnumChildWindows(
        box,
        CopyListFileMessage, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(win32test::Utf8(text).rfind("List file not specified.", 0), 0u);
    if (box)
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    ASSERT_EQ(WaitForSingleObject(process.hProcess, 20000), WAIT_OBJECT_0);
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    EXPECT_EQ(exitCode, 0u);
    if (exitCode == STILL_ACTIVE)
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
}

TEST_F(FormWin32Test, KaironExePrunesOldJournalsAsItStarts)
{
    // The state folder is %LOCALAPPDATA%\\Kairon: here the test's folder, holding 101 journals
    // of Starts more than 30 days old, of which the newest 100 are kept.
    wchar_t former[MAX_PATH] = {};
    const bool hadFormer = GetEnvironmentVariableW(L"LOCALAPPDATA", former, MAX_PATH) > 0;
    ASSERT_TRUE(SetEnvironmentVariableW(L"LOCALAPPDATA", folder().c_str()));
    const std::string state = filetimes::StateFolder();
    const filetimes::ExactTime now = filetimes::CurrentTime();
    filetimes::Journal journal;
    std::string error;
    for (int i = 0; i < 101; ++i) {
        journal.started = {now.seconds - 40 * 86400 - i, 0};
        ASSERT_TRUE(filetimes::WriteJournal(state, journal, &error)) << error;
    }
    PROCESS_INFORMATION process{};
    const bool started = StartKaironExe(&process);
    SetEnvironmentVariableW(L"LOCALAPPDATA", hadFormer ? former : nullptr);
    ASSERT_TRUE(started);
    if (const HWND box = FindBoxOf(process.dwProcessId))
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 20000), WAIT_OBJECT_0);
    TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    EXPECT_EQ(filetimes::ListJournals(state).size(), 100u);
}

TEST_F(FormWin32Test, TheWindowOpensAtItsShareOfTheDesktopCentredOnTheWorkArea)
{
    MakeFile(Path(L"A.txt"), kMay);
    Start({ListOf({L"A.txt"})});
    RECT window{}, work{};
    GetWindowRect(form->hwnd(), &window);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int width = window.right - window.left, height = window.bottom - window.top;
    EXPECT_EQ(width, std::max<int>(MulDiv(GetSystemMetrics(SM_CXVIRTUALSCREEN), 70, 100),
                                   MulDiv(665, form->dpi(), 96)));
    EXPECT_EQ(height, std::max<int>(MulDiv(GetSystemMetrics(SM_CYVIRTUALSCREEN), 60, 100),
                                    MulDiv(301, form->dpi(), 96)));
    EXPECT_LE(std::abs(window.left - work.left - (work.right - window.right)), 1);

    // Anchors: the list keeps 7 design pixels to the right and bottom edges.
    RECT client{}, list{};
    GetClientRect(form->hwnd(), &client);
    GetWindowRect(Control("PreviewListView"), &list);
    MapWindowPoints(nullptr, form->hwnd(), reinterpret_cast<POINT*>(&list), 2);
    EXPECT_EQ(client.right - list.right, MulDiv(7, form->dpi(), 96));
    EXPECT_EQ(client.bottom - list.bottom, MulDiv(7, form->dpi(), 96));
}

// A second selection while a window is open: the new window opens one title bar right of and
// below it, so that the user sees a new one.
TEST_F(FormWin32Test, ASecondWindowOpensCascadedFromTheFirst)
{
    MakeFile(Path(L"A.txt"), kMay);
    Start({ListOf({L"A.txt"})});
    RECT first{};
    POINT firstClient{0, 0};
    GetWindowRect(form->hwnd(), &first);
    ClientToScreen(form->hwnd(), &firstClient);
    const int title = firstClient.y - first.top;
    ASSERT_GT(title, 0);

    TForm1 second(environment);
    ASSERT_TRUE(behaviour::OpenWindow(second, {filetimes::ProgramPath(), {ListOf({L"A.txt"})}}));
    ProcessPendingMessages(second);
    RECT placed{};
    GetWindowRect(second.hwnd(), &placed);
    EXPECT_EQ(placed.left, first.left + title);
    EXPECT_EQ(placed.top, first.top + title);
    EXPECT_EQ(placed.right - placed.left, first.right - first.left);
}

} // namespace
} // namespace kairon::win32
