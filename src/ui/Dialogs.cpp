#include "ui/Dialogs.h"

#include "behaviour/FormDesign.h"

#include <QApplication>
#include <QMessageBox>
#include <utility>

namespace kairon::ui {

QString ApplicationTitle()
{
    return QString::fromUtf8(behaviour::kApplicationTitle);
}

QIcon ProgramIcon()
{
    QIcon builtIn;
    for (const char* size : {"16x16", "32x32", "48x48", "256x256"})
        builtIn.addFile(QStringLiteral(":/kairon/%1/kairon.png").arg(QLatin1String(size)));
    return QIcon::fromTheme(QStringLiteral("kairon"), builtIn);
}

void FallBackFromWayland()
{
    if (qgetenv("QT_QPA_PLATFORM") == "wayland" && !qgetenv("DISPLAY").isEmpty())
        qputenv("QT_QPA_PLATFORM", "wayland;xcb");
}

void PresentApplication()
{
    QApplication::setApplicationName(ApplicationTitle());
    QGuiApplication::setDesktopFileName(QStringLiteral("kairon"));
    QApplication::setWindowIcon(ProgramIcon());
}
namespace {

MessageHandler& Handler()
{
    static MessageHandler handler;
    return handler;
}

} // namespace

std::unique_ptr<QMessageBox> MakeMessageBox(const Message& message)
{
    auto box = std::make_unique<QMessageBox>(
        message.icon == MessageIcon::Error ? QMessageBox::Critical : QMessageBox::NoIcon,
        message.caption, QString(), QMessageBox::Ok);
    // Set before the text: a name is never taken for markup, not even for a moment.
    box->setTextFormat(Qt::PlainText);
    box->setText(message.text);
    if (message.offersToStop) {
        box->addButton(QObject::tr("Show &no more"), QMessageBox::RejectRole);
        box->setDefaultButton(QMessageBox::Ok);
        box->setEscapeButton(QMessageBox::Ok);
    }
    return box;
}

void SetMessageHandler(MessageHandler handler)
{
    Handler() = std::move(handler);
}

void ShowMessage(const QString& text, MessageIcon icon)
{
    const Message message{ApplicationTitle(), text, icon};
    if (Handler())
        Handler()(message);
    else
        MakeMessageBox(message)->exec();
}

bool ShowFailure(const QString& text)
{
    const Message message{ApplicationTitle(), text, MessageIcon::None, true};
    if (Handler()) {
        Handler()(message);
        return false;
    }
    const auto box = MakeMessageBox(message);
    box->exec();
    return box->clickedButton() != box->button(QMessageBox::Ok);
}

} // namespace kairon::ui
