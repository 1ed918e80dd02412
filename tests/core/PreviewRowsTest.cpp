#include "core/PreviewRows.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/RecordingListener.h"

namespace kairon {
namespace {

using Events = std::vector<std::string>;

using support::RecordingListener;

// Rows a, b, c, d with Old dates "old a" … and New dates "new a" …, and a listener that has
// heard nothing yet.
struct Fixture {
    PreviewRows rows;
    RecordingListener listener;

    Fixture()
    {
        std::vector<PreviewRow> made;
        for (const char* name : {"a", "b", "c", "d"})
            made.push_back({name, std::string("old ") + name, std::string("new ") + name});
        rows.assign(std::move(made));
        rows.setListener(&listener);
    }
    std::string describe() const
    {
        std::string text;
        for (int i = 0; i < rows.count(); ++i)
            text += rows[i].fileName + "|" + rows[i].oldDate + "|" + rows[i].newDate + ";";
        return text;
    }
};

TEST(PreviewRowsTest, ExchangeSwapsNamesAndOldDatesButNotNewDates)
{
    const struct {
        const char* name;
        int rowA, rowB;
        const char* rowsAfter;
        const char* event;
    } kCases[] = {
        {"down from the top", 0, 1, "b|old b|new a;a|old a|new b;c|old c|new c;d|old d|new d;",
         "changed 0-1"},
        {"up from the bottom", 3, 2, "a|old a|new a;b|old b|new b;d|old d|new c;c|old c|new d;",
         "changed 2-3"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.rows.exchange(c.rowA, c.rowB);
        EXPECT_EQ(f.describe(), c.rowsAfter);
        EXPECT_EQ(f.listener.events, Events{c.event});
    }
}

TEST(PreviewRowsTest, NestedUpdatesAnnounceOnceAtTheOutermostEnd)
{
    Fixture f;
    f.rows.beginUpdate();
    f.rows.beginUpdate();
    f.rows.setNewDate(3, "x");
    f.rows.endUpdate();
    EXPECT_TRUE(f.listener.events.empty());
    f.rows.setOldDate(1, "y");
    f.rows.exchange(1, 2);
    EXPECT_TRUE(f.listener.events.empty());
    f.rows.endUpdate();
    EXPECT_EQ(f.listener.events, Events{"changed 1-3"});
    EXPECT_EQ(f.describe(), "a|old a|new a;c|old c|new b;b|y|new c;d|old d|x;");

    // The range starts afresh; outside an update a change is told at once.
    f.listener.events.clear();
    f.rows.setNewDate(0, "z");
    f.rows.beginUpdate();
    f.rows.endUpdate();
    f.rows.beginUpdate();
    f.rows.setOldDate(2, "w");
    f.rows.endUpdate();
    EXPECT_EQ(f.listener.events, (Events{"changed 0-0", "changed 2-2"}));
}

TEST(PreviewRowsTest, AssignAnnouncesAResetThatCoversTheChanges)
{
    Fixture f;
    f.rows.assign({{"x", "old x", "new x"}});
    EXPECT_EQ(f.listener.events, Events{"reset"});
    EXPECT_EQ(f.describe(), "x|old x|new x;");

    f.listener.events.clear();
    f.rows.beginUpdate();
    f.rows.setNewDate(0, "changed");
    f.rows.clear();
    EXPECT_TRUE(f.listener.events.empty());
    f.rows.endUpdate();
    EXPECT_EQ(f.listener.events, Events{"reset"});
    EXPECT_EQ(f.rows.count(), 0);
}

TEST(PreviewRowsTest, RowsUpdateEndsOnAnExceptionAndCanBeInactive)
{
    Fixture f;
    try {
        RowsUpdate update(f.rows);
        f.rows.setNewDate(1, "x");
        f.rows.setNewDate(2, "y");
        throw std::runtime_error("stop");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(f.listener.events, Events{"changed 1-2"});

    f.listener.events.clear();
    {
        RowsUpdate inactive(f.rows, false);
        f.rows.setNewDate(0, "z");
        EXPECT_EQ(f.listener.events, Events{"changed 0-0"});
    }
    EXPECT_EQ(f.listener.events, Events{"changed 0-0"});
}

} // namespace
} // namespace kairon
