#include "win32/DpiFunctions.h"

#include "win32/Scoped.h"

namespace kairon::win32 {
namespace {

const DpiFunctions* g_current = nullptr;

FARPROC FromUser32(const char* name)
{
    return GetProcAddress(GetModuleHandleW(L"user32.dll"), name);
}

// A function pointer from a looked-up address; the cast through FARPROC is how Windows hands
// them out.
template <typename Function> Function As(FARPROC address)
{
    return reinterpret_cast<Function>(reinterpret_cast<void*>(address));
}

} // namespace

UINT SystemDpi()
{
    const ScopedGetDC screen(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

const DpiFunctions& DpiFunctions::System()
{
    static const DpiFunctions functions(FromUser32);
    return functions;
}

const DpiFunctions& DpiFunctions::Current()
{
    return g_current ? *g_current : System();
}

DpiFunctions::DpiFunctions(Lookup lookup)
{
    m_getDpiForWindow = As<decltype(m_getDpiForWindow)>(lookup("GetDpiForWindow"));
    m_adjustWindowRectExForDpi =
        As<decltype(m_adjustWindowRectExForDpi)>(lookup("AdjustWindowRectExForDpi"));
    m_getSystemMetricsForDpi =
        As<decltype(m_getSystemMetricsForDpi)>(lookup("GetSystemMetricsForDpi"));
    m_systemParametersInfoForDpi =
        As<decltype(m_systemParametersInfoForDpi)>(lookup("SystemParametersInfoForDpi"));
}

bool DpiFunctions::perMonitor() const
{
    return m_getDpiForWindow && m_adjustWindowRectExForDpi && m_getSystemMetricsForDpi &&
           m_systemParametersInfoForDpi;
}

UINT DpiFunctions::windowDpi(HWND window) const
{
    if (m_getDpiForWindow)
        return m_getDpiForWindow(window);
    return SystemDpi();
}

bool DpiFunctions::adjustWindowRect(RECT& bounds, DWORD style, DWORD exStyle, UINT dpi) const
{
    if (m_adjustWindowRectExForDpi)
        return m_adjustWindowRectExForDpi(&bounds, style, FALSE, exStyle, dpi);
    return AdjustWindowRectEx(&bounds, style, FALSE, exStyle);
}

int DpiFunctions::systemMetric(int index, UINT dpi) const
{
    if (m_getSystemMetricsForDpi)
        return m_getSystemMetricsForDpi(index, dpi);
    // Windows 8.1 moves a window aware of monitors to another DPI without this call: the
    // system DPI's size is scaled as the window's own sizes are.
    return MulDiv(GetSystemMetrics(index), static_cast<int>(dpi), static_cast<int>(SystemDpi()));
}

bool DpiFunctions::systemParameters(UINT action, UINT size, void* value, UINT dpi) const
{
    if (m_systemParametersInfoForDpi)
        return m_systemParametersInfoForDpi(action, size, value, 0, dpi);
    return SystemParametersInfoW(action, size, value, 0);
}

DpiFunctions::Override::Override(const DpiFunctions& functions) : m_former(g_current)
{
    g_current = &functions;
}

DpiFunctions::Override::~Override()
{
    g_current = m_former;
}

} // namespace kairon::win32
