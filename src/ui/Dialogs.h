#pragma once

#include <QIcon>
#include <QString>
#include <functional>
#include <memory>

class QMessageBox;

// Every message box of the program goes through here, so that tests can replace it.
namespace kairon::ui {

// The caption of the window and of every box.
QString ApplicationTitle();

// The program's icon: the installed "kairon" of the user's icon theme, else the one built
// into the program.
QIcon ProgramIcon();

// Before the application starts: a session that asks Qt for Wayland alone (QT_QPA_PLATFORM=
// wayland) gets X11 where Wayland's platform plugin is missing or no compositor answers,
// instead of no window at all.
void FallBackFromWayland();

// Names the application to the desktop: its title, its desktop entry ("kairon", so that
// docks and window switchers show Kairon's entry and icon) and its icon.
void PresentApplication();

enum class MessageIcon { None, Error };

// One message box as the user would see it.
struct Message {
    QString caption;
    QString text;
    MessageIcon icon = MessageIcon::None;
    bool offersToStop = false; // a second button: show no more of a pass's failures
};

using MessageHandler = std::function<void(const Message&)>;

// Replaces how message boxes are shown; an empty handler restores the modal box.
void SetMessageHandler(MessageHandler handler);

// The box that shows a message when no handler replaces it. Its text is plain text: a
// file name is never taken for markup, so it never formats the text or loads a resource.
std::unique_ptr<QMessageBox> MakeMessageBox(const Message& message);

// A modal box with the text and an OK button, captioned with the application title.
void ShowMessage(const QString& text, MessageIcon icon = MessageIcon::None);

// The box of a later per-file failure of a pass: OK (also Enter and Escape) and "Show no
// more"; true when the user chose the second.
bool ShowFailure(const QString& text);

} // namespace kairon::ui
