/*
 * Checks the sizes, positions, captions and names of the form against worked cases, without
 * opening a window. Controls are looked up by name or role in one design table, and PlaceControl
 * turns a control's design rectangle into its place for a given client size and pixel scale. The
 * scale and the measuring of text are passed in as functions, so the tests use simple made-up ones
 * with results that can be worked out by hand. Nothing is changed by a test, so their order does
 * not matter.
 */
#include "behaviour/FormDesign.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "behaviour/Captions.h"

// The one design both windows are made from, and the rules they measure and place it by.
namespace kairon::behaviour {
namespace {

using Texts = std::vector<std::string>;

// The scale at which one design pixel is one screen pixel.
int AsDesigned(int pixels)
{
    return pixels;
}

int AtTwiceTheDpi(int pixels)
{
    return pixels * 2;
}

TEST(FormDesignTest, WindowSize)
{
    // The window takes 70 percent of the desktop's width and 60 percent of its height: 1920 * 0.7
    // = 1344 and 1080 * 0.6 = 648. Neither may fall below the design: 800 * 0.7 = 560 is raised to
    // 665. For the halves case, 1005 * 0.7 = 703.5 becomes 704.
    const struct {
        const char* name;
        Size desktop, expected;
    } kCases[] = {
        {"full HD", {1920, 1080}, {1344, 648}},
        {"small desktop keeps the design size", {800, 480}, {665, 301}},
        {"halves round away from zero", {1005, 1005}, {704, 603}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(InitialWindowSize(c.desktop, {665, 301}), c.expected);
    }
}

TEST(FormDesignTest, CentredOnTheWorkArea)
{
    // Half of the space left over goes before the window: (1280 - 896) / 2 = 192 and (800 - 480) /
    // 2 = 160. The position of the work area is added, so a window that fills it starts at its
    // corner.
    EXPECT_EQ(CentredIn({0, 0, 1280, 800}, {896, 480}), (Point{192, 160}));
    EXPECT_EQ(CentredIn({100, 40, 1000, 700}, {1000, 700}), (Point{100, 40}));
}

TEST(FormDesignTest, ANewWindowCascadesFromAnOpenOneWithinTheWorkArea)
{
    const Rect area{0, 0, 1280, 800};
    // A rectangle is left, top, width and height; the number after it is the title bar height,
    // added to both left and top. 354 + 30 + 896 = 1280 still fits, while 355 gives 1281 and sends
    // the window back. Both coordinates return to the corner even if only one edge was passed.
    const struct {
        const char* name;
        Rect workArea;
        OtherWindow other;
        Point expected;
    } kCases[] = {
        {"one title bar right of and below the other", area, {{192, 160, 896, 480}, 31}, {223, 191}},
        {"on a work area that does not start at 0", {100, 40, 1000, 760}, {{100, 40, 896, 480}, 23}, {123, 63}},
        {"just fits at the bottom right", area, {{354, 290, 896, 480}, 30}, {384, 320}},
        {"past the right edge: back to the top left", area, {{355, 100, 896, 480}, 30}, {0, 0}},
        {"past the bottom edge: back to the top left", {100, 40, 1000, 760}, {{100, 291, 896, 480}, 30}, {100, 40}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CascadedFrom(c.workArea, {896, 480}, c.other), c.expected);
    }
}

TEST(FormDesignTest, TheDesignScalesWithALargerFontThanItsOwn)
{
    // The design is drawn for 10 points, so the percentage is ten times the point size but never
    // under 100. Pixels are rounded to the nearest: 104 at 110 percent is 114.4 and gives 114, and
    // at 245 percent 254.8 gives 255.
    const struct {
        const char* name;
        double points;
        int percent, closeWidth;
    } kCases[] = {
        {"no font known", 0, 100, 104},
        {"a small font keeps the design", 9, 100, 104},
        {"the design's own size", 10, 100, 104},
        {"11 points", 11, 110, 114},
        {"18 points", 18, 180, 187},
        {"24.5 points", 24.5, 245, 255},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FontScalePercent(c.points), c.percent);
        EXPECT_EQ(ScaledPixels(104, FontScalePercent(c.points)), c.closeWidth);
    }
    EXPECT_EQ(ScaledPixels(-3, 150), -5); // halves round away from zero
}

TEST(FormDesignTest, AnchorsFollowTheClientArea)
{
    // A client area of 900 by 500 is 235 wider and 147 higher than the design. The list grows by
    // both, Close moves down by 147, the auto updating label moves right by 235 and the Days box
    // stays. The last case is the second one with every number doubled.
    const struct {
        const char* name;
        DesignScale scale;
        Size client;
        Rect list, close, autoUpdating, days;
    } kCases[] = {
        {"design size", &AsDesigned, {665, 353}, {223, 15, 435, 331}, {115, 314, 104, 32},
         {552, 2, 92, 13}, {8, 67, 66, 21}},
        {"grown", &AsDesigned, {900, 500}, {223, 15, 670, 478}, {115, 461, 104, 32},
         {787, 2, 92, 13}, {8, 67, 66, 21}},
        {"grown at 192 DPI", &AtTwiceTheDpi, {1800, 1000}, {446, 30, 1340, 956},
         {230, 922, 208, 64}, {1574, 4, 184, 26}, {16, 134, 132, 42}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PlaceControl(*FindControl("PreviewListView"), c.client, c.scale), c.list);
        EXPECT_EQ(PlaceControl(*FindControl("Close"), c.client, c.scale), c.close);
        EXPECT_EQ(PlaceControl(*FindControl("AutoupdatingLabel"), c.client, c.scale),
                  c.autoUpdating);
        EXPECT_EQ(PlaceControl(*FindControl("DaysCheckBox"), c.client, c.scale), c.days);
    }
}

TEST(FormDesignTest, AccessKeys)
{
    // The key is the letter after the mark, in lower case, and the plain caption is the text
    // without the mark. A mark at the very end names no key, gives 0 and is dropped as well.
    const struct {
        const char* caption;
        char32_t key;
        const char* plain;
    } kCases[] = {
        {"M&onths:", U'o', "Months:"},
        {"St&art", U'a', "Start"},
        {"&Years:", U'y', "Years:"},
        {"Start from:", 0, "Start from:"},
        {"ends in &", 0, "ends in "},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(AccessKeyOf(c.caption), c.key);
        EXPECT_EQ(PlainCaption(c.caption), c.plain);
    }
    EXPECT_EQ(LoweredKey(U'O'), U'o');
    EXPECT_EQ(LoweredKey(U'7'), U'7');
}

TEST(FormDesignTest, EveryAccessKeyNamesOneControl)
{
    std::set<char32_t> keys;
    for (const ControlDesign& control : FormDesign()) {
        if (control.accessKey == 0 || control.role == ControlRole::AutoUpdating)
            continue;
        // insert reports false for a letter already taken, so two controls that share a key fail
        // here with the name of the second.
        EXPECT_TRUE(keys.insert(control.accessKey).second) << control.name;
        // A label cannot take the focus itself, so its key is of use only if it names a control
        // that exists.
        if (control.kind == ControlKind::Label) {
            EXPECT_NE(FindControl(control.focusControl), nullptr) << control.name;
        }
    }
    // The six components, Start, Close, the preview, the source of the dates and the shift.
    EXPECT_EQ(keys.size(), 11u);
}

TEST(FormDesignTest, TheControlsOfAComponentOrTimeKindByName)
{
    // These names are the keys by which the controls are found in the design, so they must match
    // the table letter for letter. Note that an increment field is spelled with Inc.
    const struct {
        const char* name;
        std::string found;
        const char* expected;
    } kCases[] = {
        {"first component's box", ComponentBoxName(Component::Years), "YearsCheckBox"},
        {"last component's box", ComponentBoxName(Component::Seconds), "SecondsCheckBox"},
        {"a Start field", FieldName(Component::Months, Field::Start), "MonthsStartSpinEdit"},
        {"an Increment field", FieldName(Component::Months, Field::Increment), "MonthsIncSpinEdit"},
        {"creation", TimeKindBoxName(TimeKind::Creation), "cbCreation"},
        {"last write", TimeKindBoxName(TimeKind::LastWrite), "cbLastWrite"},
        {"last access", TimeKindBoxName(TimeKind::LastAccess), "cbLastAccess"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(c.found, c.expected) << c.name;
}

TEST(FormDesignTest, TabOrderAndNames)
{
    Texts order;
    int position = 0;
    for (const ControlDesign& control : FormDesign()) {
        // A negative position marks a control that the Tab key does not stop at, such as a label.
        if (control.tabPosition < 0)
            continue;
        // The table itself must be in tab order and count up from 0 without gaps or repeats; a
        // control inserted in the middle means renumbering those after it.
        EXPECT_EQ(control.tabPosition, position++) << control.name;
        order.push_back(control.name);
    }
    EXPECT_EQ(order, (Texts{"YearsCheckBox",        "MonthsCheckBox",     "DaysCheckBox",
                            "HoursCheckBox",        "MinutesCheckBox",    "SecondsCheckBox",
                            "YearsStartSpinEdit",   "YearsIncSpinEdit",   "MonthsStartSpinEdit",
                            "MonthsIncSpinEdit",    "DaysStartSpinEdit",  "DaysIncSpinEdit",
                            "HoursStartSpinEdit",   "HoursIncSpinEdit",   "MinutesStartSpinEdit",
                            "MinutesIncSpinEdit",   "SecondsStartSpinEdit", "SecondsIncSpinEdit",
                            "StartButton",          "Close",              "PreviewListView",
                            "cbCreation",           "cbLastWrite",        "cbLastAccess",
                            "DatesfromComboBox",    "ShiftbyEdit"}));
    EXPECT_EQ(FindControl("YearsIncSpinEdit")->accessibleName, "Years increment");
    EXPECT_EQ(FindControl("SecondsStartSpinEdit")->accessibleName, "Seconds start");
    EXPECT_EQ(FindControl("PreviewListView")->accessibleName, "Preview");
    EXPECT_EQ(FindControl("StartButton")->accessibleName, "Start");
    // A check box is read out by its caption without the access mark, colon included, whereas the
    // fields, which have no caption, carry names of their own.
    EXPECT_EQ(FindControl("MonthsCheckBox")->accessibleName, "Months:");
    EXPECT_EQ(FindControl("no such control"), nullptr);
}

TEST(FormDesignTest, WhereTheDatesComeFromAndTheShiftStandBelowTheTimeKinds)
{
    // Looked up by role, so the checks do not depend on the control's name; the name is compared
    // further down with the one its label points to.
    const ControlDesign& sources = *FindControl(ControlNameOf(ControlRole::BaseDateSource));
    const ControlDesign& shift = *FindControl(ControlNameOf(ControlRole::ShiftField));
    EXPECT_EQ(sources.kind, ControlKind::DropDown);
    EXPECT_EQ(sources.items,
              (Texts{"Last write", "Creation", "Last access", "Date taken", "Date in the name"}));
    EXPECT_EQ(sources.accessibleName, "Dates from");
    EXPECT_EQ(shift.kind, ControlKind::TextField);
    EXPECT_EQ(shift.accessibleName, "Shift by");
    const struct {
        const char* label;
        const char* caption;
        char32_t key;
        const ControlDesign* control;
    } kCases[] = {
        {"DatesfromLabel", "Dates &from:", U'f', &sources},
        {"ShiftbyLabel", "Shif&t by:", U't', &shift},
    };
    // These two rectangles bound the strip that the new rows must fit into: below the last time
    // kind and above the Start button.
    const Rect lastTimeKind = FindControl(TimeKindBoxName(TimeKind::LastAccess))->rect;
    const Rect start = FindControl("StartButton")->rect;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        const ControlDesign& label = *FindControl(c.label);
        EXPECT_EQ(label.caption, c.caption);
        EXPECT_EQ(label.accessKey, c.key);
        // The label's access key passes the focus on by name, so this name has to be that of the
        // control beside it.
        EXPECT_EQ(label.focusControl, c.control->name);
        // In the left column, between the time kinds and the buttons, inside the design.
        for (const Rect& r : {label.rect, c.control->rect}) {
            EXPECT_GE(r.top, lastTimeKind.bottom());
            EXPECT_LE(r.bottom(), start.top);
            EXPECT_LE(r.right(), FindControl("PreviewListView")->rect.left);
        }
    }
}

TEST(FormDesignTest, TheCaptionFontShrinksUntilEveryCaptionFits)
{
    // A face whose captions are `perPixel` tenths of a pixel wide per letter and pixel size.
    const auto face = [](int perPixel, Texts* measured = nullptr) {
        // The made-up face notes each text it is asked to measure when a vector is given. The
        // width is whole pixels with the fraction dropped: 13 letters at size 11 and half a pixel
        // each give 71, which is over 66.
        return [perPixel, measured](int pixels, const std::string& text) {
            if (measured)
                measured->push_back(text);
            return static_cast<int>(text.size()) * pixels * perPixel / 10;
        };
    };
    // At half a pixel per letter and pixel, "Increment by:" (13 letters in 66 pixels) first fits
    // at 10 pixels.
    EXPECT_EQ(FittingCaptionPixels(face(5), 0, &AsDesigned), 10);
    // At 0.4 the same caption takes 57 of its 66 pixels at size 11, so nothing has to shrink.
    EXPECT_EQ(FittingCaptionPixels(face(4), 0, &AsDesigned), 11);
    // Here the caption takes 26 pixels for each pixel of size, so the shrinking stops at the lower
    // limit instead of going on towards nothing.
    EXPECT_EQ(FittingCaptionPixels(face(20), 0, &AsDesigned), kSmallestCaptionPixels);
    // Twice the DPI doubles the room to 132 pixels, and the caption that needs 71 at size 11 now
    // fits without shrinking.
    EXPECT_EQ(FittingCaptionPixels(face(5), 0, &AtTwiceTheDpi), 11);

    Texts measured;
    FittingCaptionPixels(face(4, &measured), 0, &AsDesigned);
    // The text shown while updating is off must be measured beforehand, as the label can change to
    // it later when the font is already chosen.
    EXPECT_NE(std::find(measured.begin(), measured.end(), "Auto updating: OFF"), measured.end());
    EXPECT_NE(std::find(measured.begin(), measured.end(), "Preview:"), measured.end());
}

} // namespace
} // namespace kairon::behaviour
