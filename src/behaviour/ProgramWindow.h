#pragma once

#include "behaviour/FormBehaviour.h"
#include "behaviour/FormDesign.h"
#include "behaviour/FormView.h"

#include <optional>

namespace kairon::behaviour {

// What the program's start needs of its one window beyond FormView: its behaviour, the sizes
// it measures (window pixels, the frame included where the toolkit counts it), the first
// show and the message loop. The Qt window and the Win32 window each implement it.
class ProgramWindow : public FormView {
  public:
    virtual FormBehaviour& behaviour() = 0;

    // The whole desktop (every monitor), the work area the window opens on, the window's
    // size now and the smallest size it may have.
    virtual Size desktopSize() const = 0;
    virtual Rect workArea() const = 0;
    virtual Size windowSize() const = 0;
    virtual Size minimumWindowSize() const = 0;
    virtual void resizeWindow(Size size) = 0;
    // The program's window that was opened last by another start, when one is open.
    virtual std::optional<OtherWindow> otherWindow() const { return std::nullopt; }
    // Shows the window for the first time with its top left corner at the point.
    virtual void showAt(Point topLeft) = 0;
    // True once the program has been asked to end.
    virtual bool ended() const = 0;
    // Runs the message loop until the program ends.
    virtual void runMessageLoop() = 0;
};

} // namespace kairon::behaviour
