#include <QApplication>
#include <memory>

#include "behaviour/Startup.h"
#include "behaviour/SystemEnvironment.h"
#include "ui/Dialogs.h"
#include "ui/setdate.h"

// Program start on Linux: Qt's application, then the program's start with the Qt window.
int main(int argc, char* argv[])
{
    // --help and --version are answered before Qt starts, so that they work without a display.
    {
        kairon::behaviour::SystemEnvironment options(argc, argv);
        if (const auto exitCode =
                kairon::behaviour::AnswerOptions(options, options.programArguments()))
            return *exitCode;
    }
    kairon::ui::FallBackFromWayland();
    QApplication app(argc, argv);
    kairon::ui::PresentApplication();
    kairon::behaviour::SystemEnvironment environment(argc, argv);
    return kairon::behaviour::RunProgram(environment, [](kairon::behaviour::Environment& env) {
        return std::make_unique<kairon::TForm1>(env);
    });
}
