#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "win32/Win32Files.h"

#include <commctrl.h>
#include <ole2.h>
#include <shlobj.h>
#include <shlwapi.h>

// Kairon installed by its installer (tests/win32/installer.sh runs this program in a fresh
// wine prefix after a silent install, and again after a silent uninstall): the files, the
// registry values, the context-menu verb invoked as Explorer invokes it, and the Send To
// shortcut's target. "Installed" tests run after the install, "Uninstalled" ones after.
namespace {

using kairon::win32test::Utf8;
using Texts = std::vector<std::wstring>;

constexpr const wchar_t* kVerbKey = L"Software\\Classes\\AllFilesystemObjects\\shell\\Kairon.SetDates";
constexpr const wchar_t* kUninstallKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kairon";
constexpr const wchar_t* kClsid = L"{F0A06F17-3F24-45A9-B8C3-90FD65F125DA}";

// The registry as Explorer of this Windows reads it (the 64-bit view on a 64-bit one).
constexpr REGSAM kView = sizeof(void*) == 8 ? KEY_WOW64_64KEY : 0;

bool KeyExists(const std::wstring& key)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ | kView, &opened) != ERROR_SUCCESS)
        return false;
    RegCloseKey(opened);
    return true;
}

std::wstring ReadString(const std::wstring& key, const wchar_t* name)
{
    wchar_t value[2048] = L"";
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY,
                     nullptr, value, &size) != ERROR_SUCCESS)
        return L"(none)";
    return value;
}

DWORD ReadNumber(const std::wstring& key, const wchar_t* name)
{
    DWORD value = 0;
    DWORD size = sizeof value;
    RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_DWORD | RRF_SUBKEY_WOW6464KEY,
                 nullptr, &value, &size);
    return value;
}

std::wstring KnownFolder(int csidl)
{
    wchar_t path[MAX_PATH] = L"";
    SHGetFolderPathW(nullptr, csidl, nullptr, 0, path);
    return path;
}

std::wstring InstallFolder()
{
    return KnownFolder(CSIDL_LOCAL_APPDATA) + L"\\Programs\\Kairon";
}

std::wstring SendToLink()
{
    return KnownFolder(CSIDL_SENDTO) + L"\\Kairon (set dates).lnk";
}

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

int PrivateListFiles()
{
    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((std::wstring(temp) + L"krn*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    int count = 0;
    do
        ++count;
    while (FindNextFileW(search, &found));
    FindClose(search);
    return count;
}

// A data object as Explorer hands a selection over: the names as CF_HDROP, in Wide text.
class SelectionData final : public IDataObject {
  public:
    explicit SelectionData(Texts names) : m_names(std::move(names)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDataObject)) {
            *object = static_cast<IDataObject*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    ULONG STDMETHODCALLTYPE Release() override { return --m_references; }

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override
    {
        if (QueryGetData(format) != S_OK)
            return DV_E_FORMATETC;
        ++gets;
        std::wstring text;
        for (const auto& name : m_names)
            text += name + L'\0';
        text += L'\0';
        const SIZE_T bytes = sizeof(DROPFILES) + text.size() * sizeof(wchar_t);
        const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
        auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
        drop->pFiles = sizeof(DROPFILES);
        drop->fWide = TRUE;
        std::copy(text.begin(), text.end(), reinterpret_cast<wchar_t*>(drop + 1));
        GlobalUnlock(memory);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = memory;
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override
    {
        return format->cfFormat == CF_HDROP && (format->tymed & TYMED_HGLOBAL) ? S_OK
                                                                               : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override
    {
        out->ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override
    {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override
    {
        return OLE_E_ADVISENOTSUPPORTED;
    }

    int gets = 0;

  private:
    Texts m_names;
    ULONG m_references = 1;
};

// The Kairon windows of other processes: main windows, and message boxes with their texts.
struct KaironWindows {
    std::vector<HWND> main;
    Texts boxes;
};

// Adds a window of another process titled as Kairon's to the KaironWindows at context (a
// named function: a lambda is no CALLBACK on 32-bit Windows).
BOOL CALLBACK AddKaironWindow(HWND window, LPARAM context)
{
    auto& found = *reinterpret_cast<KaironWindows*>(context);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t title[64] = L"", type[64] = L"";
    GetWindowTextW(window, title, 64);
    GetClassNameW(window, type, 64);
    if (process == GetCurrentProcessId() || !IsWindowVisible(window) ||
        std::wstring(title) != L"Kairon Addon 1.1.2")
        return TRUE;
    if (std::wstring(type) == L"KaironForm1") {
        found.main.push_back(window);
        return TRUE;
    }
    std::wstring texts;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t text[1024] = L"";
        GetWindowTextW(child, text, 1024);
        texts += std::wstring(text) + L" ";
    }
    found.boxes.push_back(texts);
    return TRUE;
}

KaironWindows FindKaironWindows()
{
    KaironWindows found;
    EnumWindows(AddKaironWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

void Pump(DWORD milliseconds)
{
    const DWORD until = GetTickCount() + milliseconds;
    while (static_cast<int>(until - GetTickCount()) > 0) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
        Sleep(20);
    }
}

// Waits until a Kairon window or box shows, then a little longer for any second one.
KaironWindows WaitForKairon()
{
    for (int i = 0; i < 600; ++i) {
        KaironWindows found = FindKaironWindows();
        if (!found.main.empty() || !found.boxes.empty()) {
            Pump(1500);
            return FindKaironWindows();
        }
        Pump(100);
    }
    return {};
}

// The rows (Filename column) and the selected row of another process's preview list, read
// through memory of that process, as the list's messages need.
struct ShownRows {
    Texts names;
    int selected = -1;
};

ShownRows ReadRows(HWND window)
{
    ShownRows shown;
    const HWND list = FindWindowExW(window, nullptr, L"SysListView32", nullptr);
    EXPECT_NE(list, nullptr);
    DWORD id = 0;
    GetWindowThreadProcessId(list, &id);
    const HANDLE process =
        OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, id);
    EXPECT_NE(process, nullptr);
    constexpr int kChars = 1024;
    auto* remote = static_cast<BYTE*>(VirtualAllocEx(process, nullptr,
                                                     sizeof(LVITEMW) + kChars * sizeof(wchar_t),
                                                     MEM_COMMIT, PAGE_READWRITE));
    const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iSubItem = 0;
        item.pszText = reinterpret_cast<wchar_t*>(remote + sizeof(LVITEMW));
        item.cchTextMax = kChars;
        WriteProcessMemory(process, remote, &item, sizeof item, nullptr);
        const auto length = static_cast<size_t>(
            SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(i),
                         reinterpret_cast<LPARAM>(remote)));
        std::wstring text(length, L'\0');
        ReadProcessMemory(process, remote + sizeof(LVITEMW), text.data(),
                          length * sizeof(wchar_t), nullptr);
        shown.names.push_back(text);
    }
    shown.selected = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1),
                                                   LVNI_SELECTED));
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    return shown;
}

// Closes a Kairon window and waits for its program to end.
void Close(HWND window)
{
    DWORD id = 0;
    GetWindowThreadProcessId(window, &id);
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForSingleObject(process, 30000), WAIT_OBJECT_0);
    CloseHandle(process);
}

void CloseBoxes()
{
    for (int i = 0; i < 5; ++i) {
        const HWND box = FindWindowW(L"#32770", L"Kairon Addon 1.1.2");
        if (!box)
            return;
        PostMessageW(box, WM_CLOSE, 0, 0);
        Pump(500);
    }
}

// Windows reads COM classes through HKEY_CLASSES_ROOT, the user's classes
// (HKCU\Software\Classes) over the machine's. Wine's HKEY_CLASSES_ROOT is the machine's
// alone, so the installed per-user class is shown there, as read from HKCU, while it lives.
class ClassesRootAsWindowsMergesIt {
  public:
    explicit ClassesRootAsWindowsMergesIt(const std::wstring& clsid)
        : m_key(L"Software\\Classes\\CLSID\\" + clsid)
    {
        const std::wstring name = ReadString(m_key, L"");
        const std::wstring server = ReadString(m_key + L"\\LocalServer32", L"");
        HKEY key = nullptr;
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, (m_key + L"\\LocalServer32").c_str(), 0, nullptr, 0,
                        KEY_WRITE | kView, nullptr, &key, nullptr);
        RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(server.c_str()),
                       static_cast<DWORD>((server.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
        RegSetKeyValueW(HKEY_LOCAL_MACHINE, m_key.c_str(), nullptr, REG_SZ, name.c_str(),
                        static_cast<DWORD>((name.size() + 1) * sizeof(wchar_t)));
    }
    ~ClassesRootAsWindowsMergesIt() { RegDeleteTreeW(HKEY_LOCAL_MACHINE, m_key.c_str()); }
    ClassesRootAsWindowsMergesIt(const ClassesRootAsWindowsMergesIt&) = delete;
    ClassesRootAsWindowsMergesIt& operator=(const ClassesRootAsWindowsMergesIt&) = delete;

  private:
    std::wstring m_key;
};

class Installed : public kairon::win32test::Win32FolderTest {
  protected:
    void SetUp() override
    {
        Win32FolderTest::SetUp();
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    }
    void TearDown() override
    {
        CloseBoxes();
        CoUninitialize();
        Win32FolderTest::TearDown();
    }

    void Make(const std::wstring& name)
    {
        const uint64_t may = kairon::win32test::Utc(2003, 5, 20, 6, 0, 0);
        kairon::win32test::MakeFile(Path(name), {may, may, may});
    }

    // Invokes the verb as Explorer does: the class from the verb's registration, created
    // out of process, the selection dragged in and dropped.
    void InvokeVerb(const Texts& names)
    {
        const std::wstring clsid = ReadString(std::wstring(kVerbKey) + L"\\DropTarget", L"CLSID");
        CLSID verbClass{};
        ASSERT_EQ(CLSIDFromString(clsid.c_str(), &verbClass), S_OK);
        const ClassesRootAsWindowsMergesIt merged(clsid);
        IDropTarget* target = nullptr;
        ASSERT_EQ(CoCreateInstance(verbClass, nullptr, CLSCTX_LOCAL_SERVER, IID_IDropTarget,
                                   reinterpret_cast<void**>(&target)),
                  S_OK);
        SelectionData data(names);
        DWORD effect = DROPEFFECT_COPY | DROPEFFECT_LINK;
        EXPECT_EQ(target->DragEnter(&data, MK_RBUTTON, {0, 0}, &effect), S_OK);
        EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
        effect = DROPEFFECT_COPY | DROPEFFECT_LINK;
        EXPECT_EQ(target->Drop(&data, 0, {0, 0}, &effect), S_OK);
        EXPECT_EQ(data.gets, 1);
        target->Release();
    }

    // Exactly one Kairon window, no box; its rows and selection.
    ShownRows OneWindow()
    {
        const KaironWindows found = WaitForKairon();
        for (const auto& box : found.boxes)
            ADD_FAILURE() << "box: " << Utf8(box);
        EXPECT_EQ(found.main.size(), 1u);
        if (found.main.size() != 1)
            return {};
        ShownRows shown = ReadRows(found.main[0]);
        Close(found.main[0]);
        return shown;
    }
};

TEST_F(Installed, TheProgramsTheRegistryValuesAndTheSendToShortcutAreInPlace)
{
    const std::wstring folder = InstallFolder();
    const std::wstring exe = folder + L"\\kairon.exe";
    DWORD type = 0;
    ASSERT_TRUE(GetBinaryTypeW(exe.c_str(), &type));
    // The installer picks the build of this Windows: 64-bit here when this test is.
    EXPECT_EQ(type, static_cast<DWORD>(sizeof(void*) == 8 ? SCS_64BIT_BINARY : SCS_32BIT_BINARY));
    EXPECT_TRUE(Exists(folder + L"\\kairon-restore.exe"));
    EXPECT_TRUE(Exists(folder + L"\\uninstall.exe"));

    EXPECT_EQ(ReadString(kVerbKey, L""), L"Set dates with Kairon");
    EXPECT_EQ(ReadString(kVerbKey, L"MultiSelectModel"), L"Player");
    EXPECT_EQ(ReadString(kVerbKey, L"Icon"), exe + L",0");
    EXPECT_EQ(ReadString(std::wstring(kVerbKey) + L"\\DropTarget", L"CLSID"), kClsid);
    const std::wstring server = std::wstring(L"Software\\Classes\\CLSID\\") + kClsid;
    EXPECT_EQ(ReadString(server + L"\\LocalServer32", L""), L"\"" + exe + L"\"");

    EXPECT_EQ(ReadString(kUninstallKey, L"DisplayName"), L"Kairon");
    EXPECT_EQ(ReadString(kUninstallKey, L"DisplayVersion"), L"1.1.2");
    EXPECT_EQ(ReadString(kUninstallKey, L"Publisher"), L"Kairon developers");
    EXPECT_EQ(ReadString(kUninstallKey, L"DisplayIcon"), exe + L",0");
    EXPECT_EQ(ReadString(kUninstallKey, L"UninstallString"),
              L"\"" + folder + L"\\uninstall.exe\"");
    EXPECT_EQ(ReadString(kUninstallKey, L"QuietUninstallString"),
              L"\"" + folder + L"\\uninstall.exe\" /S");
    WIN32_FILE_ATTRIBUTE_DATA a{}, b{}, c{};
    GetFileAttributesExW(exe.c_str(), GetFileExInfoStandard, &a);
    GetFileAttributesExW((folder + L"\\kairon-restore.exe").c_str(), GetFileExInfoStandard, &b);
    GetFileAttributesExW((folder + L"\\uninstall.exe").c_str(), GetFileExInfoStandard, &c);
    const DWORD kilobytes = (a.nFileSizeLow + b.nFileSizeLow + c.nFileSizeLow) / 1024;
    EXPECT_NEAR(ReadNumber(kUninstallKey, L"EstimatedSize"), kilobytes, 4);

    IShellLinkW* link = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                               reinterpret_cast<void**>(&link)),
              S_OK);
    IPersistFile* file = nullptr;
    link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
    ASSERT_EQ(file->Load(SendToLink().c_str(), STGM_READ), S_OK);
    wchar_t target[MAX_PATH] = L"", arguments[256] = L"";
    link->GetPath(target, MAX_PATH, nullptr, 0);
    link->GetArguments(arguments, 256);
    EXPECT_EQ(lstrcmpiW(target, exe.c_str()), 0) << Utf8(target);
    EXPECT_EQ(std::wstring(arguments), L"--files");
    file->Release();
    link->Release();
}

TEST_F(Installed, TheVerbOpensOneWindowOnTheSelectionWithTheFocusedFileSelected)
{
    Make(L"a b.jpg");
    Make(L"\u00C9lodie \u00C4\u00D6\u00FC \u65E5\u672C.jpg");
    ASSERT_TRUE(CreateDirectoryW(Path(L"a folder").c_str(), nullptr));
    // Windows names hold no straight double quote: typographic ones, as typed in Word.
    ASSERT_TRUE(CreateDirectoryW(Path(L"Mum's \u201Cbest\u201D").c_str(), nullptr));
    Make(L"Mum's \u201Cbest\u201D\\c.jpg");
    const int listsBefore = PrivateListFiles();

    // Explorer puts the focused item first.
    InvokeVerb({Path(L"\u00C9lodie \u00C4\u00D6\u00FC \u65E5\u672C.jpg"), Path(L"a b.jpg"),
                Path(L"a folder"), Path(L"Mum's \u201Cbest\u201D\\c.jpg")});
    const ShownRows shown = OneWindow();
    EXPECT_EQ(shown.names, (Texts{L"a b.jpg", L"\u00C9lodie \u00C4\u00D6\u00FC \u65E5\u672C.jpg",
                                  L"Mum's \u201Cbest\u201D\\c.jpg"}));
    EXPECT_EQ(shown.selected, 1);
    EXPECT_EQ(PrivateListFiles(), listsBefore);
}

TEST_F(Installed, TheVerbOpensOneWindowOn2000Files)
{
    Texts names, expected;
    for (int i = 0; i < 2000; ++i) {
        wchar_t name[32];
        wsprintfW(name, L"IMG_%d.jpg", i);
        Make(name);
        names.push_back(Path(name));
        expected.push_back(name);
    }
    // Focused: IMG_1234; the rows in Explorer's name order, numbers by their value.
    std::rotate(names.begin(), names.begin() + 1234, names.begin() + 1235);
    InvokeVerb(names);
    const ShownRows shown = OneWindow();
    EXPECT_EQ(shown.names.size(), 2000u);
    EXPECT_TRUE(shown.names == expected);
    EXPECT_EQ(shown.selected, 1234);
}

// A second selection dropped on the verb while the first window is open: a second window,
// one title bar right of and below the first.
TEST_F(Installed, TwoSelectionsOnTheVerbOpenTwoWindowsTheSecondCascaded)
{
    Make(L"a.jpg");
    Make(L"b.jpg");
    InvokeVerb({Path(L"a.jpg")});
    const KaironWindows first = WaitForKairon();
    ASSERT_EQ(first.main.size(), 1u);
    InvokeVerb({Path(L"b.jpg")});
    KaironWindows both;
    for (int i = 0; i < 600 && both.main.size() < 2; ++i) {
        Pump(100);
        both = FindKaironWindows();
    }
    for (const auto& box : both.boxes)
        ADD_FAILURE() << "box: " << Utf8(box);
    ASSERT_EQ(both.main.size(), 2u);
    const HWND second = both.main[0] == first.main[0] ? both.main[1] : both.main[0];
    RECT older{}, newer{};
    POINT client{0, 0};
    GetWindowRect(first.main[0], &older);
    GetWindowRect(second, &newer);
    ClientToScreen(first.main[0], &client);
    const int title = client.y - older.top;
    EXPECT_GT(title, 0);
    EXPECT_EQ(newer.left - older.left, title);
    EXPECT_EQ(newer.top - older.top, title);
    EXPECT_EQ(ReadRows(second).names, Texts{L"b.jpg"});
    Close(second);
    Close(first.main[0]);
}

TEST_F(Installed, TheSendToShortcutsTargetOpensOneWindowOnThreeFiles)
{
    Make(L"a b.jpg");
    Make(L"\u00C9lodie \u00C4\u00D6\u00FC \u65E5\u672C.jpg");
    ASSERT_TRUE(CreateDirectoryW(Path(L"Mum's \u201Cbest\u201D").c_str(), nullptr));
    Make(L"Mum's \u201Cbest\u201D\\c.jpg");

    IShellLinkW* link = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                               reinterpret_cast<void**>(&link)),
              S_OK);
    IPersistFile* file = nullptr;
    link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
    ASSERT_EQ(file->Load(SendToLink().c_str(), STGM_READ), S_OK);
    wchar_t target[MAX_PATH] = L"", arguments[256] = L"", startIn[MAX_PATH] = L"";
    link->GetPath(target, MAX_PATH, nullptr, 0);
    link->GetArguments(arguments, 256);
    link->GetWorkingDirectory(startIn, MAX_PATH);
    file->Release();
    link->Release();

    // As Explorer starts a Send To target: its arguments, then each file's full path quoted,
    // in the shortcut's own folder (the install folder).
    std::wstring line = L"\"" + std::wstring(target) + L"\" " + arguments;
    for (const wchar_t* name :
         {L"c.jpg", L"a b.jpg", L"\u00C9lodie \u00C4\u00D6\u00FC \u65E5\u672C.jpg"}) {
        const std::wstring full =
            std::wstring(name) == L"c.jpg" ? Path(L"Mum's \u201Cbest\u201D\\c.jpg") : Path(name);
        line += L" \"" + full + L"\"";
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               *startIn ? startIn : nullptr, &startup, &process));
    CloseHandle(process.hThread);
    const ShownRows shown = OneWindow();
    // The order given, the first file selected, as from a list file; the names as Explorer
    // shows them, relative to the folder that holds the selection.
    EXPECT_EQ(shown.names, (Texts{L"Mum's \u201Cbest\u201D\\c.jpg", L"a b.jpg",
                                  L"\u00C9lodie \u00C4\u00D6\u00FC \u65E5\u672C.jpg"}));
    EXPECT_EQ(shown.selected, 0);
    CloseHandle(process.hProcess);
}

TEST(Uninstalled, NothingOfKaironIsLeftButTheJournals)
{
    EXPECT_FALSE(Exists(InstallFolder()));
    EXPECT_FALSE(Exists(SendToLink()));
    EXPECT_FALSE(KeyExists(kVerbKey));
    EXPECT_FALSE(KeyExists(std::wstring(L"Software\\Classes\\CLSID\\") + kClsid));
    EXPECT_FALSE(KeyExists(kUninstallKey));
    // The journals are the user's.
    EXPECT_TRUE(Exists(KnownFolder(CSIDL_LOCAL_APPDATA) + L"\\Kairon\\kept.journal"));
}

} // namespace
