// A file system that applies new times and then reports a failure: the file gets its
// message and keeps every time it had, and the other files are written. The fault layer
// (FaultLayer.cpp) makes utimensat fail with EIO, after doing its work, for one name.
#include <dlfcn.h>

#include <cerrno>
#include <cstdlib>

#include "FaultFixture.h"

namespace kairon::filetimes {
namespace {

constexpr const char* kFaultVariable = "KAIRON_FAULT_EIO";

class SetTimesFaultTest : public FaultFixture {
  protected:
    void SetUp() override
    {
        FaultFixture::SetUp();
        if (!LayerInPlace())
            GTEST_SKIP() << "the fault layer does not stand before the C library here, so a "
                            "failing file system cannot be shown";
    }
    void TearDown() override
    {
        unsetenv(kFaultVariable);
        FaultFixture::TearDown();
    }

    // True when utimensat on the named file really applies the times and fails.
    static bool LayerInPlace()
    {
        if (dlsym(RTLD_DEFAULT, "kairon_fault_layer_active") == nullptr)
            return false;
        MakeFile("probe");
        setenv(kFaultVariable, "probe", 1);
        const struct timespec times[2] = {Time(1), Time(2)};
        const bool failed = utimensat(AT_FDCWD, "probe", times, 0) != 0 && errno == EIO;
        unsetenv(kFaultVariable);
        return failed && StateOf("probe").write.tv_sec == 2;
    }
};

TEST_F(SetTimesFaultTest, AFailedSetKeepsEveryTime)
{
    const DateFields newDate = Fields(2001, 2, 3, 4, 5, 6);
    const struct {
        const char* name;
        TimeKinds kinds;
    } kCases[] = {
        {"last write", {false, false, true}},
        {"last access", {false, true, false}},
        {"last access and last write", {false, true, true}},
        // No creation-time attribute here: the creation time fails before the others.
        {"all three", {true, true, true}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        unsetenv(kFaultVariable);
        MakeFile("failing");
        SetOwnTimes("failing", Time(LocalSecond(2010, 1, 2, 3, 4, 5), 123456789),
                    Time(LocalSecond(2010, 6, 7, 8, 9, 10), 987654321));
        const FileState before = StateOf("failing");
        setenv(kFaultVariable, "failing", 1);

        EXPECT_EQ(WriteFileTimes("failing", newDate, c.kinds), WriteFailure::SetTime);
        EXPECT_EQ(StateOf("failing"), before);
    }
}

TEST_F(SetTimesFaultTest, StartReportsTheFileAndWritesTheOthers)
{
    MakeFile("a");
    MakeFile("failing");
    MakeFile("c");
    const FileState before = StateOf("failing");
    PreviewRows rows;
    rows.assign(FillPreviewRows({"a", "failing", "c"}, 0, SlashFormat(), Reporter()).rows);
    for (int i = 0; i < rows.count(); ++i)
        rows.setNewDate(i, "2001/02/03 04:05:06");
    setenv(kFaultVariable, "failing", 1);

    ApplyDates(
        rows,
        [] {
            return TimeKinds{false, true, true};
        },
        SlashFormat(), 2024, {stateFolder(), CurrentTime(), CurrentDirectory()}, Reporter());
    EXPECT_EQ(reports, Texts{"Error setting time of failing"});
    EXPECT_EQ(StateOf("failing"), before);
    EXPECT_EQ(rows[1].oldDate, "2010/06/07 08:09:10");
    for (const char* written : {"a", "c"}) {
        EXPECT_EQ(StateOf(written).write.tv_sec, LocalSecond(2001, 2, 3, 4, 5, 6)) << written;
        EXPECT_EQ(StateOf(written).access.tv_sec, LocalSecond(2001, 2, 3, 4, 5, 6)) << written;
    }
    EXPECT_EQ(rows[0].oldDate, "2001/02/03 04:05:06");
}

} // namespace
} // namespace kairon::filetimes
