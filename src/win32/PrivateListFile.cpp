#include "win32/PrivateListFile.h"

#include "win32/Scoped.h"
#include "win32/Windows.h"

namespace kairon::win32 {

std::unique_ptr<PrivateListFile> PrivateListFile::Write(const std::vector<std::wstring>& lines)
{
    wchar_t folder[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    // GetTempFileNameW makes the file, with a name no other file has.
    if (length == 0 || length > MAX_PATH || GetTempFileNameW(folder, L"krn", 0, name) == 0)
        return nullptr;
    std::unique_ptr<PrivateListFile> list(new PrivateListFile(name));

    std::wstring text(1, L'\xFEFF');
    for (const std::wstring& line : lines)
        text += line + L"\r\n";
    const ScopedHandle file(CreateFileW(name, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                                        FILE_ATTRIBUTE_TEMPORARY, nullptr));
    if (!file)
        return nullptr;
    const auto bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    DWORD written = 0;
    const bool ok =
        WriteFile(file.get(), text.data(), bytes, &written, nullptr) && written == bytes;
    return ok ? std::move(list) : nullptr;
}

PrivateListFile::~PrivateListFile()
{
    DeleteFileW(m_path.c_str());
}

} // namespace kairon::win32
