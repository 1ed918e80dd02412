#include "win32/setdate.h"

#include <utility>

#include "behaviour/Captions.h"
#include "core/ShiftAmount.h"
#include "filetimes/PhaseTrace.h"
#include "win32/DpiFunctions.h"
#include "win32/MessageBoxes.h"
#include "win32/WideText.h"

namespace kairon::win32 {
namespace {

using behaviour::ControlDesign;
using behaviour::ControlKind;
using behaviour::ControlRole;
using behaviour::Field;
using behaviour::TimeKind;

const wchar_t* const kWindowClass = L"KaironForm1";
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD kWindowExStyle = WS_EX_CONTROLPARENT;
constexpr int kFirstControlId = 100;
constexpr int kSpinButtonsWidth = 16;
constexpr int kDropDownListHeight = 120; // room for every item of the open list

bool IsKeyDown(int virtualKey)
{
    return GetKeyState(virtualKey) < 0;
}

behaviour::Key KeyOf(WPARAM virtualKey)
{
    switch (virtualKey) {
    case VK_RETURN:
        return behaviour::Key::Enter;
    case VK_UP:
        return behaviour::Key::Up;
    case VK_DOWN:
        return behaviour::Key::Down;
    case 'Z':
        return behaviour::Key::Z;
    default:
        return behaviour::Key::Other;
    }
}

// A key-down message (WM_KEYDOWN, or WM_SYSKEYDOWN with Alt) in the behaviour's words.
behaviour::KeyStroke StrokeOf(const MSG& message)
{
    return {KeyOf(message.wParam), IsKeyDown(VK_CONTROL), IsKeyDown(VK_MENU),
            IsKeyDown(VK_SHIFT), (message.lParam & (1 << 30)) != 0};
}

// The notification by which a control of that kind tells the user's change.
int NotificationOfChange(ControlKind kind)
{
    switch (kind) {
    case ControlKind::SpinEdit:
    case ControlKind::TextField:
        return EN_CHANGE;
    case ControlKind::DropDown:
        return CBN_SELCHANGE;
    default:
        return BN_CLICKED;
    }
}

size_t SpinIndex(Component component, Field field)
{
    return static_cast<size_t>(component) * 2 + (field == Field::Start ? 0 : 1);
}

} // namespace

struct TForm1::Control {
    const ControlDesign* design;
    HWND hwnd = nullptr;
    SpinEdit* spin = nullptr;
};

TForm1::TForm1(behaviour::Environment& environment, int showCommand)
    : m_behaviour(*this, m_rows, environment), m_showCommand(showCommand)
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    if (!GetClassInfoExW(instance, kWindowClass, &windowClass)) {
        windowClass.lpfnWndProc = &TForm1::WindowProc;
        windowClass.hInstance = instance;
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.lpszClassName = kWindowClass;
        RegisterClassExW(&windowClass);
    }
    CreateWindowExW(kWindowExStyle, kWindowClass, Wide(behaviour::kApplicationTitle).c_str(),
                    kWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                    nullptr, nullptr, instance, this);
}

TForm1::~TForm1()
{
    m_quitOnClose = false;
    m_accessibleNames.reset();
    if (m_hwnd)
        DestroyWindow(m_hwnd);
}

const TForm1::Control* TForm1::findControl(std::string_view name) const
{
    for (const Control& c : m_controls)
        if (c.design->name == name)
            return &c;
    return nullptr;
}

HWND TForm1::control(std::string_view name) const
{
    const Control* c = findControl(name);
    return c ? c->hwnd : nullptr;
}

LRESULT CALLBACK TForm1::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    TForm1* self = nullptr;
    if (message == WM_NCCREATE) {
        self = static_cast<TForm1*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->m_hwnd = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    } else {
        self = reinterpret_cast<TForm1*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    }
    if (!self)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    const LRESULT result = self->handleMessage(message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->m_hwnd = nullptr;
    }
    return result;
}

LRESULT TForm1::handleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        onCreate();
        return 0;
    case WM_SIZE:
        onSize();
        return 0;
    case WM_COMMAND:
        if (lParam != 0)
            onCommand(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_NOTIFY:
        return onNotify(*reinterpret_cast<const NMHDR*>(lParam));
    case WM_DPICHANGED:
        onDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_GETMINMAXINFO:
        onMinMaxInfo(*reinterpret_cast<MINMAXINFO*>(lParam));
        return 0;
    case WM_ACTIVATE:
        // The focused control is kept across a switch to another window, as in a dialog.
        if (LOWORD(wParam) == WA_INACTIVE) {
            const HWND focus = GetFocus();
            if (focus && IsChild(m_hwnd, focus))
                m_lastFocus = focus;
        } else if (m_lastFocus && IsWindow(m_lastFocus)) {
            SetFocus(m_lastFocus);
        }
        return 0;
    case WM_SETFOCUS:
        if (m_lastFocus && IsWindow(m_lastFocus))
            SetFocus(m_lastFocus);
        else if (const HWND first = GetNextDlgTabItem(m_hwnd, nullptr, FALSE))
            SetFocus(first);
        return 0;
    case WM_CLOSE:
        // Not while a pass runs, which works on the rows: the user closes it after.
        if (m_busy)
            return 0;
        return DefWindowProcW(m_hwnd, message, wParam, lParam);
    case WM_DESTROY:
        m_ended = true;
        if (m_quitOnClose)
            PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(m_hwnd, message, wParam, lParam);
    }
}

void TForm1::onCreate()
{
    m_dpi = static_cast<int>(DpiFunctions::Current().windowDpi(m_hwnd));
    createControls();
    applyFont();
    // Access keys are always shown underlined, and the focus is always drawn.
    SendMessageW(m_hwnd, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEACCEL | UISF_HIDEFOCUS),
                 0);
    m_created = true;
}

void TForm1::createControls()
{
    // Made in the design's order, which is the order of the tab stops (and of the controls
    // for a screen reader).
    for (const ControlDesign& design : behaviour::FormDesign())
        m_controls.push_back({&design});
    for (size_t i = 0; i < m_controls.size(); ++i) {
        Control& c = m_controls[i];
        c.hwnd = createControl(c, kFirstControlId + static_cast<int>(i));
        if (c.design->role == ControlRole::ComponentBox)
            m_componentBoxes[static_cast<size_t>(c.design->component)] = c.hwnd;
        if (c.design->role == ControlRole::TimeKindBox)
            m_timeKindBoxes[static_cast<size_t>(c.design->timeKind)] = c.hwnd;
        if (c.design->checked)
            SendMessageW(c.hwnd, BM_SETCHECK, BST_CHECKED, 0);
    }
    nameForScreenReaders();
}

HWND TForm1::createControl(Control& c, int id)
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    const auto menu = reinterpret_cast<HMENU>(static_cast<INT_PTR>(id));
    const ControlDesign& d = *c.design;
    const std::wstring caption = Wide(d.caption);
    switch (d.kind) {
    case ControlKind::Label: {
        const DWORD align = d.anchor == behaviour::Anchor::RightTop ? SS_RIGHT : SS_LEFT;
        return CreateWindowExW(0, L"STATIC", caption.c_str(),
                               WS_CHILD | WS_VISIBLE | align | SS_CENTERIMAGE, 0, 0, 0, 0, m_hwnd,
                               menu, instance, nullptr);
    }
    case ControlKind::CheckBox:
        return CreateWindowExW(0, L"BUTTON", caption.c_str(),
                               WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 0, 0, 0,
                               m_hwnd, menu, instance, nullptr);
    case ControlKind::Button:
        return CreateWindowExW(0, L"BUTTON", caption.c_str(),
                               WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 0,
                               m_hwnd, menu, instance, nullptr);
    case ControlKind::SpinEdit: {
        auto spin = std::make_unique<SpinEdit>(m_hwnd, id, d.minValue, d.maxValue, d.value);
        c.spin = spin.get();
        m_spins[SpinIndex(d.component, d.field)] = std::move(spin);
        return c.spin->edit();
    }
    case ControlKind::List:
        m_list = std::make_unique<PreviewList>(m_hwnd, id, m_rows);
        return m_list->hwnd();
    case ControlKind::DropDown:
        return createDropDown(d, menu);
    case ControlKind::TextField:
        return CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                               WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 0, 0, 0, 0,
                               m_hwnd, menu, GetModuleHandleW(nullptr), nullptr);
    }
    return nullptr;
}

HWND TForm1::createDropDown(const ControlDesign& design, HMENU menu)
{
    constexpr DWORD kStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
    const HWND box = CreateWindowExW(0, L"COMBOBOX", L"", kStyle, 0, 0, 0, 0, m_hwnd, menu,
                                     GetModuleHandleW(nullptr), nullptr);
    for (const std::string& item : design.items)
        SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(item).c_str()));
    SendMessageW(box, CB_SETCURSEL, 0, 0);
    return box;
}

void TForm1::nameForScreenReaders()
{
    // A control without a caption of its own gets the name the Linux window gives it.
    m_accessibleNames = std::make_unique<AccessibleNames>();
    for (const Control& c : m_controls)
        if (c.design->caption.empty())
            m_accessibleNames->setName(c.hwnd, c.design->accessibleName);
}

int TForm1::scaled(int designPixels) const
{
    return MulDiv(designPixels, m_dpi, 96);
}

HFONT TForm1::captionFont(int pixels) const
{
    // The message font at that pixel size (96 DPI) on this window's monitor.
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    DpiFunctions::Current().systemParameters(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics,
                                             static_cast<UINT>(m_dpi));
    LOGFONTW face = metrics.lfMessageFont;
    face.lfHeight = -scaled(pixels);
    return CreateFontIndirectW(&face);
}

void TForm1::applyFont()
{
    int pixels = 0;
    {
        const ScopedGetDC dc(m_hwnd);
        const auto width = [this, &dc](int pixels, const std::string& caption) {
            const ScopedFont font(captionFont(pixels));
            const ScopedSelectObject selected(dc, font.get());
            const std::wstring text = Wide(caption);
            RECT bounds{0, 0, 0, 0};
            DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &bounds,
                      DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
            return static_cast<int>(bounds.right);
        };
        const int indicator =
            DpiFunctions::Current().systemMetric(SM_CXMENUCHECK, static_cast<UINT>(m_dpi)) +
            scaled(4);
        pixels = behaviour::FittingCaptionPixels(
            width, indicator, [this](int designPixels) { return scaled(designPixels); });
    }
    const HFONT font = captionFont(pixels);
    for (const Control& c : m_controls)
        SendMessageW(c.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    m_font.reset(font);
    m_list->fontChanged(m_dpi);
}

SIZE TForm1::designOuterSize() const
{
    RECT bounds{0, 0, scaled(behaviour::kDesignClientSize.width),
                scaled(behaviour::kDesignClientSize.height)};
    DpiFunctions::Current().adjustWindowRect(bounds, kWindowStyle, kWindowExStyle,
                                             static_cast<UINT>(m_dpi));
    return {bounds.right - bounds.left, bounds.bottom - bounds.top};
}

void TForm1::onMinMaxInfo(MINMAXINFO& info) const
{
    if (!m_created)
        return;
    const SIZE minimum = designOuterSize();
    info.ptMinTrackSize = {minimum.cx, minimum.cy};
}

void TForm1::onSize()
{
    if (!m_created)
        return;
    RECT client{};
    GetClientRect(m_hwnd, &client);
    const auto scale = [this](int designPixels) { return scaled(designPixels); };
    for (const Control& c : m_controls) {
        const behaviour::Rect r = behaviour::PlaceControl(*c.design, {client.right, client.bottom}, scale);
        // A drop-down's height is its closed field's and its open list's together.
        const int listHeight =
            c.design->kind == ControlKind::DropDown ? scaled(kDropDownListHeight) : 0;
        if (c.spin)
            c.spin->move({r.left, r.top, r.right(), r.bottom()}, scaled(kSpinButtonsWidth));
        else
            MoveWindow(c.hwnd, r.left, r.top, r.width, r.height + listHeight, TRUE);
    }
}

void TForm1::onDpiChanged(int dpi, const RECT& suggested)
{
    m_dpi = dpi;
    applyFont();
    SetWindowPos(m_hwnd, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    onSize();
}

behaviour::Size TForm1::desktopSize() const
{
    // The virtual desktop spans every monitor.
    return {GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

behaviour::Rect TForm1::workArea() const
{
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return {work.left, work.top, work.right - work.left, work.bottom - work.top};
}

behaviour::Size TForm1::windowSize() const
{
    RECT window{};
    GetWindowRect(m_hwnd, &window);
    return {window.right - window.left, window.bottom - window.top};
}

behaviour::Size TForm1::minimumWindowSize() const
{
    const SIZE minimum = designOuterSize();
    return {minimum.cx, minimum.cy};
}

void TForm1::resizeWindow(behaviour::Size size)
{
    SetWindowPos(m_hwnd, nullptr, 0, 0, size.width, size.height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    onSize();
}

std::optional<behaviour::OtherWindow> TForm1::otherWindow() const
{
    // Kairon's windows in their order on the screen: the first one shown and not minimised
    // is the one the user met last.
    for (HWND other = FindWindowExW(nullptr, nullptr, kWindowClass, nullptr); other;
         other = FindWindowExW(nullptr, other, kWindowClass, nullptr)) {
        if (other == m_hwnd || !IsWindowVisible(other) || IsIconic(other))
            continue;
        RECT frame{};
        POINT client{0, 0};
        GetWindowRect(other, &frame);
        ClientToScreen(other, &client);
        return behaviour::OtherWindow{
            {frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top},
            static_cast<int>(client.y - frame.top)};
    }
    return std::nullopt;
}

void TForm1::showAt(behaviour::Point topLeft)
{
    SetWindowPos(m_hwnd, nullptr, topLeft.x, topLeft.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(m_hwnd, m_showCommand);
    UpdateWindow(m_hwnd);
    // The focus given before the window showed (the list, by LoadStartValues) stays.
    if (m_lastFocus && IsWindow(m_lastFocus))
        SetFocus(m_lastFocus);
}

void TForm1::runMessageLoop()
{
    RunMessageLoop(*this);
}

void TForm1::onCommand(int id, int code)
{
    const size_t index = static_cast<size_t>(id - kFirstControlId);
    if (!m_created || index >= m_controls.size())
        return;
    // A field tells its change of text, a check box or button its click; the behaviour
    // picks the reaction.
    const ControlDesign& d = *m_controls[index].design;
    if (code == NotificationOfChange(d.kind))
        m_behaviour.ControlEvent(d.name);
}

LRESULT TForm1::onNotify(const NMHDR& header)
{
    for (const auto& spin : m_spins)
        if (spin && spin->onNotify(header))
            return TRUE; // the buttons keep their own position
    if (!m_list || header.hwndFrom != m_list->hwnd())
        return 0;
    if (const auto answer = m_list->onNotify(header))
        return *answer;
    if (header.code == LVN_KEYDOWN) {
        // Sent before the list's own handling of the key.
        const auto& key = reinterpret_cast<const NMLVKEYDOWN&>(header);
        m_behaviour.PreviewListViewKeyDown(KeyOf(key.wVKey), IsKeyDown(VK_CONTROL));
    } else if (header.code == NM_CLICK) {
        m_behaviour.ControlEvent("PreviewListView");
    }
    return 0;
}

bool TForm1::preTranslateMessage(MSG& message)
{
    if (!m_hwnd || (message.hwnd != m_hwnd && GetAncestor(message.hwnd, GA_ROOT) != m_hwnd))
        return false;
    switch (message.message) {
    case WM_KEYDOWN:
        if (message.wParam == VK_TAB && !IsKeyDown(VK_CONTROL) && !IsKeyDown(VK_MENU)) {
            if (const HWND next = GetNextDlgTabItem(m_hwnd, GetFocus(), IsKeyDown(VK_SHIFT)))
                SetFocus(next);
            return true;
        }
        return m_behaviour.KeyDown(StrokeOf(message));
    case WM_SYSKEYDOWN:
        return m_behaviour.KeyDown(StrokeOf(message));
    case WM_CHAR:
        return m_behaviour.CharacterTyped(static_cast<wchar_t>(message.wParam), false) ||
               refusedByShift(message);
    case WM_SYSCHAR:
        return m_behaviour.CharacterTyped(static_cast<wchar_t>(message.wParam), true);
    default:
        return false;
    }
}

bool TForm1::refusedByShift(const MSG& message)
{
    if (message.hwnd != control(behaviour::ControlNameOf(ControlRole::ShiftField)) ||
        ShiftAcceptsCharacter(static_cast<wchar_t>(message.wParam)))
        return false;
    beep();
    return true;
}

void TForm1::clickCheckBox(HWND box)
{
    const bool checked = SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
    SendMessageW(box, BM_SETCHECK, checked ? BST_UNCHECKED : BST_CHECKED, 0);
    onCommand(GetDlgCtrlID(box), BN_CLICKED);
}

SpinEdit& TForm1::spin(Component component, Field field) const
{
    return *m_spins[SpinIndex(component, field)];
}

HWND TForm1::checkBox(Component component) const
{
    return m_componentBoxes[static_cast<size_t>(component)];
}

bool TForm1::isChecked(Component component) const
{
    return SendMessageW(checkBox(component), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TForm1::setChecked(Component component, bool checked)
{
    if (isChecked(component) == checked)
        return;
    SendMessageW(checkBox(component), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    m_behaviour.ComponentCheckBoxClick(component);
}

std::string TForm1::fieldText(Component component, Field field) const
{
    return spin(component, field).text();
}

void TForm1::setFieldText(Component component, Field field, const std::string& text)
{
    spin(component, field).setText(text);
}

void TForm1::setTabStop(Component component, Field field, bool tabStop)
{
    spin(component, field).setTabStop(tabStop);
}

void TForm1::focusField(Component component, Field field)
{
    spin(component, field).focus();
    m_lastFocus = spin(component, field).edit();
}

bool TForm1::isTimeKindChecked(TimeKind kind) const
{
    return SendMessageW(m_timeKindBoxes[static_cast<size_t>(kind)], BM_GETCHECK, 0, 0) ==
           BST_CHECKED;
}

int TForm1::selectedSource() const
{
    const HWND box = control(behaviour::ControlNameOf(ControlRole::BaseDateSource));
    return static_cast<int>(SendMessageW(box, CB_GETCURSEL, 0, 0));
}

std::string TForm1::shiftText() const
{
    const HWND field = control(behaviour::ControlNameOf(ControlRole::ShiftField));
    const int length = GetWindowTextLengthW(field);
    std::wstring wide(static_cast<size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(field, wide.data(), length + 1);
    wide.resize(static_cast<size_t>(copied));
    return Utf8(wide);
}

void TForm1::setStartEnabled(bool enabled)
{
    EnableWindow(control("StartButton"), enabled);
}

int TForm1::selectedRow() const
{
    return m_list->selectedIndex();
}

void TForm1::selectRow(int row)
{
    m_list->selectRow(row);
}

void TForm1::focusPreviewList()
{
    SetFocus(m_list->hwnd());
    m_lastFocus = m_list->hwnd();
}

void TForm1::setAutoUpdatingCaption(const std::string& caption)
{
    SetWindowTextW(control("AutoupdatingLabel"), Wide(caption).c_str());
}

void TForm1::showMessage(const std::string& text)
{
    ShowMessageBox(m_hwnd, text);
}

bool TForm1::showFailure(const std::string& text)
{
    return ShowFailureBox(m_hwnd, text);
}

void TForm1::showErrorBox(const std::string& text)
{
    ShowMessageBox(m_hwnd, text, MessageIcon::Error);
}

void TForm1::showProgress(const std::string& text, size_t done, size_t total)
{
    m_busy = true;
    SetWindowTextW(m_hwnd, Wide(behaviour::kApplicationTitle + std::string(" - ") + text).c_str());
    m_taskbar.show(m_hwnd, done, total);
    repaintWhileBusy();
}

void TForm1::endProgress()
{
    m_busy = false;
    SetWindowTextW(m_hwnd, Wide(behaviour::kApplicationTitle).c_str());
    m_taskbar.end(m_hwnd);
}

void TForm1::repaintWhileBusy()
{
    MSG message;
    // The user's keys and clicks meanwhile are dropped, not kept for after the pass: a
    // second Start queued behind the first would surprise.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_INPUT))
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
    // A close asked of the window's frame comes posted, not as input (the window manager's
    // close under wine, the taskbar's): it is dropped too, or it would close the window as
    // soon as the pass ends. The window's other system commands stay queued for after.
    std::vector<MSG> commands;
    while (PeekMessageW(&message, m_hwnd, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_REMOVE))
        if ((message.wParam & 0xFFF0) != SC_CLOSE)
            commands.push_back(message);
    for (const MSG& command : commands)
        PostMessageW(command.hwnd, command.message, command.wParam, command.lParam);
    // Painting, and the messages other threads and programs send (which must not wait).
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT | PM_QS_SENDMESSAGE)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        DispatchMessageW(&message);
    }
}

void TForm1::beep()
{
    // The spin edits' hook counts beeps in tests; one sound for the whole window.
    if (SpinEdit::RefusedHandler())
        SpinEdit::RefusedHandler()();
    else
        MessageBeep(MB_OK);
}

std::string TForm1::focusedControl() const
{
    const HWND focus = GetFocus();
    for (const Control& c : m_controls)
        if (c.hwnd == focus)
            return c.design->name;
    return {};
}

bool TForm1::isControlEnabled(const std::string& name) const
{
    return IsWindowEnabled(control(name));
}

void TForm1::focusControl(const std::string& name)
{
    const Control& c = *findControl(name);
    if (c.spin)
        c.spin->focus();
    else
        SetFocus(c.hwnd);
    m_lastFocus = c.hwnd;
}

void TForm1::clickControl(const std::string& name)
{
    const HWND hwnd = control(name);
    if (findControl(name)->design->kind == ControlKind::CheckBox)
        clickCheckBox(hwnd);
    else
        onCommand(GetDlgCtrlID(hwnd), BN_CLICKED);
}

void TForm1::endProgram()
{
    m_ended = true;
    if (m_hwnd)
        PostMessageW(m_hwnd, WM_CLOSE, 0, 0);
}

void RunMessageLoop(TForm1& form)
{
    const HWND list = form.control("PreviewListView");
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (form.preTranslateMessage(message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
        // The trace's end of an action: the list shows what it did.
        if (message.message == WM_PAINT && message.hwnd == list)
            filetimes::TraceMoment("list painted");
    }
}

void ProcessPendingMessages(TForm1& form)
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        if (form.preTranslateMessage(message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

} // namespace kairon::win32
