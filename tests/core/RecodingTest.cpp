#include "core/Recoding.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/Dates.h"
#include "support/RecordingListener.h"

namespace kairon {
namespace {

// The window's component controls as plain values; unlisted components are unchecked.
class FakeSettings : public ComponentSettings {
  public:
    FakeSettings() = default;
    FakeSettings(std::initializer_list<std::pair<Component, ComponentSetting>> checked)
    {
        for (const auto& [component, setting] : checked)
            at(component) = setting;
    }
    ComponentSetting setting(Component component) const override
    {
        return m_values[static_cast<size_t>(component)];
    }
    ComponentSetting& at(Component component) { return m_values[static_cast<size_t>(component)]; }

  private:
    std::array<ComponentSetting, 6> m_values{};
};

std::pair<Component, ComponentSetting> Checked(Component component, int32_t start,
                                               int32_t increment)
{
    return {component, ComponentSetting{true, start, increment}};
}

DateTimeValue At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return EncodeDateTime(support::Fields(year, month, day, hour, minute, second));
}

const FormatSettings kFormat = support::SlashFormat();

// The files' BaseDates by name; an unknown name fails like a missing file.
struct FakeFiles {
    std::map<std::string, DateTimeValue> dates;
    std::function<void(const std::string&)> onRead;

    BaseDateReader reader()
    {
        return [this](const std::string& name) {
            if (onRead)
                onRead(name);
            const auto found = dates.find(name);
            if (found == dates.end())
                throw EConvertError(kInvalidDateEncode);
            return found->second;
        };
    }
};

// Rows named f0, f1, … whose New date column starts as "untouched"; files f0.. carry bases.
struct Pass {
    FakeFiles files;
    PreviewRows rows;
    BaseDateReader reader = files.reader();

    explicit Pass(const std::vector<DateTimeValue>& bases, int extraRows = 0)
    {
        std::vector<PreviewRow> made;
        for (size_t i = 0; i < bases.size() + static_cast<size_t>(extraRows); ++i) {
            const std::string name = "f" + std::to_string(i);
            if (i < bases.size())
                files.dates[name] = bases[i];
            made.push_back({name, "old " + name, "untouched"});
        }
        rows.assign(std::move(made));
    }
    void recompute(const ComponentSettings& settings, bool autoUpdate = true)
    {
        RecomputePreview(rows, {settings, reader, kFormat}, autoUpdate);
    }
    void randomize(const ComponentSettings& settings, RandomGenerator& random)
    {
        RandomizePreview(rows, {settings, reader, kFormat}, random);
    }
    std::vector<std::string> newDates() const
    {
        std::vector<std::string> texts;
        for (int i = 0; i < rows.count(); ++i)
            texts.push_back(rows[i].newDate);
        return texts;
    }
};

using support::RecordingListener;

using Texts = std::vector<std::string>;

TEST(RecomputePreviewTest, SequencesAndTheirFailures)
{
    using C = Component;
    const struct {
        const char* name;
        std::vector<DateTimeValue> bases;
        FakeSettings settings;
        Texts expected;    // "untouched" for rows the pass did not reach
        const char* error; // nullptr when the pass succeeds
    } kCases[] = {
        {"days from the 1st keep each file's time of day",
         {At(2013, 5, 17, 8, 15, 30), At(2013, 5, 3, 23, 59, 59), At(2013, 5, 30)},
         {Checked(C::Days, 1, 1)},
         {"2013/05/01 08:15:30", "2013/05/02 23:59:59", "2013/05/03 00:00:00"},
         nullptr},
        {"months from 31 May are clamped row by row",
         std::vector(5, At(2012, 5, 31, 10)),
         {Checked(C::Months, 1, 1)},
         {"2012/01/31 10:00:00", "2012/02/29 10:00:00", "2012/03/31 10:00:00",
          "2012/04/30 10:00:00", "2012/05/31 10:00:00"},
         nullptr},
        {"year 2013 on 29 February is no date",
         {At(2012, 2, 29, 12, 5, 7)},
         {Checked(C::Years, 2013, 0)},
         {"untouched"},
         "'2013/2/29 12:5:7.0' is not a valid date and time"},
        {"a year step from 29 February is clamped",
         {At(2012, 2, 29, 12), At(2012, 2, 29, 12)},
         {Checked(C::Years, 2012, 1)},
         {"2012/02/29 12:00:00", "2013/02/28 12:00:00"},
         nullptr},
        {"days move by whole days into March",
         std::vector(3, At(2013, 2, 10, 9)),
         {Checked(C::Days, 28, 1)},
         {"2013/02/28 09:00:00", "2013/03/01 09:00:00", "2013/03/02 09:00:00"},
         nullptr},
        {"hours carry into the next day",
         std::vector(3, At(2013, 6, 10, 5, 30)),
         {Checked(C::Hours, 22, 1)},
         {"2013/06/10 22:30:00", "2013/06/10 23:30:00", "2013/06/11 00:30:00"},
         nullptr},
        {"a negative day step reaches the month before",
         std::vector(3, At(2013, 3, 15, 7)),
         {Checked(C::Days, 1, -1)},
         {"2013/03/01 07:00:00", "2013/02/28 07:00:00", "2013/02/27 07:00:00"},
         nullptr},
        {"minutes are set before seconds carry into them",
         std::vector(2, At(2013, 5, 17, 8, 15, 31)),
         {Checked(C::Minutes, 0, 30), Checked(C::Seconds, 59, 1)},
         {"2013/05/17 08:00:59", "2013/05/17 08:31:00"},
         nullptr},
        {"the month is set before the day",
         {At(2012, 3, 31, 10)},
         {Checked(C::Months, 2, 0), Checked(C::Days, 1, 0)},
         {"untouched"},
         "'2012/2/31 10:0:0.0' is not a valid date and time"},
        {"start 65535 keeps the field and still steps",
         std::vector(2, At(2013, 5, 17, 8)),
         {Checked(C::Days, 65535, 1)},
         {"2013/05/17 08:00:00", "2013/05/18 08:00:00"},
         nullptr},
        {"start -1 keeps the field",
         {At(2013, 5, 17, 8)},
         {Checked(C::Hours, -1, 0)},
         {"2013/05/17 08:00:00"},
         nullptr},
        {"start 65536 acts as 0",
         {At(2013, 5, 17, 8, 9)},
         {Checked(C::Hours, 65536, 0), Checked(C::Minutes, 65536 + 7, 0)},
         {"2013/05/17 00:07:00"},
         nullptr},
        {"year 65536 is the year 0",
         {At(2013, 5, 17, 8)},
         {Checked(C::Years, 65536, 0)},
         {"untouched"},
         "'0/5/17 8:0:0.0' is not a valid date and time"},
        {"nothing checked writes each file's own date to the second",
         {At(2013, 5, 17, 8, 15, 31), At(1975, 1, 2, 3, 4, 5)},
         {},
         {"2013/05/17 08:15:31", "1975/01/02 03:04:05"},
         nullptr},
        {"a failure at row 1 keeps row 0's new text",
         {At(2013, 5, 10, 14, 7, 23), At(2013, 4, 14, 14, 7, 23), At(2013, 5, 1)},
         {Checked(C::Days, 31, 0)},
         {"2013/05/31 14:07:23", "untouched", "untouched"},
         "'2013/4/31 14:7:23.0' is not a valid date and time"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Pass pass(c.bases);
        try {
            pass.recompute(c.settings);
            EXPECT_EQ(c.error, nullptr) << "the pass succeeded";
        } catch (const EConvertError& e) {
            EXPECT_STREQ(e.what(), c.error ? c.error : "(no error expected)");
        }
        EXPECT_EQ(pass.newDates(), c.expected);
    }
}

TEST(RecomputePreviewTest, FailureKeepsLaterRowsAndEndsTheUpdate)
{
    const struct {
        const char* name;
        bool autoUpdate;
        Texts expected;
        std::vector<std::string> events;
    } kCases[] = {
        {"auto-update on writes the rows before the failure",
         true,
         {"2013/05/01 10:00:00", "untouched", "untouched"},
         {"changed 0-0"}},
        {"auto-update off writes nothing and still fails",
         false,
         {"untouched", "untouched", "untouched"},
         {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Row 1 names a file that cannot be read.
        Pass pass({At(2013, 5, 20, 10)}, 2);
        pass.files.dates["f2"] = At(2013, 5, 20, 10);
        pass.files.dates.erase("f1");
        RecordingListener listener;
        pass.rows.setListener(&listener);
        const FakeSettings settings{Checked(Component::Days, 1, 1)};
        try {
            pass.recompute(settings, c.autoUpdate);
            ADD_FAILURE() << "the pass should have failed";
        } catch (const EConvertError& e) {
            EXPECT_STREQ(e.what(), kInvalidDateEncode);
        }
        EXPECT_EQ(pass.newDates(), c.expected);
        EXPECT_EQ(listener.events, c.events);
        // The update was ended: a later change is announced at once.
        listener.events.clear();
        pass.rows.setNewDate(2, "later");
        EXPECT_EQ(listener.events, std::vector<std::string>{"changed 2-2"});
    }
}

TEST(RecomputePreviewTest, EachPassStartsFromTheFilesNotFromTheColumn)
{
    Pass pass({At(2013, 5, 17, 8), At(2013, 6, 2, 9), At(2013, 7, 3, 10)});
    RecordingListener listener;
    pass.rows.setListener(&listener);
    const FakeSettings settings{Checked(Component::Days, 5, 2)};
    pass.recompute(settings);
    const Texts first = pass.newDates();
    EXPECT_EQ(first, (Texts{"2013/05/05 08:00:00", "2013/06/07 09:00:00", "2013/07/09 10:00:00"}));
    EXPECT_EQ(listener.events, std::vector<std::string>{"changed 0-2"});
    pass.rows.setListener(nullptr);

    for (int i = 0; i < pass.rows.count(); ++i)
        pass.rows.setNewDate(i, "garbage");
    pass.recompute(settings);
    EXPECT_EQ(pass.newDates(), first);

    pass.files.dates["f1"] = At(2014, 1, 20, 11, 12, 13);
    pass.recompute(settings);
    EXPECT_EQ(pass.newDates()[1], "2014/01/07 11:12:13");
}

TEST(RecomputePreviewTest, SettingsAreReadForEachRow)
{
    // The window changes a field while the pass runs: reading file f1 moves the Start.
    Pass pass(std::vector(3, At(2013, 5, 17, 8)));
    FakeSettings settings{Checked(Component::Days, 1, 1)};
    pass.files.onRead = [&](const std::string& name) {
        if (name == "f1")
            settings.at(Component::Days).start = 10;
    };
    pass.recompute(settings);
    EXPECT_EQ(pass.newDates(),
              (Texts{"2013/05/01 08:00:00", "2013/05/11 08:00:00", "2013/05/12 08:00:00"}));
}

// Each field of a decoded value, by component.
int FieldValue(DateTimeValue value, Component component)
{
    const DateFields f = DecodeDateTime(value);
    switch (component) {
    case Component::Years:
        return f.year;
    case Component::Months:
        return f.month;
    case Component::Days:
        return f.day;
    case Component::Hours:
        return f.hour;
    case Component::Minutes:
        return f.minute;
    case Component::Seconds:
        return f.second;
    }
    return -1;
}

TEST(RecodeRandomTest, DrawsCoverExactlyTheRange)
{
    using C = Component;
    const struct {
        const char* name;
        Component component;
        int32_t start, increment;
        int low, high;
    } kCases[] = {
        {"years take the increment as the width", C::Years, 2003, 5, 2003, 2008},
        {"year increment 0 gives the start", C::Years, 2003, 0, 2003, 2003},
        {"year increment -1 gives the start", C::Years, 2003, -1, 2003, 2003},
        {"year increment below -1 is an empty range", C::Years, 2003, -7, 2003, 2003},
        {"months take the increment as the upper end", C::Months, 3, 6, 3, 6},
        {"months 5 to 5", C::Months, 5, 5, 5, 5},
        {"months 5 to 4 is an empty range", C::Months, 5, 4, 5, 5},
        {"months 5 to -20 is an empty range", C::Months, 5, -20, 5, 5},
        {"any hour of the day", C::Hours, 0, 23, 0, 23},
        {"days 1 to 28", C::Days, 1, 28, 1, 28},
        {"seconds 10 to 12", C::Seconds, 10, 12, 10, 12},
    };
    const DateTimeValue base = At(2012, 1, 15, 13, 45, 27);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        RandomGenerator random;
        random.seed(12345);
        const FakeSettings settings{Checked(c.component, c.start, c.increment)};
        std::set<int> seen;
        for (int draw = 0; draw < 600; ++draw) {
            const DateTimeValue value = RecodeRandom(base, settings, kFormat, random);
            seen.insert(FieldValue(value, c.component));
            for (Component other : kComponents) {
                if (other != c.component) {
                    ASSERT_EQ(FieldValue(value, other), FieldValue(base, other));
                }
            }
        }
        std::set<int> range;
        for (int v = c.low; v <= c.high; ++v)
            range.insert(v);
        EXPECT_EQ(seen, range);
    }
}

TEST(RandomGeneratorTest, SmallCountsGiveZeroAndAdvance)
{
    for (const int32_t n : {0, 1, -1, -2147483647 - 1}) {
        SCOPED_TRACE(n);
        RandomGenerator random, reference;
        random.seed(777);
        reference.seed(777);
        for (int step = 0; step < 5; ++step) {
            EXPECT_EQ(random.below(n), 0);
            reference.below(1000);
            EXPECT_EQ(random.state(), reference.state());
        }
        EXPECT_NE(random.state(), 777u);
    }
}

TEST(RandomGeneratorTest, DrawsStayBelowTheCount)
{
    RandomGenerator random;
    random.seed(1);
    for (const int32_t n : {2, 3, 7, 1000, 2147483647}) {
        SCOPED_TRACE(n);
        for (int draw = 0; draw < 1000; ++draw) {
            const int32_t value = random.below(n);
            ASSERT_GE(value, 0);
            ASSERT_LT(value, n);
        }
    }
}

TEST(RandomizePreviewTest, DrawsRowByRowInComponentOrder)
{
    const std::vector<DateTimeValue> bases{At(2013, 5, 17, 8, 1, 2), At(2012, 2, 3, 4, 5, 6),
                                           At(2011, 11, 28, 23, 58, 59), At(2010, 1, 1)};
    Pass pass(bases);
    // Listed out of order: the pass must still draw months before hours.
    const FakeSettings settings{Checked(Component::Hours, 0, 23),
                                Checked(Component::Months, 1, 12)};
    RandomGenerator random, byHand;
    random.seed(4242);
    byHand.seed(4242);
    pass.randomize(settings, random);

    Texts expected;
    for (const DateTimeValue base : bases) {
        DateFields f = DecodeDateTime(base);
        f.month = static_cast<uint16_t>(1 + byHand.below(12));
        f.hour = static_cast<uint16_t>(byHand.below(24));
        expected.push_back(FormatPreviewDate(EncodeDateTime(f), kFormat));
    }
    EXPECT_EQ(pass.newDates(), expected);
    EXPECT_EQ(random.state(), byHand.state());
}

TEST(RandomizePreviewTest, NothingCheckedWritesEachBaseDateWithoutDrawing)
{
    Pass pass({At(2013, 5, 17, 8, 15, 31), At(2001, 12, 31, 23, 59, 59)});
    RecordingListener listener;
    pass.rows.setListener(&listener);
    RandomGenerator random;
    random.seed(99);
    pass.randomize(FakeSettings{}, random);
    EXPECT_EQ(pass.newDates(), (Texts{"2013/05/17 08:15:31", "2001/12/31 23:59:59"}));
    EXPECT_EQ(random.state(), 99u);
    EXPECT_EQ(listener.events, std::vector<std::string>{"changed 0-1"});
}

TEST(RandomizePreviewTest, InvalidDrawStopsThePassAtItsRow)
{
    // Day 31 for every row: fine in May, not in April.
    Pass pass({At(2013, 5, 10, 14, 7, 23), At(2013, 4, 14, 14, 7, 23), At(2013, 5, 1)});
    RecordingListener listener;
    pass.rows.setListener(&listener);
    RandomGenerator random;
    random.seed(5);
    try {
        pass.randomize(FakeSettings{Checked(Component::Days, 31, 31)}, random);
        ADD_FAILURE() << "the pass should have failed";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'2013/4/31 14:7:23.0' is not a valid date and time");
    }
    EXPECT_EQ(pass.newDates(), (Texts{"2013/05/31 14:07:23", "untouched", "untouched"}));
    EXPECT_EQ(listener.events, std::vector<std::string>{"changed 0-0"});
}

} // namespace
} // namespace kairon
