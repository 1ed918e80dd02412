#include "ui/Dialogs.h"

#include <QMessageBox>
#include <utility>

namespace kairon::ui {
namespace {

MessageHandler& Handler()
{
    static MessageHandler handler;
    return handler;
}

void ShowModalBox(const Message& message)
{
    QMessageBox box(message.icon == MessageIcon::Error ? QMessageBox::Critical
                                                       : QMessageBox::NoIcon,
                    message.caption, message.text, QMessageBox::Ok);
    box.exec();
}

} // namespace

void SetMessageHandler(MessageHandler handler)
{
    Handler() = std::move(handler);
}

void ShowMessage(const QString& text, MessageIcon icon)
{
    const Message message{kApplicationTitle, text, icon};
    if (Handler())
        Handler()(message);
    else
        ShowModalBox(message);
}

QString ErrorBoxText(const QString& message)
{
    if (!message.isEmpty() && message.back() > QChar(u'.'))
        return message + u'.';
    return message;
}

void ShowErrorBox(const QString& message)
{
    ShowMessage(ErrorBoxText(message), MessageIcon::Error);
}

} // namespace kairon::ui
