// Start and the take-back when one system call fails the way a disk or another program can make
// it fail: the fault handed in through the system calls, on real files, the same on both builds.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filetimes/FileDates.h"
#include "filetimes/JournalDetail.h"
#include "filetimes/TakeBack.h"
#include "support/Dates.h"
#include "support/SystemCallsWrapper.h"
#include "support/SystemFiles.h"
#include "support/TempFolder.h"

namespace kairon::filetimes {
namespace {

using namespace support;
using Texts = std::vector<std::string>;

const FormatSettings kFormat = SlashFormat();
constexpr const char* kNoSpace = "No space left on device";
// The Start of every test, and so the name of its journal.
const ExactTime kStarted{UtcSecond(2024, 1, 5, 10, 30, 12), 123456789};
constexpr const char* kJournalName = "20240105T103012.123456789Z.journal";

// A disk that fills up while a new file of the state folder is written: the file is made and
// half its content (or of its first piece) written before the write fails.
class FullDisk : public SystemCallsWrapper {
  public:
    explicit FullDisk(std::string suffix) : m_suffix(std::move(suffix)) {}

    NewFile writeNewFile(const std::string& path, const std::string& content,
                         std::string* error) override
    {
        if (!path.ends_with(m_suffix))
            return target().writeNewFile(path, content, error);
        target().writeNewFile(path, content.substr(0, content.size() / 2), error);
        *error = kNoSpace;
        return NewFile::NotWritten;
    }
    std::unique_ptr<NewFileWriter> createNewFile(const std::string& path,
                                                 std::string* error) override
    {
        auto file = target().createNewFile(path, error);
        if (!file || !path.ends_with(m_suffix))
            return file;
        return std::make_unique<Filling>(std::move(file));
    }

  private:
    class Filling final : public NewFileWriter {
      public:
        explicit Filling(std::unique_ptr<NewFileWriter> file) : m_file(std::move(file)) {}
        bool append(std::string_view piece, std::string* error) override
        {
            m_file->append(piece.substr(0, piece.size() / 2), error);
            *error = kNoSpace;
            return false;
        }
        bool rewriteStart(std::string_view piece, std::string* error) override
        {
            return m_file->rewriteStart(piece, error);
        }
        bool flushSoFar(std::string* error) override { return m_file->flushSoFar(error); }
        bool flush(std::string* error) override { return m_file->flush(error); }

      private:
        std::unique_ptr<NewFileWriter> m_file;
    };

  private:
    std::string m_suffix;
};

// Another program removes one file after Start looked at it and before Start writes it.
class FileVanishes : public SystemCallsWrapper {
  public:
    explicit FileVanishes(std::string name) : m_name(std::move(name)) {}

    std::optional<PlannedWrite> lookAtFile(const FileName& name, TimeKinds kinds, bool identity,
                                           bool hold) override
    {
        if (name.whole() != m_name)
            return target().lookAtFile(name, kinds, identity, hold);
        // Not held open, which would keep it from being removed on Windows.
        std::optional<PlannedWrite> look = target().lookAtFile(name, kinds, identity, false);
        RemoveFile(name.whole());
        return look;
    }

  private:
    std::string m_name;
};

// A file system that stores a last-write time 2 s earlier than it was given, once, and
// reports success; as any but a plain local disk, it is read back after a write.
class StoresEarlier : public SystemCallsWrapper {
  public:
    explicit StoresEarlier(std::string name) : m_name(std::move(name)) {}

    OpenFolder openFolder(const std::string& folder) override
    {
        OpenFolder opened = target().openFolder(folder);
        opened.plainLocal = false;
        return opened;
    }
    SetResult setFileTimes(const FileName& name, const PlannedWrite& look,
                           const ExactTimes& times) override
    {
        ExactTimes stored = times;
        if (name.whole() == m_name && stored.lastWrite && !m_done) {
            stored.lastWrite->seconds -= 2;
            m_done = true;
        }
        return target().setFileTimes(name, look, stored);
    }

  private:
    std::string m_name;
    bool m_done = false;
};

class SystemFaultsTest : public TempFolderTest {
  protected:
    SystemFaultsTest() : TempFolderTest("kairon-faults", MakeCurrent::Yes) {}

    void SetUp() override
    {
        TempFolderTest::SetUp();
        for (const char* name : {"a", "b"}) {
            MakeFile(name, "content");
            SetHeld(name, kBefore, kBefore);
        }
    }

    // Start on files a and b, with the system calls given.
    PreviewRows Start(SystemCalls& system, std::string* journal)
    {
        PreviewRows rows;
        rows.assign({{"a", "old a", "2015/08/09 10:11:12"}, {"b", "old b", "2016/01/02 03:04:05"}});
        ApplyDates(
            rows, [] { return TimeKinds{}; }, kFormat, 2024,
            {stateFolder(), kStarted, CurrentDirectory()}, Reporter(), journal, system);
        return rows;
    }

    Texts StateFiles() const
    {
        Texts names;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(stateFolder(), ignored))
            names.push_back(entry.path().filename().string());
        return names;
    }

    const ExactTime kBefore{LocalSecondOf(2012, 3, 4, 5, 6, 7), 42};
    const ExactTime kWrittenA{LocalSecondOf(2015, 8, 9, 10, 11, 12), 0};
    const ExactTime kWrittenB{LocalSecondOf(2016, 1, 2, 3, 4, 5), 0};
};

TEST_F(SystemFaultsTest, AFullDiskWhileTheJournalIsWrittenChangesNoFile)
{
    FullDisk system(".journal");
    std::string journal;
    const PreviewRows rows = Start(system, &journal);

    const std::string path = (std::filesystem::path(stateFolder()) / kJournalName).string();
    EXPECT_EQ(reports, Texts{std::string(kJournalNotWritten) + "Cannot write file \"" + path +
                             "\". " + kNoSpace});
    EXPECT_EQ(journal, "");
    EXPECT_EQ(StateFiles(), Texts{}) << "the part of the journal written is left";
    EXPECT_EQ(HeldBy("a"), (Held{Kept(kBefore), Kept(kBefore)}));
    EXPECT_EQ(HeldBy("b"), (Held{Kept(kBefore), Kept(kBefore)}));
    EXPECT_EQ(rows[0].oldDate, "old a");
}

TEST_F(SystemFaultsTest, AFullDiskWhileTheRecordOfTheEndIsWrittenLosesNoTakeBack)
{
    FullDisk system(".stored");
    std::string journal;
    Start(system, &journal);

    EXPECT_EQ(reports, Texts{});
    EXPECT_EQ(HeldBy("a").write, Kept(kWrittenA));
    EXPECT_EQ(StateFiles(), Texts{kJournalName}) << "a record cut off is left beside the journal";

    // The journal alone judges by what Start asked for: both files are given back.
    std::string error;
    const auto counts = TakeBackJournal(
        journal, kStarted, [](const RestoreReport&, const JournalEntry&, const std::string&) {},
        &error, system);
    ASSERT_TRUE(counts) << error;
    EXPECT_EQ(counts->restored, 2);
    EXPECT_EQ(HeldBy("a"), (Held{Kept(kBefore), Kept(kBefore)}));
    EXPECT_EQ(HeldBy("b"), (Held{Kept(kBefore), Kept(kBefore)}));
}

TEST_F(SystemFaultsTest, AWriteStoredEarlierThanAskedIsReportedAndPutBack)
{
    StoresEarlier system("a");
    std::string journal;
    const PreviewRows rows = Start(system, &journal);

    EXPECT_EQ(reports, Texts{"Error setting time of a"});
    EXPECT_EQ(HeldBy("a"), (Held{Kept(kBefore), Kept(kBefore)}));
    EXPECT_EQ(HeldBy("b").write, Kept(kWrittenB));
    EXPECT_EQ(rows[1].oldDate, "2016/01/02 03:04:05");
    std::string error;
    const auto read = ReadJournal(journal, &error, system);
    ASSERT_TRUE(read) << error;
    ASSERT_EQ(read->entries.size(), 2u);
    EXPECT_EQ(read->entries[0].stored, std::nullopt) << "a file put back is not taken back";
}

TEST_F(SystemFaultsTest, AFileGoneBetweenTheLookAndTheWriteIsReportedAndNotRecorded)
{
    FileVanishes system("a");
    std::string journal;
    const PreviewRows rows = Start(system, &journal);

    EXPECT_EQ(reports, (Texts{"Error opening a", "Error opening a"}));
    EXPECT_EQ(rows[0].oldDate, "old a");
    EXPECT_EQ(rows[1].oldDate, "2016/01/02 03:04:05");
    EXPECT_EQ(HeldBy("b").write, Kept(kWrittenB));
    std::string error;
    const auto read = ReadJournal(journal, &error, system);
    ASSERT_TRUE(read) << error;
    ASSERT_EQ(read->entries.size(), 2u);
    EXPECT_TRUE(read->complete);
    EXPECT_EQ(read->entries[0].stored, std::nullopt) << "a file not written is not taken back";
    EXPECT_TRUE(read->entries[1].stored.has_value());
}

} // namespace
} // namespace kairon::filetimes
