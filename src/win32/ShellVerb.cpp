#include "win32/ShellVerb.h"

#include <atomic>

#include <ole2.h>
#include <shellapi.h>

#include "win32/Scoped.h"
#include "win32/WideText.h"

namespace kairon::win32 {
namespace {

// What the server has seen: objects made and still alive, and the dropped names.
struct ServerState {
    bool created = false;
    long alive = 0;
    std::optional<std::vector<std::wstring>> dropped;
};

constexpr FORMATETC kDropFormat = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};

bool OffersFiles(IDataObject* data)
{
    FORMATETC format = kDropFormat;
    return data && data->QueryGetData(&format) == S_OK;
}

// The object Explorer drops its selection on. Explorer may ask for other interfaces (a site,
// a command's initialisation); the drop is all the verb needs.
class VerbDropTarget final : public IDropTarget {
  public:
    explicit VerbDropTarget(ServerState& state) : m_state(state) { ++m_state.alive; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropTarget)) {
            *object = static_cast<IDropTarget*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --m_references;
        if (left == 0) {
            --m_state.alive;
            delete this;
        }
        return left;
    }

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) override
    {
        m_accepts = OffersFiles(data);
        return DragOver(0, {}, effect);
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override
    {
        if (effect)
            *effect = m_accepts ? (*effect & DROPEFFECT_COPY) : DROPEFFECT_NONE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override
    {
        if (!OffersFiles(data)) {
            if (effect)
                *effect = DROPEFFECT_NONE;
            return S_OK;
        }
        m_state.dropped = NamesOf(*data);
        if (effect)
            *effect = DROPEFFECT_COPY;
        return S_OK;
    }

  private:
    ServerState& m_state;
    std::atomic<ULONG> m_references{1};
    bool m_accepts = false;
};

class VerbClassFactory final : public IClassFactory {
  public:
    explicit VerbClassFactory(ServerState& state) : m_state(state) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
            *object = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The one factory lives as long as the program.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        // Born with one reference, which goes when the asked-for interface holds its own.
        const ScopedComPtr<VerbDropTarget> target(new VerbDropTarget(m_state));
        m_state.created = true;
        return target->QueryInterface(iid, object);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

  private:
    ServerState& m_state;
};

bool IsEmbedding(const std::string& argument)
{
    return CompareStringOrdinal(Wide(argument).c_str(), -1, L"-Embedding", -1, TRUE) ==
               CSTR_EQUAL ||
           CompareStringOrdinal(Wide(argument).c_str(), -1, L"/Embedding", -1, TRUE) ==
               CSTR_EQUAL;
}

} // namespace

bool StartedByCom(const std::vector<std::string>& arguments)
{
    return arguments.size() == 1 && IsEmbedding(arguments[0]);
}

std::vector<std::wstring> NamesOf(IDataObject& data)
{
    std::vector<std::wstring> names;
    FORMATETC format = kDropFormat;
    STGMEDIUM medium{};
    if (data.GetData(&format, &medium) != S_OK)
        return names;
    const auto drop = static_cast<HDROP>(medium.hGlobal);
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    names.reserve(count);
    for (UINT i = 0; i < count; ++i) {
        std::wstring name(DragQueryFileW(drop, i, nullptr, 0), L'\0');
        DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size() + 1));
        names.push_back(std::move(name));
    }
    ReleaseStgMedium(&medium);
    return names;
}

std::optional<std::vector<std::wstring>> ServeShellVerb(DWORD waitForObjectMs)
{
    // Explorer may release the object after the drop, while the window runs: the state and
    // the factory live as long as the program.
    static ServerState state;
    static VerbClassFactory factory(state);
    DWORD cookie = 0;
    if (FAILED(CoRegisterClassObject(kShellVerbClass, &factory, CLSCTX_LOCAL_SERVER,
                                     REGCLS_SINGLEUSE, &cookie)))
        return std::nullopt;
    const ULONGLONG until = GetTickCount64() + waitForObjectMs;
    // COM's calls arrive as window messages of this thread.
    while (!state.dropped && !(state.created && state.alive == 0)) {
        const ULONGLONG now = GetTickCount64();
        if (!state.created && now >= until)
            break;
        const DWORD wait = state.created ? INFINITE : static_cast<DWORD>(until - now);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, wait, QS_ALLINPUT);
        MSG message;
        while (!state.dropped && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    CoRevokeClassObject(cookie);
    return std::move(state.dropped);
}

} // namespace kairon::win32
