#include <QApplication>

#include "filetimes/FileTimes.h"
#include "filetimes/Journal.h"
#include "setdate.h"
#include "ui/Dialogs.h"

// Program start: the application and its title, the main window, the message loop.
int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(kairon::ui::kApplicationTitle);
    kairon::filetimes::PruneJournals(kairon::filetimes::StateFolder(),
                                     kairon::filetimes::CurrentTime());

    kairon::StartupArguments startup;
    startup.programPath = kairon::filetimes::ProgramPath();
    startup.arguments = kairon::filetimes::ProgramArguments(argc, argv);

    kairon::TForm1 form(std::move(startup));
    if (form.terminated())
        return 0;
    form.FormShow();
    if (form.terminated())
        return 0;
    form.show();
    QApplication::exec();
    return 0;
}
