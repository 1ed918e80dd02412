#include "win32/AccessibleNames.h"

// The GUIDs are defined here: mingw-w64's libuuid and liboleacc both define IID_IAccessible.
#include <initguid.h>
#include <oleacc.h>

#include "win32/WideText.h"

namespace kairon::win32 {
namespace {

// The system's annotation services; null when COM gives none.
IAccPropServices* CreatedServices()
{
    void* services = nullptr;
    if (FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IAccPropServices, &services)))
        return nullptr;
    return static_cast<IAccPropServices*>(services);
}

} // namespace

AccessibleNames::AccessibleNames() : m_services(CreatedServices()) {}

AccessibleNames::~AccessibleNames()
{
    if (!m_services)
        return;
    MSAAPROPID name = PROPID_ACC_NAME;
    for (HWND control : m_named)
        m_services->ClearHwndProps(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, &name,
                                   1);
}

bool AccessibleNames::setName(HWND control, const std::string& name)
{
    if (!m_services)
        return false;
    const std::wstring wide = Wide(name);
    if (FAILED(m_services->SetHwndPropStr(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                          PROPID_ACC_NAME, wide.c_str())))
        return false;
    m_named.push_back(control);
    return true;
}

} // namespace kairon::win32
