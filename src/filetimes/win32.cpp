#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <winternl.h>

#include "filetimes/FileTimes.h"
#include "filetimes/FileTimeRules.h"
#include "filetimes/PlatformFunctions.h"
#include "filetimes/SystemTexts.h"
#include "filetimes/WideText.h"

#include "core/CommandLine.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

namespace kairon::filetimes {
namespace {

std::wstring FullWidePath(const std::wstring& path)
{
    const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length == 0)
        return path;
    std::wstring full(length, L'\0');
    const DWORD written = GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
    if (written == 0 || written >= length)
        return path;
    full.resize(written);
    return full;
}

// A file name as the wide file functions take it. A name whose full path is too long for
// them (MAX_PATH, less room for a file name in a folder) gets the long-path prefix
// ("\\?\", or "\\?\UNC\" for a share). The prefix needs the full path, as it turns off
// the resolving of relative names, "." and "..". Shorter names are passed as they stand.
std::wstring WidePath(const std::string& name)
{
    const std::wstring wide = Wide(name);
    if (wide.empty() || wide.starts_with(L"\\\\?\\") || wide.starts_with(L"\\\\.\\"))
        return wide;
    const std::wstring full = FullWidePath(wide);
    if (full.size() < MAX_PATH - 12)
        return wide;
    if (full.starts_with(L"\\\\"))
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

// Every system error of this file becomes text here.
std::string WindowsErrorText(DWORD error)
{
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text = length > 0 ? Utf8(std::wstring_view(buffer, length)) : std::string();
    LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text.empty() ? "System error " + std::to_string(error) : text;
}

// Closes a handle when it goes out of scope.
class FileHandle {
  public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle()
    {
        if (valid())
            CloseHandle(handle_);
    }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }
    HANDLE release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }

  private:
    HANDLE handle_;
};

// How many files LookAtFile holds open at most, for their writes, of those it opens to look
// at (a plan from a folder's listing opens none): a Start on more files opens the rest
// again, so that a long list cannot use up the handles (and, under wine, the file
// descriptors) of the process.
constexpr long kMostHeldFiles = 8192;
std::atomic<long> g_heldFiles{0};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE OpenExisting(const std::string& name, DWORD access, DWORD share, DWORD flags = 0)
{
    return CreateFileW(WidePath(name).c_str(), access, share, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL | flags, nullptr);
}

// The local zone's rules for the given year (its daylight saving dates and offsets), so
// that a date converts by the offset in force at that date, not by today's. Each year's
// rules are read once a run, as the C run-time reads the zone once: a read goes to the
// registry (under wine a round trip to its server each time), which would cost more than
// all the rest of reading a file's date. Called from the file pool's threads too.
bool ZoneForYear(WORD year, TIME_ZONE_INFORMATION* zone)
{
    static std::mutex lock;
    static std::map<WORD, TIME_ZONE_INFORMATION> known;
    const std::lock_guard<std::mutex> guard(lock);
    auto found = known.find(year);
    if (found == known.end()) {
        TIME_ZONE_INFORMATION read;
        if (!GetTimeZoneInformationForYear(year, nullptr, &read))
            return false;
        found = known.emplace(year, read).first;
    }
    *zone = found->second;
    return true;
}

DateFields FieldsOf(const SYSTEMTIME& time)
{
    return {time.wYear,   time.wMonth,  time.wDay,         time.wHour,
            time.wMinute, time.wSecond, time.wMilliseconds};
}

// A UTC file time as local calendar fields by the rules in force at that date.
FileDate ToLocalFields(const FILETIME& utc)
{
    SYSTEMTIME utcTime, localTime;
    if (!FileTimeToSystemTime(&utc, &utcTime))
        return {ReadFailure::ToCalendar, {}};
    TIME_ZONE_INFORMATION zone;
    if (!ZoneForYear(utcTime.wYear, &zone) ||
        !SystemTimeToTzSpecificLocalTime(&zone, &utcTime, &localTime))
        return {ReadFailure::ToLocal, {}};
    if (!InCalendarRange(localTime.wYear))
        return {ReadFailure::ToCalendar, {}};
    return {ReadFailure::None, FieldsOf(localTime)};
}

uint64_t TicksOf(const FILETIME& time)
{
    return (uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

FILETIME FileTimeOf(uint64_t ticks)
{
    return {static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

ExactTime ExactOf(const FILETIME& time)
{
    return ExactOfFileTimeTicks(TicksOf(time));
}

FILETIME FileTimeOf(const ExactTime& time)
{
    return FileTimeOf(FileTimeTicks(time));
}

// The offset from UTC that the zone rules of that year put in force at a UTC second.
std::optional<int64_t> OffsetAt(int64_t utcSecond)
{
    if (utcSecond < -kFileTimeEpochOffset)
        return std::nullopt;
    const FILETIME utcTime = FileTimeOf(ExactTime{utcSecond, 0});
    SYSTEMTIME utcFields, localFields;
    FILETIME localTime;
    TIME_ZONE_INFORMATION zone;
    if (!FileTimeToSystemTime(&utcTime, &utcFields) || !ZoneForYear(utcFields.wYear, &zone) ||
        !SystemTimeToTzSpecificLocalTime(&zone, &utcFields, &localFields) ||
        !SystemTimeToFileTime(&localFields, &localTime))
        return std::nullopt;
    return ExactOf(localTime).seconds - utcSecond;
}

// Local calendar fields as a UTC file time by the rule of UtcSecondOf; own is the file's
// last-write time.
std::optional<FILETIME> ToUtcFileTime(const DateFields& local, const FILETIME& own)
{
    const auto utc = UtcSecondOf(local, ExactOf(own).seconds, OffsetAt);
    if (!utc)
        return std::nullopt;
    return FileTimeOf(ExactTime{*utc, 0});
}

// The last-write time of the entry a directory search finds, for a file that is locked.
bool SearchedWriteTime(const std::string& name, DWORD* attributes, FILETIME* write)
{
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(WidePath(name).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    FindClose(search);
    *attributes = found.dwFileAttributes;
    *write = found.ftLastWriteTime;
    return true;
}

// A link's target as seen through a handle that asks for no access to its content.
bool TargetWriteTime(const std::string& name, DWORD* attributes, FILETIME* write)
{
    const FileHandle target(
        OpenExisting(name, FILE_READ_ATTRIBUTES, kShareAll, FILE_FLAG_BACKUP_SEMANTICS));
    BY_HANDLE_FILE_INFORMATION info;
    if (!target.valid() || !GetFileInformationByHandle(target.get(), &info))
        return false;
    *attributes = info.dwFileAttributes;
    *write = info.ftLastWriteTime;
    return true;
}

bool QueryWriteTime(const std::string& name, DWORD* attributes, FILETIME* write)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(WidePath(name).c_str(), GetFileExInfoStandard, &data)) {
        const DWORD error = GetLastError();
        return (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) &&
               SearchedWriteTime(name, attributes, write);
    }
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
        TargetWriteTime(name, attributes, write))
        return true;
    *attributes = data.dwFileAttributes;
    *write = data.ftLastWriteTime;
    return true;
}

bool IsFolder(DWORD attributes)
{
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsReadOnly(const std::string& name)
{
    const DWORD attributes = GetFileAttributesW(WidePath(name).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

// A file whose times may be written: no folder, not read-only, and writable attributes.
HANDLE OpenForTimes(const std::string& name, DWORD* attributesOut = nullptr)
{
    const DWORD attributes = GetFileAttributesW(WidePath(name).c_str());
    if (attributesOut != nullptr)
        *attributesOut = attributes;
    if (attributes == INVALID_FILE_ATTRIBUTES || IsFolder(attributes) ||
        (attributes & FILE_ATTRIBUTE_READONLY))
        return INVALID_HANDLE_VALUE;
    // Reading the attributes too, so that the times can be put back after a failure.
    return OpenExisting(name, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                        FILE_SHARE_READ | FILE_SHARE_WRITE);
}

// Which file an open file (or folder) is, asked of the file itself: its volume's serial
// number and its index on that volume.
std::optional<FileIdentity> IdentityByHandle(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info))
        return std::nullopt;
    const uint64_t index = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    return FileIdentity{info.dwVolumeSerialNumber, index};
}

// An open file's index on its volume alone (FileInternalInformation, which is nFileIndex).
std::optional<uint64_t> FileIndex(HANDLE file)
{
    IO_STATUS_BLOCK status;
    FILE_INTERNAL_INFORMATION internal;
    const NTSTATUS result =
        NtQueryInformationFile(file, &status, &internal, sizeof internal, FileInternalInformation);
    if (result < 0)
        return std::nullopt;
    return static_cast<uint64_t>(internal.IndexNumber.QuadPart);
}

// A batch's folder as a handle names it: "" (the current directory) as ".".
std::string FolderPath(const FolderVolume& folder)
{
    return folder.folder.empty() ? "." : folder.folder;
}

// Whether a batch's folder is a drive alone ("C:"): that drive's current folder.
bool DriveAlone(const FolderVolume& folder)
{
    return !folder.folder.empty() && folder.folder.back() == ':';
}

// Asks a folder's volume serial number, once a batch: under wine it costs a round trip to
// the mount manager, about 2 ms a file. False when it cannot be told.
bool AskVolume(FolderVolume& folder)
{
    std::call_once(folder.asked, [&folder] {
        // "C:" alone is drive C's current folder; its root is on the same volume.
        const bool drive = DriveAlone(folder);
        const FileHandle opened(OpenExisting(drive ? folder.folder + "\\" : FolderPath(folder),
                                             FILE_READ_ATTRIBUTES, kShareAll,
                                             FILE_FLAG_BACKUP_SEMANTICS));
        const auto identity = opened.valid() ? IdentityByHandle(opened.get()) : std::nullopt;
        folder.known = identity.has_value();
        folder.serial = identity ? identity->device : 0;
    });
    return folder.known;
}

// Which file an open file is. A file that is not a link lies on its folder's volume, whose
// serial number is asked once a batch.
std::optional<FileIdentity> IdentityOf(HANDLE file, const FileName& name, DWORD attributes)
{
    FolderVolume* folder = name.folder().volume;
    const bool link =
        attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    const auto index = folder != nullptr && !link ? FileIndex(file) : std::nullopt;
    if (!index)
        return IdentityByHandle(file);
    if (!AskVolume(*folder))
        return std::nullopt;
    return FileIdentity{folder->serial, *index};
}

// A folder of fewer files of the batch is looked at file by file: its listing costs an open
// and two calls, about what a look at one file costs.
constexpr size_t kFewestListedFiles = 2;
// A listing reads at most this many entries for each file of the batch in the folder, and
// this many more: a large folder of which Start writes few files is looked at file by file.
constexpr size_t kListedPerBatchFile = 4;
constexpr size_t kListedBeyond = 1024;

// One piece of a folder's listing into listing; false when the listing ends (true in
// *ended) or fails.
bool ListPiece(HANDLE folder, bool first, std::vector<uint64_t>& buffer,
               std::unordered_map<std::wstring, ListedFile>& listing, bool* ended)
{
    const DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof buffer[0]);
    if (!GetFileInformationByHandleEx(
            folder, first ? FileIdBothDirectoryRestartInfo : FileIdBothDirectoryInfo, buffer.data(),
            bytes)) {
        *ended = GetLastError() == ERROR_NO_MORE_FILES;
        return false;
    }
    const auto* at = reinterpret_cast<const char*>(buffer.data());
    for (;;) {
        const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(at);
        const auto ticks = [](const LARGE_INTEGER& time) {
            return ExactOfFileTimeTicks(static_cast<uint64_t>(time.QuadPart));
        };
        listing.insert_or_assign(
            std::wstring(entry->FileName, entry->FileNameLength / sizeof(wchar_t)),
            ListedFile{entry->FileAttributes, ticks(entry->CreationTime),
                       ticks(entry->LastAccessTime), ticks(entry->LastWriteTime),
                       static_cast<uint64_t>(entry->FileId.QuadPart)});
        if (entry->NextEntryOffset == 0)
            return true;
        at += entry->NextEntryOffset;
    }
}

// Reads the listing of a folder of the batch (FileIdBothDirectoryInfo: each entry's
// attributes, times and index, many entries a call) into folder.listing; left empty when
// the folder cannot be listed or holds too many entries beside the batch's files.
void ListFolder(FolderVolume& folder)
{
    // "C:" alone is drive C's current folder, which a handle cannot name.
    if (folder.batchFiles < kFewestListedFiles || DriveAlone(folder))
        return;
    const FileHandle opened(OpenExisting(FolderPath(folder), FILE_LIST_DIRECTORY, kShareAll,
                                         FILE_FLAG_BACKUP_SEMANTICS));
    if (!opened.valid())
        return;
    const size_t most = folder.batchFiles * kListedPerBatchFile + kListedBeyond;
    std::vector<uint64_t> buffer(8192); // 64 KiB, aligned as the entries need
    std::unordered_map<std::wstring, ListedFile> listing;
    bool ended = false;
    for (bool first = true; ListPiece(opened.get(), first, buffer, listing, &ended); first = false)
        if (listing.size() > most)
            return;
    if (ended)
        folder.listing = std::move(listing);
}

// How a compares with b (CSTR_LESS_THAN, CSTR_EQUAL or CSTR_GREATER_THAN) as the system
// compares file names: ordinally, without case.
int CompareWithoutCase(const std::wstring& a, const std::wstring& b)
{
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE);
}

// The entry of a folder's listing whose name is own's but for case; nullptr when none is, or
// more than one (a folder that tells case apart): opening the file decides then.
const ListedFile* EntryWithoutCase(FolderVolume& folder, const std::wstring& own)
{
    std::call_once(folder.sortedWithoutCase, [&folder] {
        folder.withoutCase.reserve(folder.listing.size());
        for (const auto& entry : folder.listing)
            folder.withoutCase.push_back(&entry);
        std::sort(folder.withoutCase.begin(), folder.withoutCase.end(),
                  [](const auto* a, const auto* b) {
                      return CompareWithoutCase(a->first, b->first) == CSTR_LESS_THAN;
                  });
    });
    const auto& sorted = folder.withoutCase;
    const auto found = std::lower_bound(
        sorted.begin(), sorted.end(), own, [](const auto* entry, const auto& name) {
            return CompareWithoutCase(entry->first, name) == CSTR_LESS_THAN;
        });
    if (found == sorted.end() || CompareWithoutCase((*found)->first, own) != CSTR_EQUAL ||
        (found + 1 != sorted.end() && CompareWithoutCase(found[1]->first, own) == CSTR_EQUAL))
        return nullptr;
    return &(*found)->second;
}

// The file as its folder's listing shows it, for a look that asks which file it is and for
// the refresh after a take-back, found by its name as the list spells it or else without
// case; nullptr when the listing cannot tell: none was read, it does not show the name, the
// entry is a reparse point, whose target the look opens, or it has no index (some shares
// give none), which would make every such file one.
const ListedFile* ListedEntry(const FileName& name)
{
    FolderVolume* folder = name.folder().volume;
    if (folder == nullptr)
        return nullptr;
    std::call_once(folder->listed, [folder] { ListFolder(*folder); });
    if (folder->listing.empty() || !AskVolume(*folder))
        return nullptr;
    const std::string& whole = name.whole();
    const size_t separator = whole.find_last_of("\\/");
    const std::wstring own =
        Wide(separator == std::string::npos ? whole : whole.substr(separator + 1));
    const auto found = folder->listing.find(own);
    const ListedFile* listed =
        found != folder->listing.end() ? &found->second : EntryWithoutCase(*folder, own);
    if (listed == nullptr || listed->index == 0 ||
        (listed->attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return nullptr;
    return listed;
}

bool OpensForReading(const std::string& name)
{
    const FileHandle file(OpenExisting(name, GENERIC_READ, FILE_SHARE_READ));
    return file.valid() || GetLastError() == ERROR_SHARING_VIOLATION;
}

bool FoundAsFile(const std::string& path)
{
    DWORD attributes;
    FILETIME write;
    return SearchedWriteTime(path, &attributes, &write) && !IsFolder(attributes);
}

// Sets each time present; the others are passed as absent, and stay. SetFileTime takes the
// kinds in the order of the table: creation, last access, last write.
bool SetPresentTimes(HANDLE file, const ExactTimes& times)
{
    FILETIME given[3];
    const FILETIME* present[3] = {};
    for (const auto& row : kTimeKinds)
        if (const auto& time = times[row.kind]) {
            const auto k = static_cast<size_t>(row.kind);
            given[k] = FileTimeOf(*time);
            present[k] = &given[k];
        }
    return SetFileTime(file, present[0], present[1], present[2]) != 0;
}

// The handle a write of a looked-at file goes through: the look's, else one opened now and
// held in the look for the write's other calls. The look made the open test: the open asks
// for the file's times alone, to write them and to read back what it stored. A file that
// another has replaced since a look that told its index (its listing's, seconds before) is
// not the file looked at: none.
HANDLE HandleFor(const FileName& name, const PlannedWrite& look)
{
    if (look.held.get() == HeldFile::kNone) {
        FileHandle opened(OpenExisting(name.whole(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE));
        if (!opened.valid())
            return INVALID_HANDLE_VALUE;
        if (look.identity != FileIdentity{}) {
            const auto index = FileIndex(opened.get());
            if (index && *index != look.identity.number)
                return INVALID_HANDLE_VALUE;
        }
        g_heldFiles.fetch_add(1); // ReleaseHeldFile counts it off
        look.held = HeldFile(reinterpret_cast<intptr_t>(opened.release()));
    }
    return reinterpret_cast<HANDLE>(look.held.get());
}

// A file open for reading.
class Win32ReadableFile : public ReadableFile {
  public:
    explicit Win32ReadableFile(HANDLE file) : m_file(file) {}

    ptrdiff_t read(char* buffer, size_t size, std::string* error) override
    {
        DWORD count = 0;
        const DWORD asked = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
        if (!ReadFile(m_file.get(), buffer, asked, &count, nullptr)) {
            *error = WindowsErrorText(GetLastError());
            return -1;
        }
        return static_cast<ptrdiff_t>(count);
    }

  private:
    FileHandle m_file;
};

// A text of the named locale (nullptr: the user's).
std::string LocaleText(const wchar_t* locale, LCTYPE type)
{
    wchar_t buffer[128];
    const int length = GetLocaleInfoEx(locale, type, buffer, 128);
    return length > 0 ? Utf8(std::wstring_view(buffer)) : std::string();
}

} // namespace

const PathStyle kPathStyle = PathStyle::Windows;

OpenFolder OpenFolderOf(const std::string&)
{
    // Win32 opens a file by its whole path only (opening relative to a folder's handle is
    // the native NtCreateFile's, outside the documented API): no folder is held open.
    return {};
}

void CloseFolder(FolderHandle) {}

void ReleaseHeldFile(intptr_t handle)
{
    CloseHandle(reinterpret_cast<HANDLE>(handle));
    g_heldFiles.fetch_sub(1);
}

FileDate ReadFileDate(const FileName& file, OpenFor openFor)
{
    const std::string& name = file.whole();
    if (openFor == OpenFor::TimesOnly) {
        // Read as Explorer reads a locked file's date: from its folder's listing, which a
        // batch reads once, else without opening its content.
        if (const ListedFile* listed = ListedEntry(file))
            return IsFolder(listed->attributes) ? FileDate{ReadFailure::Open, {}}
                                                : ToLocalFields(FileTimeOf(listed->lastWrite));
        DWORD attributes = 0;
        FILETIME write;
        if (!QueryWriteTime(name, &attributes, &write) || IsFolder(attributes))
            return {ReadFailure::Open, {}};
        return ToLocalFields(write);
    }
    // The refresh after Start asks for write access with no sharing at all; a file with
    // the read-only attribute fails as it would for any user (wine run as root opens it).
    const bool forWrite = openFor == OpenFor::Write;
    if (forWrite && IsReadOnly(name))
        return {ReadFailure::Open, {}};
    const FileHandle opened(OpenExisting(name, forWrite ? GENERIC_WRITE : GENERIC_READ,
                                         forWrite ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE));
    if (!opened.valid())
        return {ReadFailure::Open, {}};
    FILETIME write;
    if (!GetFileTime(opened.get(), nullptr, nullptr, &write))
        return {ReadFailure::GetTime, {}};
    return ToLocalFields(write);
}

std::optional<DateFields> ReadBaseDate(const FileName& file)
{
    const std::string& name = file.whole();
    DWORD attributes = 0;
    FILETIME write;
    if (!QueryWriteTime(name, &attributes, &write) || IsFolder(attributes))
        return std::nullopt;
    const FileDate date = ToLocalFields(write);
    if (date.failure != ReadFailure::None)
        return std::nullopt;
    DateFields fields = date.local;
    fields.millisecond = 0;
    return fields;
}

std::optional<DateFields> ReadOtherTime(const FileName& name, TimeKind kind)
{
    // Reading the attributes alone meets no other program's sharing, and opens a link's
    // target.
    const DWORD attributes = GetFileAttributesW(WidePath(name.whole()).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || IsFolder(attributes))
        return std::nullopt;
    const FileHandle file(OpenExisting(name.whole(), FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE));
    FILETIME creation, access;
    if (!file.valid() || !GetFileTime(file.get(), &creation, &access, nullptr))
        return std::nullopt;
    const FILETIME& time = kind == TimeKind::Creation ? creation : access;
    // A file system that keeps no such time shows 0.
    if (TicksOf(time) == 0)
        return std::nullopt;
    const FileDate date = ToLocalFields(time);
    if (date.failure != ReadFailure::None)
        return std::nullopt;
    DateFields fields = date.local;
    fields.millisecond = 0;
    return fields;
}

ContentHandle OpenContent(const FileName& name, uint64_t* size)
{
    const DWORD attributes = GetFileAttributesW(WidePath(name.whole()).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || IsFolder(attributes))
        return kNoContent;
    HANDLE file = OpenExisting(name.whole(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (file == INVALID_HANDLE_VALUE)
        return kNoContent;
    LARGE_INTEGER length;
    // A pipe or a device named in the list is no file to read metadata from.
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &length) ||
        length.QuadPart < 0) {
        CloseHandle(file);
        return kNoContent;
    }
    *size = static_cast<uint64_t>(length.QuadPart);
    return reinterpret_cast<ContentHandle>(file);
}

size_t ReadContentAt(ContentHandle file, uint64_t offset, void* buffer, size_t size)
{
    size_t done = 0;
    while (done < size) {
        OVERLAPPED at{};
        const uint64_t where = offset + done;
        at.Offset = static_cast<DWORD>(where & 0xffffffffu);
        at.OffsetHigh = static_cast<DWORD>(where >> 32);
        const DWORD piece = static_cast<DWORD>(std::min<size_t>(size - done, 1u << 30));
        DWORD got = 0;
        if (!ReadFile(reinterpret_cast<HANDLE>(file), static_cast<char*>(buffer) + done, piece,
                      &got, &at) ||
            got == 0)
            break;
        done += got;
    }
    return done;
}

void CloseContent(ContentHandle file)
{
    CloseHandle(reinterpret_cast<HANDLE>(file));
}

std::optional<PlannedWrite> LookAtFile(const FileName& name, TimeKinds kinds, bool identity,
                                       bool hold)
{
    // A look that asks which file it is (Start's plan, before any file changes, and the
    // take-back's) finds the files of a batch in their folders' listings: a file is opened
    // only by its write. The open test of the read-only attribute and of folders stands as
    // below; a sharing mode that keeps the write out fails that write.
    if (identity)
        if (const ListedFile* listed = ListedEntry(name)) {
            if (IsFolder(listed->attributes) || (listed->attributes & FILE_ATTRIBUTE_READONLY))
                return std::nullopt;
            PlannedWrite look;
            look.identity = {name.folder().volume->serial, listed->index};
            look.lastAccess = listed->lastAccess;
            look.lastWrite = listed->lastWrite;
            look.before = ChosenTimes({listed->creation, look.lastAccess, look.lastWrite}, kinds);
            return look;
        }
    // One open serves the open test, the times and the choice of a repeated hour.
    DWORD attributes = 0;
    FileHandle file(OpenForTimes(name.whole(), &attributes));
    FILETIME creation, access, write;
    if (!file.valid() || !GetFileTime(file.get(), &creation, &access, &write))
        return std::nullopt;
    PlannedWrite look;
    // Without an identity every such file counts as the same one: written one after the other.
    if (identity)
        if (const auto known = IdentityOf(file.get(), name, attributes))
            look.identity = *known;
    look.lastAccess = ExactOf(access);
    look.lastWrite = ExactOf(write);
    look.before = ChosenTimes({ExactOf(creation), look.lastAccess, look.lastWrite}, kinds);
    if (hold && g_heldFiles.fetch_add(1) < kMostHeldFiles)
        look.held = HeldFile(reinterpret_cast<intptr_t>(file.release()));
    else if (hold)
        g_heldFiles.fetch_sub(1);
    return look;
}

std::optional<ExactTime> WrittenTimeOf(const DateFields& local, ExactTime lastWrite)
{
    const auto utc = ToUtcFileTime(local, FileTimeOf(lastWrite));
    if (!utc)
        return std::nullopt;
    return ExactOf(*utc);
}

SetResult SetFileTimes(const FileName& name, const PlannedWrite& look, const ExactTimes& times)
{
    // Times are set through a handle: the look's, where it holds the file open, else a new
    // open, which the write's other calls use too.
    const HANDLE file = HandleFor(name, look);
    if (file == INVALID_HANDLE_VALUE)
        return SetResult::Gone;
    return SetPresentTimes(file, times) ? SetResult::Set : SetResult::Refused;
}

std::optional<ExactTimes> ReadFileTimes(const FileName& name, const PlannedWrite& look, TimeKinds)
{
    // Read back through the write's handle, which costs no second open: a local NTFS, FAT or
    // exFAT volume keeps what it is given (FAT to its two seconds, and the day of a last
    // access), but a share may report success and store nothing, or move a date it cannot
    // hold.
    const HANDLE file = HandleFor(name, look);
    FILETIME creation, access, write;
    if (file == INVALID_HANDLE_VALUE || !GetFileTime(file, &creation, &access, &write))
        return std::nullopt;
    return ExactTimes{ExactOf(creation), ExactOf(access), ExactOf(write)};
}

FileDate LocalFileDate(ExactTime utc)
{
    return ToLocalFields(FileTimeOf(utc));
}

FileDate RefreshedFileDate(const FileName&, const StoredTimes& stored)
{
    // The file has just passed the open test for its write, and what it holds was read back
    // through the write's handle (an open for its times only, which passes any share mode,
    // as Explorer reads a locked file): a file that another program holds open without
    // sharing was written all the same, and the refresh shows what it now holds.
    return LocalFileDate(stored.lastWrite);
}

bool CreationTimeLimited()
{
    return false;
}

bool OnNetworkFileSystem(const std::string& name)
{
    wchar_t volume[MAX_PATH];
    if (!GetVolumePathNameW(Wide(name).c_str(), volume, MAX_PATH))
        return false;
    return GetDriveTypeW(volume) == DRIVE_REMOTE;
}

bool FileExists(const std::string& path)
{
    const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (IsFolder(attributes))
            return false;
        return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 || OpensForReading(path);
    }
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
        error == ERROR_INVALID_NAME)
        return false;
    return FoundAsFile(path);
}

std::unique_ptr<ReadableFile> OpenForReading(const std::string& path, std::string* error)
{
    FileHandle file(OpenExisting(path, GENERIC_READ, FILE_SHARE_READ));
    if (!file.valid()) {
        *error = WindowsErrorText(GetLastError());
        return nullptr;
    }
    return std::make_unique<Win32ReadableFile>(file.release());
}

std::string SystemCodePageText(std::string_view bytes)
{
    // MultiByteToWideChar takes an int count: long texts go in pieces, each ending after
    // a line feed, which is never part of a multi-byte character.
    constexpr size_t kPiece = size_t{1} << 24;
    std::string utf8;
    utf8.reserve(bytes.size());
    while (!bytes.empty()) {
        size_t size = std::min(bytes.size(), kPiece);
        if (size < bytes.size()) {
            const size_t lineEnd = bytes.substr(0, size).rfind('\n');
            size = lineEnd == std::string_view::npos ? size : lineEnd + 1;
        }
        const int count = static_cast<int>(size);
        const int length = MultiByteToWideChar(CP_ACP, 0, bytes.data(), count, nullptr, 0);
        std::wstring wide(static_cast<size_t>(std::max(length, 0)), L'\0');
        MultiByteToWideChar(CP_ACP, 0, bytes.data(), count, wide.data(), length);
        utf8 += Utf8(std::wstring_view(wide.data(), static_cast<size_t>(length)));
        bytes.remove_prefix(size);
    }
    return utf8;
}

// A new file written piece by piece, each piece at its place (the first bytes written anew
// too), flushed at the end.
class WindowsNewFile final : public NewFileWriter {
  public:
    explicit WindowsNewFile(HANDLE file) : m_file(file) {}

    bool append(std::string_view piece, std::string* error) override
    {
        if (!writeAt(piece, m_end, error))
            return false;
        m_end += piece.size();
        return true;
    }
    bool rewriteStart(std::string_view piece, std::string* error) override
    {
        return writeAt(piece, 0, error);
    }
    bool flushSoFar(std::string* error) override
    {
        if (FlushFileBuffers(m_file.get()))
            return true;
        *error = WindowsErrorText(GetLastError());
        return false;
    }
    bool flush(std::string* error) override
    {
        if (!flushSoFar(error))
            return false;
        CloseHandle(m_file.release());
        return true;
    }

  private:
    bool writeAt(std::string_view piece, uint64_t offset, std::string* error)
    {
        for (size_t done = 0; done < piece.size();) {
            const DWORD chunk = static_cast<DWORD>(std::min<size_t>(piece.size() - done, 1u << 30));
            OVERLAPPED at{};
            at.Offset = static_cast<DWORD>(offset + done);
            at.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
            DWORD count = 0;
            if (!WriteFile(m_file.get(), piece.data() + done, chunk, &count, &at)) {
                *error = WindowsErrorText(GetLastError());
                return false;
            }
            done += count;
        }
        return true;
    }

    FileHandle m_file;
    uint64_t m_end = 0; // the bytes appended so far
};

std::unique_ptr<NewFileWriter> CreateNewFile(const std::string& path, std::string* error)
{
    const std::wstring wide = Wide(path);
    const HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *error = WindowsErrorText(GetLastError());
        return nullptr;
    }
    return std::make_unique<WindowsNewFile>(file);
}

std::string FullPath(const std::string& path)
{
    const std::wstring full = FullWidePath(Wide(path));
    return Utf8(full);
}

std::string StateFolder()
{
    const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", nullptr, 0);
    if (length == 0)
        return {};
    std::vector<wchar_t> buffer(length);
    if (GetEnvironmentVariableW(L"LOCALAPPDATA", buffer.data(), length) == 0)
        return {};
    return Utf8(std::wstring_view(buffer.data())) + "\\Kairon";
}

std::string CurrentDirectory()
{
    const DWORD length = GetCurrentDirectoryW(0, nullptr);
    std::vector<wchar_t> buffer(length + 1);
    if (length == 0 || GetCurrentDirectoryW(length + 1, buffer.data()) == 0)
        return {};
    return Utf8(std::wstring_view(buffer.data()));
}

std::string ProgramPath()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return {};
        if (length < buffer.size())
            return Utf8(std::wstring_view(buffer.data(), length));
        buffer.resize(buffer.size() * 2);
    }
}

std::vector<std::string> ProgramArguments(int, char*[])
{
    // The C run-time splits by a rule of its own, not by SplitCommandLine's: split again.
    return SplitCommandLine(Utf8(std::wstring_view(GetCommandLineW())));
}

FormatSettings RegionalFormatSettings(const std::string& locale)
{
    const std::wstring wideName = Wide(locale);
    const wchar_t* const name = locale.empty() ? LOCALE_NAME_USER_DEFAULT : wideName.c_str();
    FormatSettings settings;
    const std::string datePattern = LocaleText(name, LOCALE_SSHORTDATE);
    if (!datePattern.empty())
        ApplyWindowsDateFormat(datePattern, settings);
    const std::string timePattern = LocaleText(name, LOCALE_STIMEFORMAT);
    if (!timePattern.empty())
        ApplyWindowsTimeFormat(timePattern, settings);
    settings.timeAMString = TextOr(LocaleText(name, LOCALE_S1159), "AM");
    settings.timePMString = TextOr(LocaleText(name, LOCALE_S2359), "PM");
    settings.decimalSeparator = TextOr(LocaleText(name, LOCALE_SDECIMAL), ".");
    for (LCTYPE month = 0; month < 12; ++month) {
        settings.longMonthNames[month] =
            TextOr(LocaleText(name, LOCALE_SMONTHNAME1 + month), settings.longMonthNames[month]);
        settings.shortMonthNames[month] = TextOr(LocaleText(name, LOCALE_SABBREVMONTHNAME1 + month),
                                                 settings.shortMonthNames[month]);
    }
    return settings;
}

int CurrentYear()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    return now.wYear;
}

ExactTime CurrentTime()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return ExactOf(now);
}

std::optional<LocalClock> LocalClockAt(ExactTime utc)
{
    if (utc.seconds < -kFileTimeEpochOffset)
        return std::nullopt;
    const FileDate local = ToLocalFields(FileTimeOf(utc));
    const auto offset = OffsetAt(utc.seconds);
    if (local.failure != ReadFailure::None || !offset)
        return std::nullopt;
    return LocalClock{local.local, static_cast<int>(*offset / 60)};
}

double ProcessorMilliseconds()
{
    FILETIME created, ended, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user))
        return 0;
    const auto ticks = [](const FILETIME& time) {
        return static_cast<double>((static_cast<uint64_t>(time.dwHighDateTime) << 32) |
                                   time.dwLowDateTime);
    };
    return (ticks(kernel) + ticks(user)) / 1e4; // 100 ns units
}

uint32_t ClockSeed()
{
    LARGE_INTEGER counter;
    if (QueryPerformanceCounter(&counter))
        return static_cast<uint32_t>(counter.QuadPart);
    return static_cast<uint32_t>(GetTickCount());
}

void KeepFreedMemory()
{
    // Nothing to set: the process heap has no switch that keeps its large blocks.
}

} // namespace kairon::filetimes
