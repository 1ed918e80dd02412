#include <QApplication>

#include "filetimes/FileTimes.h"
#include "setdate.h"
#include "ui/Dialogs.h"

// Program start: the application and its title, the main window, the message loop.
int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(kairon::ui::kApplicationTitle);

    kairon::StartupArguments startup;
    startup.programPath = kairon::filetimes::ProgramPath();
    for (int i = 1; i < argc; ++i) {
        // An empty argument, such as an empty quoted one, is no argument.
        if (argv[i][0] != '\0')
            startup.arguments.emplace_back(argv[i]);
    }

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
