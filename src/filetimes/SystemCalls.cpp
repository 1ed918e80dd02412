/*
 * Puts the running platform behind the SystemCalls interface and builds the list-file and new-file
 * helpers on top of it. Platform passes most calls to the platform's own functions, and lists,
 * tests, removes and makes folders and files through std::filesystem. ReadListFile and
 * WriteNewFileDurably touch the system only through the SystemCalls they are given, so a
 * substitute sees all their calls. They also turn the system's bare reason into a message that
 * names the full path.
 */
#include "filetimes/SystemCalls.h"

#include <filesystem>
#include <system_error>

#include "core/ListFile.h"
#include "filetimes/PlatformFunctions.h"
#include "filetimes/SystemTexts.h"

namespace kairon::filetimes {
namespace {

namespace fs = std::filesystem;

// Paths are UTF-8 on every platform.
fs::path PathOf(const std::string& utf8)
{
    // A char8_t string tells the path that its bytes are UTF-8; a plain one would be read in the
    // system's narrow encoding, which on Windows is often another.
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Of(const fs::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// The system calls of this platform: the file of times and small files (posix.cpp or
// win32.cpp), and the folder calls the standard library makes alike on both.
class Platform final : public SystemCalls {
  public:
    OpenFolder openFolder(const std::string& folder) override { return OpenFolderOf(folder); }
    void closeFolder(FolderHandle handle) override { CloseFolder(handle); }

    FileDate readFileDate(const FileName& name, OpenFor openFor) override
    {
        return ReadFileDate(name, openFor);
    }
    std::optional<PlannedWrite> lookAtFile(const FileName& name, TimeKinds kinds, bool identity,
                                           bool hold) override
    {
        return LookAtFile(name, kinds, identity, hold);
    }
    SetResult setFileTimes(const FileName& name, const PlannedWrite& look,
                           const ExactTimes& times) override
    {
        return SetFileTimes(name, look, times);
    }
    std::optional<ExactTimes> readFileTimes(const FileName& name, const PlannedWrite& look,
                                            TimeKinds kinds) override
    {
        return ReadFileTimes(name, look, kinds);
    }

    std::unique_ptr<ReadableFile> openForReading(const std::string& path,
                                                 std::string* error) override
    {
        return OpenForReading(path, error);
    }
    NewFile writeNewFile(const std::string& path, const std::string& content,
                         std::string* error) override
    {
        const std::unique_ptr<NewFileWriter> file = CreateNewFile(path, error);
        // Nothing was made, so the caller must not remove the path: a file there belongs to
        // someone else.
        if (!file)
            return NewFile::NotCreated;
        // A failed append skips the flush, so *error keeps the reason of the first failure. The
        // incomplete file stays in place, for the caller to remove.
        return file->append(content, error) && file->flush(error) ? NewFile::Written
                                                                  : NewFile::NotWritten;
    }
    std::unique_ptr<NewFileWriter> createNewFile(const std::string& path,
                                                 std::string* error) override
    {
        return CreateNewFile(path, error);
    }
    std::vector<FolderEntry> listFolder(const std::string& folder) override;
    bool exists(const std::string& path) override
    {
        // With an error code the call does not throw; a path that cannot be examined counts as not
        // there.
        std::error_code ignored;
        return fs::exists(PathOf(path), ignored);
    }
    void removeFile(const std::string& path) override
    {
        std::error_code ignored;
        fs::remove(PathOf(path), ignored);
    }
    bool makeFolder(const std::string& folder, std::string* error) override;
    std::string fullPath(const std::string& path) override { return FullPath(path); }

    ExactTime now() override { return CurrentTime(); }
    std::string currentFolder() override { return CurrentDirectory(); }
    std::string stateFolder() override { return StateFolder(); }
};

std::vector<FolderEntry> Platform::listFolder(const std::string& folder)
{
    std::vector<FolderEntry> entries;
    std::error_code error;
    // A folder that cannot be opened gives no entries, and an error on the way ends the list with
    // those found so far.
    for (fs::directory_iterator it(PathOf(folder), error), end; !error && it != end;
         it.increment(error)) {
        // Kept apart from the loop's error, so that an entry that cannot be examined, such as a
        // link to nothing, is listed as no plain file instead of ending the list.
        std::error_code unknown;
        entries.push_back({Utf8Of(it->path().filename()), it->is_regular_file(unknown)});
    }
    return entries;
}

bool Platform::makeFolder(const std::string& folder, std::string* error)
{
    std::error_code made;
    // create_directories returns true only when it made something, so a folder that was already
    // there keeps its permissions. A failure to set them is reported like a failure to make the
    // folder.
    if (fs::create_directories(PathOf(folder), made) && !made)
        fs::permissions(PathOf(folder), fs::perms::owner_all, made);
    if (made)
        *error = made.message();
    return !made;
}

} // namespace

SystemCalls& PlatformCalls()
{
    // Made at the first call and shared by all callers until the program ends.
    static Platform platform;
    return platform;
}

std::string InFolder(const std::string& folder, const std::string& name)
{
    // The path operator adds a separator only where one is needed, and an absolute name replaces
    // the folder: "/b" in "/a" gives "/b".
    return Utf8Of(PathOf(folder) / PathOf(name));
}

std::optional<std::string> ReadListFile(const std::string& path, std::string* error,
                                        SystemCalls& system)
{
    std::string reason;
    const std::unique_ptr<ReadableFile> file = system.openForReading(path, &reason);
    std::string content;
    char buffer[65536];
    for (;;) {
        // A file that did not open counts as a failed read, so both failures share one message,
        // with the reason from whichever call set it.
        const ptrdiff_t count = file ? file->read(buffer, sizeof buffer, &reason) : -1;
        if (count < 0) {
            *error = CannotOpenText(system.fullPath(path), reason);
            return std::nullopt;
        }
        if (count == 0)
            return content;
        // The new piece begins here, and ListTextEnd is told so: after a full first piece the
        // second is scanned from 65536.
        const size_t scanned = content.size();
        content.append(buffer, static_cast<size_t>(count));
        const size_t end = ListTextEnd(content, scanned);
        if (end != std::string::npos) {
            // Drops what the same piece held after the text's end, and no further piece is read.
            content.resize(end);
            return content;
        }
    }
}

bool WriteNewFileDurably(const std::string& path, const std::string& content, std::string* error,
                         SystemCalls& system)
{
    std::string reason;
    switch (system.writeNewFile(path, content, &reason)) {
    case NewFile::Written:
        return true;
    // Unlike the next case this removes nothing, since the name may be taken by a file that was
    // there before.
    case NewFile::NotCreated:
        *error = CannotOpenText(system.fullPath(path), reason);
        return false;
    case NewFile::NotWritten:
        // An incomplete file would be taken for a whole one later: none is left.
        system.removeFile(path);
        *error = CannotWriteText(system.fullPath(path), reason);
        return false;
    }
    // Reached only by a value outside NewFile, as each of its three cases returns.
    return false;
}

} // namespace kairon::filetimes
