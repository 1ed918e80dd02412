#include "win32/MessageBoxes.h"

#include <utility>

#include "behaviour/FormDesign.h"
#include "win32/WideText.h"

namespace kairon::win32 {
namespace {

MessageBoxHandler& Handler()
{
    static MessageBoxHandler handler;
    return handler;
}

} // namespace

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    return std::exchange(Handler(), std::move(handler));
}

void ShowMessageBox(HWND owner, const std::string& text, MessageIcon icon)
{
    const MessageBoxRequest request{owner, behaviour::kApplicationTitle, text, icon};
    if (Handler()) {
        Handler()(request);
        return;
    }
    // MessageBoxW shows its text as it stands: no markup, no access keys.
    const UINT type = MB_OK | (icon == MessageIcon::Error ? MB_ICONERROR : 0);
    MessageBoxW(owner, Wide(text).c_str(), Wide(behaviour::kApplicationTitle).c_str(), type);
}

bool ShowFailureBox(HWND owner, const std::string& text)
{
    const MessageBoxRequest request{owner, behaviour::kApplicationTitle, text, MessageIcon::None,
                                    true};
    if (Handler()) {
        Handler()(request);
        return false;
    }
    // A task dialog names its buttons, which MessageBoxW cannot; its text is plain too.
    constexpr int kShowNoMore = 100;
    const std::wstring caption = Wide(behaviour::kApplicationTitle), content = Wide(text);
    const TASKDIALOG_BUTTON buttons[] = {{kShowNoMore, L"Show &no more"}};
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = owner;
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION;
    config.dwCommonButtons = TDCBF_OK_BUTTON;
    config.pszWindowTitle = caption.c_str();
    config.pszContent = content.c_str();
    config.pButtons = buttons;
    config.cButtons = 1;
    config.nDefaultButton = IDOK;
    int chosen = IDOK;
    if (FAILED(TaskDialogIndirect(&config, &chosen, nullptr, nullptr))) {
        ShowMessageBox(owner, text);
        return false;
    }
    return chosen == kShowNoMore;
}

} // namespace kairon::win32
