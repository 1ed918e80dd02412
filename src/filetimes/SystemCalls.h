#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "filetimes/FileTimes.h"

// The file system and the clock as one interface of system calls: everything of the file
// layer that asks the system goes through it, so that a test can hand a fake (or a wrapper
// that overrides one call) and try a fault the machine cannot make on demand. PlatformCalls()
// is the real one (posix.cpp or win32.cpp); the rules above it stand once for both.
namespace kairon::filetimes {

// A file opened for reading, read from its start to its end.
class ReadableFile {
  public:
    virtual ~ReadableFile() = default;
    // Reads up to size bytes into buffer: the count read, 0 at the end, or -1 with the
    // system's reason in *error.
    virtual ptrdiff_t read(char* buffer, size_t size, std::string* error) = 0;
};

// How writing a new file ended.
enum class NewFile {
    Written,    // created, written whole and flushed to the disk with its folder
    NotCreated, // no file was made (one of that name exists, or the folder refuses)
    NotWritten, // made, but its content could not be written or flushed: it is incomplete
};

// A new file written piece by piece (a Start's journal while the plan looks at the files).
// Going without flush() leaves what was written as it is: the caller removes it.
class NewFileWriter {
  public:
    virtual ~NewFileWriter() = default;
    // Appends the piece, and sends what has gathered on its way to the disk; false with the
    // system's reason in *error.
    virtual bool append(std::string_view piece, std::string* error) = 0;
    // Writes the piece anew over the file's first bytes (no more than it holds).
    virtual bool rewriteStart(std::string_view piece, std::string* error) = 0;
    // Flushes what it holds so far to the disk, and keeps it open.
    virtual bool flushSoFar(std::string* error) = 0;
    // Flushes the file and its folder to the disk, and closes it.
    virtual bool flush(std::string* error) = 0;
};

// How setting a file's times ended.
enum class SetResult {
    Set,     // the system took them (whether the file keeps them, a read tells)
    Gone,    // the file is no longer there
    Refused, // the system refused them, or some of them
};

// One entry of a folder: its own name and whether it is a plain file (links followed).
struct FolderEntry {
    std::string name;
    bool plainFile = false;
};

class SystemCalls {
  public:
    virtual ~SystemCalls() = default;

    // A folder held open for the *at calls of a batch (see OpenFolderOf), and its closing.
    virtual OpenFolder openFolder(const std::string& folder) = 0;
    virtual void closeFolder(FolderHandle handle) = 0;

    // A file's last-write time as ReadFileDate gives it.
    virtual FileDate readFileDate(const FileName& name, OpenFor openFor) = 0;
    // One look at a file before its times are written, all of a PlannedWrite but its written
    // time: the open test of a write, the chosen times, the last-access and last-write times,
    // which file it is (when identity is asked) and, when hold asks and the platform writes
    // through a handle, the file held open for the write while few enough are. A look that
    // asks for the identity of a file of a batch's folder may come from that folder's
    // listing, read once for the batch (Windows), and then holds nothing open. nullopt when
    // the file fails the open test.
    virtual std::optional<PlannedWrite> lookAtFile(const FileName& name, TimeKinds kinds,
                                                   bool identity, bool hold) = 0;
    // Sets each time present in times on a file looked at (look); the file's other times are
    // given what the look found, so that they stay. Where the platform opens the file to set
    // them (Windows), a file of another index than the look's is Gone: another took its name.
    virtual SetResult setFileTimes(const FileName& name, const PlannedWrite& look,
                                   const ExactTimes& times) = 0;
    // The times a file looked at holds now: its last-access and last-write times, and its
    // creation time when kinds has it and the file system keeps one; nullopt when they cannot
    // be read.
    virtual std::optional<ExactTimes> readFileTimes(const FileName& name, const PlannedWrite& look,
                                                    TimeKinds kinds) = 0;

    // A plain file opened for reading without blocking (a FIFO or a folder fails); nullptr
    // with the system's reason in *error when it cannot be.
    virtual std::unique_ptr<ReadableFile> openForReading(const std::string& path,
                                                         std::string* error) = 0;
    // Creates a new file (never replacing one) with the content and flushes it and its
    // folder to the disk; the system's reason in *error when it is not Written.
    virtual NewFile writeNewFile(const std::string& path, const std::string& content,
                                 std::string* error) = 0;
    // Creates a new file (never replacing one) to be written piece by piece; nullptr with the
    // system's reason in *error when none was made.
    virtual std::unique_ptr<NewFileWriter> createNewFile(const std::string& path,
                                                         std::string* error) = 0;
    // The entries of a folder, in no order; none when it cannot be read.
    virtual std::vector<FolderEntry> listFolder(const std::string& folder) = 0;
    // Whether anything has the path.
    virtual bool exists(const std::string& path) = 0;
    // Removes a file; nothing when it is not there.
    virtual void removeFile(const std::string& path) = 0;
    // Makes a folder and those above it, a new one for this user alone; false with the
    // system's reason in *error.
    virtual bool makeFolder(const std::string& folder, std::string* error) = 0;
    // A path as a full one, the way messages name a file.
    virtual std::string fullPath(const std::string& path) = 0;

    // The UTC time now.
    virtual ExactTime now() = 0;
    // The current folder as an absolute path (see CurrentDirectory).
    virtual std::string currentFolder() = 0;
    // The folder of the program's state (see StateFolder).
    virtual std::string stateFolder() = 0;
};

// The system the program runs on.
SystemCalls& PlatformCalls();

// The path of a name in a folder, joined as this platform joins them.
std::string InFolder(const std::string& folder, const std::string& name);

// Reads a list file piece by piece up to the end of its text (its first NUL), so that what
// follows the text is neither read nor kept; nullopt with CannotOpenText's message in
// *error on failure.
std::optional<std::string> ReadListFile(const std::string& path, std::string* error,
                                        SystemCalls& system = PlatformCalls());

// Creates a new file (never replacing one) with the content and flushes it and its folder
// to the disk; false with CannotOpenText's or CannotWriteText's message in *error on
// failure, and then no part of it is left.
bool WriteNewFileDurably(const std::string& path, const std::string& content, std::string* error,
                         SystemCalls& system = PlatformCalls());

} // namespace kairon::filetimes
