#pragma once

#include <cstddef>

#include "win32/Windows.h"

struct ITaskbarList3;

// The progress on a window's taskbar button (ITaskbarList3), made when first shown; nothing
// where the system has no taskbar list.
namespace kairon::win32 {

class TaskbarProgress {
  public:
    TaskbarProgress() = default;
    ~TaskbarProgress();
    TaskbarProgress(const TaskbarProgress&) = delete;
    TaskbarProgress& operator=(const TaskbarProgress&) = delete;

    // Shows done of total on the window's button.
    void show(HWND window, size_t done, size_t total);
    // Takes the progress off the window's button.
    void end(HWND window);

  private:
    ITaskbarList3* m_list = nullptr;
    bool m_asked = false;
};

} // namespace kairon::win32
