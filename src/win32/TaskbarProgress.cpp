#include "win32/TaskbarProgress.h"

// The GUIDs are defined here, as the taskbar list's are in no library kairon_win32 links.
#include <initguid.h>
#include <shobjidl.h>

namespace kairon::win32 {

TaskbarProgress::~TaskbarProgress()
{
    if (m_list)
        m_list->Release();
}

void TaskbarProgress::show(HWND window, size_t done, size_t total)
{
    if (!m_asked) {
        m_asked = true;
        void* list = nullptr;
        if (SUCCEEDED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_ITaskbarList3, &list)))
            m_list = static_cast<ITaskbarList3*>(list);
        if (m_list && FAILED(m_list->HrInit())) {
            m_list->Release();
            m_list = nullptr;
        }
    }
    if (!m_list)
        return;
    m_list->SetProgressState(window, TBPF_NORMAL);
    m_list->SetProgressValue(window, done, total);
}

void TaskbarProgress::end(HWND window)
{
    if (m_list)
        m_list->SetProgressState(window, TBPF_NOPROGRESS);
}

} // namespace kairon::win32
