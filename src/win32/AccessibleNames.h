#pragma once

#include <string>
#include <vector>

#include "win32/Scoped.h"
#include "win32/Windows.h"

struct IAccPropServices;

// The names a screen reader reads for controls that show no caption of their own (the
// fields, the list), given through the system's accessibility annotations.
namespace kairon::win32 {

class AccessibleNames {
  public:
    AccessibleNames();
    ~AccessibleNames();
    AccessibleNames(const AccessibleNames&) = delete;
    AccessibleNames& operator=(const AccessibleNames&) = delete;

    // False when the system keeps no annotations (COM not started, or not supported).
    bool setName(HWND control, const std::string& name);

  private:
    ScopedComPtr<IAccPropServices> m_services;
    std::vector<HWND> m_named;
};

} // namespace kairon::win32
