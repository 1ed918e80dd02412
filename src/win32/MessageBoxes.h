#pragma once

#include <functional>
#include <string>

#include "win32/Windows.h"

// Every message box of the Windows window goes through here; tests replace the box.
namespace kairon::win32 {

enum class MessageIcon { None, Error };

// A box as shown: its owner, caption, text (plain text, UTF-8) and icon.
struct MessageBoxRequest {
    HWND owner;
    std::string caption;
    std::string text;
    MessageIcon icon;
    bool offersToStop = false; // a second button: show no more of a pass's failures
};

using MessageBoxHandler = std::function<void(const MessageBoxRequest&)>;

// Replaces how boxes are shown; an empty handler restores MessageBoxW. Returns the former.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// A modal box with the application title as caption and an OK button.
void ShowMessageBox(HWND owner, const std::string& text, MessageIcon icon = MessageIcon::None);

// The box of a later per-file failure of a pass: OK (also Enter and Escape) and "Show no
// more"; true when the user chose the second.
bool ShowFailureBox(HWND owner, const std::string& text);

} // namespace kairon::win32
