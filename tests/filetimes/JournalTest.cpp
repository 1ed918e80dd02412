/*
 * Checks how a journal of file times is turned into text and back, and how journals live as files
 * in a folder. The plain tests work on strings in memory: format, parse, compare, then damage the
 * text and expect a refusal. The fixture tests write real files below a temporary folder, then
 * list, mark, stream or prune them and look at what is left on disk. Tests that run several cases
 * in one folder remove it before each case, so that the names and file counts they expect do not
 * depend on the case before.
 */
#include "filetimes/Journal.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filetimes/JournalDetail.h"
#include "support/TempFolder.h"

namespace kairon::filetimes {
namespace {

using namespace std::string_literals;
using Texts = std::vector<std::string>;

// The two entries differ on purpose: between them they choose all three kinds of time, one has a
// time before 1970, one has a chosen kind whose old time is unknown, and one name holds a line
// break, a percent sign and bytes that are not valid UTF-8.
Journal Sample()
{
    Journal journal;
    journal.started = {1704450612, 123456789};
    journal.folder = "/home/me/photos with blanks";
    // Each entry holds the name, the chosen kinds (creation, last access, last write), the time to
    // set, the times from before in the same order, and the stored times, empty here.
    journal.entries = {
        {"a.jpg", {false, false, true}, {1420000000, 0}, {std::nullopt, std::nullopt, {{5, 7}}}, {}},
        {"line\nbreak %20 \xff\x80 \x7f",
         {true, true, false},
         {-1000, 0},
         {std::nullopt, {{-86401, 999999999}}, std::nullopt},
         {}},
    };
    return journal;
}

TEST(JournalTest, AJournalReadsBackAsItWasWritten)
{
    const Journal journal = Sample();
    const std::string text = FormatJournal(journal);
    // In a file's line "-" stands for a kind not chosen and "?" for a chosen kind without a known
    // time. Seconds and nanoseconds are written side by side, not as one decimal number:
    // -86401.999999999 means -86401 s plus 999999999 ns, one nanosecond before -86400. The
    // header's kinds are those of all entries together.
    EXPECT_EQ(text, "kairon-journal 1\n"
                    "started 1704450612.123456789\n"
                    "folder /home/me/photos%20with%20blanks\n"
                    "kinds creation last-access last-write\n"
                    "files 2\n"
                    "1420000000.000000000 - - 5.000000007 a.jpg\n"
                    "-1000.000000000 ? -86401.999999999 - line%0Abreak%20%2520%20\xff\x80%20%7F\n");
    std::string error;
    const auto read = ParseJournal(text, &error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(*read, journal);
}

TEST(JournalTest, EveryByteOfANameSurvives)
{
    std::string every;
    // Starts at 1 because a zero byte cannot be part of a file name.
    for (int byte = 1; byte < 256; ++byte)
        every += static_cast<char>(byte);
    // "%%41" shows that decoding goes over the word just once: a second pass over the decoded name
    // would take its "%41" for an "A".
    for (const std::string& name : {every, "%"s, "%%41"s, "\r\n"s}) {
        const std::string word = EscapeName(name);
        // A blank separates the fields of a line and a line break ends it, so an escaped name must
        // contain neither.
        EXPECT_EQ(word.find_first_of(" \n\r\t"), std::string::npos);
        EXPECT_EQ(UnescapeName(word), name);
    }
}

TEST(JournalTest, DamagedJournalsAreRefused)
{
    const std::string good = FormatJournal(Sample());
    // Gives the good text up to the first place where the given words occur. cut("-1000.") thus
    // keeps the header with "files 2" and the first file's line, so that one appended line makes
    // the count right and only the fault in that line can cause the refusal.
    const auto cut = [&](const std::string& from) { return good.substr(0, good.find(from)); };
    const struct {
        const char* name;
        std::string text;
    } kCases[] = {
        {"empty", ""},
        {"another file", "hello\n"},
        {"cut in the header", cut("kinds")},
        {"cut after the first file", cut("-1000.")},
        {"a malformed escape", cut("-1000.") + "1.000000000 - - 5.000000007 bad%G1\n"},
        {"a time without its nanoseconds", cut("-1000.") + "1 - - 5.000000007 a\n"},
        {"a missing name", cut("-1000.") + "1.000000000 - - 5.000000007\n"},
        // A crash in the middle of the last line: the name is cut (IMG_10.jpg to IMG_1),
        // and must not stand for another file.
        {"the last line without its line break", good.substr(0, good.size() - 6)},
        {"only the line break missing", good.substr(0, good.size() - 1)},
        {"more files than it says", good + "1.000000000 - - 5.000000007 c.jpg\n"},
        {"more files said than present", cut("files") + "files 3\n" + good.substr(good.find("1420"))},
        {"a count no file system holds", cut("files") + "files 99999999999999999999\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(ParseJournal(c.text, &error));
        // A refusal must also come with a reason to show.
        EXPECT_NE(error, "");
    }
}

class JournalFolderTest : public support::TempFolderTest {
  protected:
    JournalFolderTest() : TempFolderTest("kairon-journals", MakeCurrent::No) {}
};

TEST_F(JournalFolderTest, WrittenJournalsAreListedAndMarked)
{
    Journal journal = Sample();
    std::string error;
    const auto first = WriteJournal(stateFolder(), journal, &error);
    ASSERT_TRUE(first) << error;
    // A second Start in the same instant gets a name of its own.
    const auto second = WriteJournal(stateFolder(), journal, &error);
    ASSERT_TRUE(second) << error;
    // Both journals have the same start time, from which the file name is made, so the second must
    // not overwrite the first.
    EXPECT_NE(*first, *second);
    // 1704450612 s is 10:30:12 UTC on 5 January 2024; the nanoseconds follow in the name.
    EXPECT_EQ(std::filesystem::path(*first).filename(), "20240105T103012.123456789Z.journal");
    EXPECT_EQ(ReadJournal(*second, &error), journal);
    ASSERT_TRUE(MarkTakenBack(*first, TakenBack::Partly, &error)) << error;
    EXPECT_EQ(TakenBackState(*first), TakenBack::Partly);
    ASSERT_TRUE(MarkTakenBack(*first, TakenBack::Wholly, &error)) << error;
    // The state is kept in marker files beside the journal. Going from Partly to Wholly has to
    // remove the old marker, or two states would stand side by side.
    EXPECT_FALSE(std::filesystem::exists(*first + ".partly-taken-back"));

    const auto listed = ListJournals(stateFolder());
    // The marker lies in the same folder but is not listed as a journal.
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].path, *first);
    EXPECT_EQ(listed[0].takenBack, TakenBack::Wholly);
    EXPECT_EQ(listed[1].takenBack, TakenBack::No);
    EXPECT_EQ(listed[1].started, journal.started);
    const auto summary = ReadJournalSummary(*second);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->files, 2);
    EXPECT_TRUE(summary->kinds.creation && summary->kinds.lastAccess && summary->kinds.lastWrite);
}

// A journal streamed while its Start plans: the entries given in steps as the plan makes
// them; finish() with the journal as it stands then. Each case is read back from the file.
TEST_F(JournalFolderTest, AStreamedJournalHoldsTheJournalItFinishesWith)
{
    // A line comes to about 88 bytes, so the 30000 entries make some 2.5 MiB of text.
    Journal many = Sample();
    many.entries.clear();
    // Enough lines for several pieces of a MiB.
    for (int i = 0; i < 30000; ++i)
        many.entries.push_back({"photos from the summer/IMG_" + std::to_string(i) + ".jpg",
                                {false, false, true},
                                {1420000000 + i, 0},
                                {std::nullopt, std::nullopt, {{1500000000 - i, 123456789}}},
                                {}});
    // A prefix of the same entries, so what was streamed from many still agrees with it.
    Journal fewer = many; // three of twelve files planned failed their looks
    fewer.entries.resize(9);
    Journal merged = many; // rows of one file: the planned entries changed after the looks
    merged.entries.resize(2);
    // The first entry now differs from the one streamed, and creation joins the kinds of the
    // header. This case therefore passes asPlanned as false.
    merged.entries[0].kinds.creation = true;
    const TimeKinds lastWrite{false, false, true};
    struct Case {
        const char* what;
        const Journal& journal;
        size_t mostFiles, planned;
        bool asPlanned;
        TimeKinds kinds; // the header's kinds before the end
        const char* filesLine;
    };
    // The count is padded to the width of the most files expected: with 12 at most, 9 files give
    // "files 09", so the header keeps its length when the final number is known. The reader has to
    // accept the leading zero.
    const Case cases[] = {
        {"all planned", many, 30000, 30000, true, lastWrite, "files 30000\n"},
        {"fewer than the most", fewer, 12, 9, true, lastWrite, "files 09\n"},
        {"entries merged", merged, 3, 3, false, lastWrite, "files 2\n"},
        {"more kinds than at first", many, 30000, 30000, true, TimeKinds::None(), "files 30000\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(stateFolder());
        std::string error;
        std::optional<std::string> path;
        {
            JournalStream stream(stateFolder(), c.journal, c.kinds, c.mostFiles);
            // The count is the total planned so far, not the size of a step, and the pointer stays
            // at the first entry. For 30000 files the calls give 0, 4096 and so on up to 28672,
            // then 30000 below; for 9 files only 0 and 9.
            for (size_t count = 0; count <= c.planned; count += 4096)
                stream.planned(many.entries.data(), count);
            stream.planned(many.entries.data(), c.planned);
            stream.taken();
            // The stream goes out of scope right after this, before the file is read back.
            path = stream.finish(c.journal, c.asPlanned, &error);
        }
        ASSERT_TRUE(path) << error;
        EXPECT_EQ(std::filesystem::path(*path).filename(), "20240105T103012.123456789Z.journal");
        EXPECT_EQ(ReadJournal(*path, &error), c.journal) << error;
        std::ifstream file(*path, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(file), {}};
        EXPECT_NE(text.find(c.filesLine), std::string::npos);
        const auto summary = ReadJournalSummary(*path);
        ASSERT_TRUE(summary);
        EXPECT_EQ(summary->files, static_cast<int>(c.journal.entries.size()));
        EXPECT_EQ(ListJournals(stateFolder()).size(), 1u) << "one file, whatever was rewritten";
    }
}

TEST_F(JournalFolderTest, AStreamedJournalThatCannotBeMadeLeavesNothing)
{
    const Journal journal = Sample();
    // A file where the state folder would be.
    std::ofstream(stateFolder() + "-file") << "x";
    std::string error;
    {
        JournalStream stream(stateFolder() + "-file", journal, TimeKinds{true, true, true}, 2);
        stream.planned(journal.entries.data(), 2);
        // Neither the constructor nor planned() reports the failure here; it comes out at
        // finish(), as an empty path and an error.
        EXPECT_EQ(stream.finish(journal, true, &error), std::nullopt);
    }
    // rfind from position 0 finds the text only at the very start; what follows it may differ
    // between systems.
    EXPECT_EQ(error.rfind("Cannot make the folder \"" + stateFolder() + "-file\". ", 0), 0u)
        << error;
    {
        // Gone without finishing (the plan ended by an error): no file is left.
        JournalStream stream(stateFolder(), journal, TimeKinds{true, true, true}, 2);
        stream.planned(journal.entries.data(), 2);
    }
    EXPECT_EQ(ListJournals(stateFolder()).size(), 0u);
}

// A journal goes only when it is both older than 30 days and not among the newest hundred. With 60
// old and 70 young ones, the 70 and the newest 30 of the old stay, which makes 100; with 10 old
// and 110 young, all 110 young stay and the old ones go.
TEST_F(JournalFolderTest, PruningKeepsTheNewestHundredOrThirtyDays)
{
    constexpr int64_t kDay = 86400;
    const ExactTime now{2000000000, 0};
    const struct {
        const char* name;
        int old, young; // journals older than 30 days, and younger
        size_t kept;
    } kCases[] = {
        {"few and old", 20, 0, 20},
        {"many and old", 130, 0, 100},
        {"many and young", 0, 130, 130},
        {"old ones beyond the newest hundred go", 60, 70, 100},
        {"young ones beyond a hundred stay", 10, 110, 110},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(stateFolder());
        Journal journal;
        std::string error;
        for (int i = 0; i < c.old + c.young; ++i) {
            // Ages fall as i grows, so journals are made oldest first, each with its own start
            // time. The old ones run from 400 days down to 367.75 at i = 129, the young ones stay
            // just below 29 days, so none comes near the limit of 30.
            const int64_t age = i < c.old ? 400 * kDay - i * kDay / 4 : 29 * kDay - i * 60;
            journal.started = {now.seconds - age, 0};
            const auto path = WriteJournal(stateFolder(), journal, &error);
            ASSERT_TRUE(path) << error;
            ASSERT_TRUE(MarkTakenBack(*path, TakenBack::Wholly, &error));
        }
        std::ofstream(stateFolder() + "/notes.txt") << "not a journal";
        const auto all = ListJournals(stateFolder());
        PruneJournals(stateFolder(), now);

        const auto kept = ListJournals(stateFolder());
        ASSERT_EQ(kept.size(), c.kept);
        EXPECT_EQ(kept.back().path, all.back().path);
        // The list runs from oldest to newest, so the survivors must be its tail: of 130 with 100
        // kept, the first one left is all[30].
        EXPECT_EQ(kept.front().path, all[all.size() - c.kept].path);
        size_t files = 0;
        for ([[maybe_unused]] const auto& entry :
             std::filesystem::directory_iterator(stateFolder()))
            ++files;
        // A journal and its marker for each one kept, plus notes.txt, which pruning must leave
        // alone.
        EXPECT_EQ(files, 2 * c.kept + 1); // the markers went with their journals
    }
}

TEST(JournalTest, StoredTimesAreReadBackWithTheJournalAndACutRecordIsNone)
{
    Journal journal = Sample();
    journal.entries[1].stored = ExactTimes{std::nullopt, {{-86400, 0}}, std::nullopt};
    const std::string text = FormatStoredTimes(journal);
    // Only entries with a stored time get a line, led by their index from 0, and the count is that
    // of the lines: the first entry has none, so one line with index 1 is written.
    EXPECT_EQ(text, "kairon-stored 1\nfiles 1\n1 - -86400.000000000 -\n");
    Journal read = Sample();
    ASSERT_TRUE(ParseStoredTimes(text, read));
    EXPECT_TRUE(read.complete);
    EXPECT_EQ(read.entries, journal.entries);

    const std::string kDamaged[] = {
        text.substr(0, text.size() - 1),            // cut in its last line
        "kairon-stored 1\nfiles 2\n1 - - -\n",     // cut after a line
        "kairon-stored 1\nfiles 1\n2 - - -\n",     // an entry the journal has not
        "kairon-stored 1\nfiles 2\n1 - - -\n0 - - -\n", // out of order
        "kairon-stored 1\nfiles 1\n1 - 5 -\n",     // a time without nanoseconds
    };
    for (const auto& damaged : kDamaged) {
        SCOPED_TRACE(damaged);
        Journal untouched = Sample();
        // All or nothing: a record that fails at its second line must not leave the first line's
        // times in the journal.
        EXPECT_FALSE(ParseStoredTimes(damaged, untouched));
        EXPECT_EQ(untouched, Sample());
    }
}

TEST_F(JournalFolderTest, AJournalIsReadALineAtATime)
{
    // A huge file named as a journal is refused at its first line, and a line longer than
    // any journal writes ends the reading, however long the file is.
    const std::string huge = (folder() / "huge.journal").string();
    {
        std::ofstream out(huge, std::ios::binary);
        // Without any line break the 8 MiB are a single line.
        const std::string block(1 << 20, 'x');
        for (int i = 0; i < 8; ++i)
            out << block;
    }
    std::string error;
    EXPECT_FALSE(ReadJournal(huge, &error));
    EXPECT_NE(error.find("longer than any journal"), std::string::npos) << error;
    EXPECT_FALSE(ReadJournalSummary(huge));

    const std::string text = FormatJournal(Sample());
    // A whole valid journal follows the wrong first line, and it must still be refused.
    std::ofstream((folder() / "other.journal").string(), std::ios::binary) << "hello\n" << text;
    EXPECT_FALSE(ReadJournal((folder() / "other.journal").string(), &error));
    EXPECT_EQ(error, "This is no journal of Kairon, or its header is damaged.");
}

TEST_F(JournalFolderTest, MarkersAndRecordsWithoutTheirJournalArePruned)
{
    Journal journal = Sample();
    std::string error;
    const auto kept = WriteJournal(stateFolder(), journal, &error);
    const auto removed = WriteJournal(stateFolder(), journal, &error);
    ASSERT_TRUE(kept && removed) << error;
    for (const auto& path : {*kept, *removed}) {
        ASSERT_TRUE(MarkTakenBack(path, TakenBack::Partly, &error)) << error;
        // No entry has a stored time here, yet the record file is written all the same.
        ASSERT_TRUE(WriteStoredTimes(path, journal, &error)) << error;
    }
    std::filesystem::remove(*removed);
    std::ofstream(stateFolder() + "/notes.txt.taken-back") << "not a marker of a journal";
    // With the start time as now, the journals have age 0, so the kept one cannot go for its age;
    // only the files whose journal was removed go.
    PruneJournals(stateFolder(), journal.started);

    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(stateFolder()))
        left.push_back(entry.path().filename().string());
    // The order of a directory iterator is not specified, so the names are sorted before the
    // comparison.
    std::sort(left.begin(), left.end());
    const std::string name = std::filesystem::path(*kept).filename().string();
    EXPECT_EQ(left, (Texts{name, name + ".partly-taken-back", name + ".stored",
                           "notes.txt.taken-back"}));
}

} // namespace
} // namespace kairon::filetimes
