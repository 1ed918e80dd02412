/*
 * Builds the one table of controls the main window is made from, and does the arithmetic that
 * places the window and its controls. MakeDesign runs once, at the first call of FormDesign; the
 * lookups by name, component, field, time kind or role then search that constant table, so what
 * they return points into it and needs no copy. Places are kept in design pixels, and PlaceControl
 * turns them into window pixels with the scale its caller hands in.
 */
#include "behaviour/FormDesign.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "behaviour/Captions.h"
#include "filetimes/BaseDateSource.h"

namespace kairon::behaviour {
namespace {

// One row per component, read both by position in kComponents and by the enum's own value in
// RangeOf, so the rows must stay in the order of both. The columns are those of ComponentRange:
// years start between 1980 and 2100, first show 2003, and take increments from -119 to 119.
constexpr std::array<ComponentRange, 6> kRanges = {{
    {1980, 2100, 2003, -119, 119},
    {1, 12, 1, -11, 12},
    {1, 31, 1, -30, 31},
    {0, 23, 0, -23, 23},
    {0, 59, 0, -59, 59},
    {0, 59, 0, -59, 59},
}};

// The stem of a component's control names and its check box's caption.
constexpr std::array<std::array<const char*, 2>, 6> kComponentNames = {{
    {"Years", "&Years:"},
    {"Months", "M&onths:"},
    {"Days", "&Days:"},
    {"Hours", "&Hours:"},
    {"Minutes", "&Minutes:"},
    {"Seconds", "&Seconds:"},
}};

ControlDesign Control(std::string name, ControlKind kind, ControlRole role, std::string caption,
                      Rect rect, Anchor anchor)
{
    ControlDesign control;
    control.name = std::move(name);
    control.kind = kind;
    control.role = role;
    control.caption = std::move(caption);
    control.rect = rect;
    control.anchor = anchor;
    return control;
}

// For controls whose caption also names them: the accessible name and the access key are both
// derived from it, so changing the "&" in a caption moves its key as well.
ControlDesign Captioned(std::string name, ControlKind kind, ControlRole role, std::string caption,
                        Rect rect, Anchor anchor = Anchor::LeftTop)
{
    ControlDesign control =
        Control(std::move(name), kind, role, std::move(caption), rect, anchor);
    control.accessibleName = PlainCaption(control.caption);
    control.accessKey = AccessKeyOf(control.caption);
    return control;
}

ControlDesign ComponentBox(size_t i)
{
    const int top = 15 + kComponentPitch * static_cast<int>(i);
    ControlDesign box = Captioned(std::string(kComponentNames[i][0]) + "CheckBox",
                                  ControlKind::CheckBox, ControlRole::ComponentBox,
                                  kComponentNames[i][1], {8, top, 66, 21});
    box.component = kComponents[i];
    return box;
}

// Start and Increment share the row of their check box: component 2 (days) has its top at 15 + 26
// * 2 = 67. Having no caption, the field gets its accessible name from the stem, such as "Days
// start", and no access key. Every increment first shows 1; only the start value comes from the
// table.
ControlDesign ComponentField(size_t i, Field field)
{
    const int top = 15 + kComponentPitch * static_cast<int>(i);
    const bool start = field == Field::Start;
    const std::string stem = kComponentNames[i][0];
    ControlDesign control = Control(stem + (start ? "StartSpinEdit" : "IncSpinEdit"),
                                    ControlKind::SpinEdit, ControlRole::ComponentField, "",
                                    start ? Rect{80, top, 65, 22} : Rect{151, top, 66, 22},
                                    Anchor::LeftTop);
    control.accessibleName = stem + (start ? " start" : " increment");
    control.component = kComponents[i];
    control.field = field;
    const ComponentRange& r = kRanges[i];
    control.minValue = start ? r.startMin : r.incMin;
    control.maxValue = start ? r.startMax : r.incMax;
    control.value = start ? r.startValue : 1;
    return control;
}

// The time-kind boxes from top to bottom, each with its top edge.
constexpr struct {
    TimeKind kind;
    int top;
} kTimeKindBoxes[] = {
    {TimeKind::Creation, 177},
    {TimeKind::LastWrite, 200},
    {TimeKind::LastAccess, 224},
};
// Compares the counts only: a kind listed twice in place of another would still compile.
static_assert(std::size(kTimeKindBoxes) == filetimes::kTimeKinds.size(),
              "every time kind has its check box");

ControlDesign TimeKindBox(TimeKind kind, int top)
{
    const filetimes::TimeKindRow& row = filetimes::RowOf(kind);
    ControlDesign box = Captioned(row.boxName, ControlKind::CheckBox, ControlRole::TimeKindBox,
                                  row.caption, {8, top, 153, 17});
    box.timeKind = kind;
    box.checked = row.checkedAtStart;
    return box;
}

// A caption label before the control it gives the focus to, which the screen reader names as
// the label reads.
void AddCaptioned(std::vector<ControlDesign>& design, ControlDesign label, ControlDesign control)
{
    label.focusControl = control.name;
    // Cuts the label's last character, its colon, so that "Dates from:" names the control "Dates
    // from". A label passed in here must therefore end in one.
    control.accessibleName = label.accessibleName.substr(0, label.accessibleName.size() - 1);
    design.push_back(std::move(label));
    design.push_back(std::move(control));
}

// Where the base dates come from and the shift, below the time-kind boxes: after every other
// control in the tab order, so that the window's first controls keep their places.
void AddBaseDateControls(std::vector<ControlDesign>& design)
{
    using K = ControlKind;
    using R = ControlRole;
    ControlDesign sources = Control("DatesfromComboBox", K::DropDown, R::BaseDateSource, "",
                                    {80, 246, 137, 21}, Anchor::LeftTop);
    // The items follow the order of kBaseDateSources, so an item's index is also its source's
    // index in that table, and the first source is the one selected at start.
    for (const filetimes::BaseDateSource& source : filetimes::kBaseDateSources)
        sources.items.emplace_back(source.item);
    AddCaptioned(design,
                 Captioned("DatesfromLabel", K::Label, R::Caption, "Dates &from:", {8, 250, 70, 13}),
                 std::move(sources));
    AddCaptioned(design,
                 Captioned("ShiftbyLabel", K::Label, R::Caption, "Shif&t by:", {8, 277, 70, 13}),
                 Control("ShiftbyEdit", K::TextField, R::ShiftField, "", {80, 273, 137, 22},
                         Anchor::LeftTop));
}

std::vector<ControlDesign> MakeDesign()
{
    using K = ControlKind;
    using R = ControlRole;
    std::vector<ControlDesign> design;
    design.push_back(Captioned("StartfromLabel", K::Label, R::Caption, "Start from:", {80, 2, 65, 13}));
    design.push_back(
        Captioned("IncrementbyLabel", K::Label, R::Caption, "Increment by:", {151, 2, 66, 13}));
    design.push_back(Captioned("AutoupdatingLabel", K::Label, R::AutoUpdating, kAutoUpdatingOn,
                               {552, 2, 92, 13}, Anchor::RightTop));
    for (size_t i = 0; i < kComponents.size(); ++i)
        design.push_back(ComponentBox(i));
    // The fields come after all six boxes, not beside their own: Tab runs down the boxes first,
    // then through Start and Increment row by row.
    for (size_t i = 0; i < kComponents.size(); ++i) {
        design.push_back(ComponentField(i, Field::Start));
        design.push_back(ComponentField(i, Field::Increment));
    }
    design.push_back(Captioned("StartButton", K::Button, R::StartButton, "St&art",
                               {7, 314, 104, 32}, Anchor::LeftBottom));
    design.push_back(Captioned("Close", K::Button, R::CloseButton, "Clos&e", {115, 314, 104, 32},
                               Anchor::LeftBottom));
    design.push_back(Captioned("PreviewLabel", K::Label, R::Caption, "Previe&w:", {223, 2, 46, 13}));
    design.back().focusControl = "PreviewListView";
    design.push_back(Captioned("PreviewListView", K::List, R::PreviewList, "", {223, 15, 435, 331},
                               Anchor::AllEdges));
    design.back().accessibleName = "Preview";
    for (const auto& box : kTimeKindBoxes)
        design.push_back(TimeKindBox(box.kind, box.top));
    AddBaseDateControls(design);

    // Numbered last, over the finished list, so the positions follow the order of the calls above.
    // Labels keep -1 and use up no number: the Years box gets 0, the Years fields 6 and 7, the
    // Start button 18. A control inserted in the middle shifts all those after it.
    int tab = 0;
    for (ControlDesign& control : design)
        if (control.kind != K::Label)
            control.tabPosition = tab++;
    return design;
}

} // namespace

const ComponentRange& RangeOf(Component component)
{
    return kRanges[static_cast<size_t>(component)];
}

std::vector<std::string> ControlDesign::captions() const
{
    // Both texts are given whichever one is showing, since the design holds only the ON text.
    if (role == ControlRole::AutoUpdating)
        return {kAutoUpdatingOn, kAutoUpdatingOff};
    return {caption};
}

const std::vector<ControlDesign>& FormDesign()
{
    // Made on the first call and never changed afterwards; growing it later would invalidate the
    // pointers and names handed out.
    static const std::vector<ControlDesign> design = MakeDesign();
    return design;
}

const ControlDesign* FindControl(std::string_view name)
{
    for (const ControlDesign& control : FormDesign())
        if (control.name == name)
            return &control;
    return nullptr;
}

namespace {

// The match is read without a test for the end of the list, so the condition has to fit at least
// one control. A component, field or time kind added to its enum needs its control in MakeDesign
// before its name is asked for.
template <class Matches> const std::string& NameOfFirst(const Matches& matches)
{
    const auto& design = FormDesign();
    return std::find_if(design.begin(), design.end(), matches)->name;
}

} // namespace

const std::string& ComponentBoxName(Component component)
{
    return NameOfFirst([component](const ControlDesign& c) {
        return c.role == ControlRole::ComponentBox && c.component == component;
    });
}

const std::string& FieldName(Component component, Field field)
{
    return NameOfFirst([component, field](const ControlDesign& c) {
        return c.role == ControlRole::ComponentField && c.component == component &&
               c.field == field;
    });
}

const std::string& TimeKindBoxName(TimeKind kind)
{
    return NameOfFirst([kind](const ControlDesign& c) {
        return c.role == ControlRole::TimeKindBox && c.timeKind == kind;
    });
}

const std::string& ControlNameOf(ControlRole role)
{
    // Meant for a role that a single control has; for a shared role this gives the first in design
    // order.
    return NameOfFirst([role](const ControlDesign& c) { return c.role == role; });
}

Size InitialWindowSize(Size desktop, Size minimum)
{
    // Adding or taking 50 before the division, which cuts towards zero, rounds to the nearest: 70
    // % of 1365 is 955.5, computed as (95550 + 50) / 100 = 956. The product is 64 bits wide so
    // that it cannot overflow.
    const auto percent = [](int value, int share) {
        return static_cast<int>((int64_t{value} * share + (value >= 0 ? 50 : -50)) / 100);
    };
    return {std::max(minimum.width, percent(desktop.width, 70)),
            std::max(minimum.height, percent(desktop.height, 60))};
}

Point CentredIn(Rect workArea, Size window)
{
    // A window larger than the work area gets a negative offset and sticks out about equally on
    // both sides.
    return {workArea.left + (workArea.width - window.width) / 2,
            workArea.top + (workArea.height - window.height) / 2};
}

Point CascadedFrom(Rect workArea, Size window, const OtherWindow& other)
{
    const Point next{other.frame.left + other.titleHeight, other.frame.top + other.titleHeight};
    // Touching the edge still fits. On a work area 1920 wide, a window 1344 wide next to a frame
    // at 560 with a 30-pixel title bar would end at 590 + 1344 = 1934, so it goes back to the
    // corner.
    if (next.x + window.width > workArea.right() || next.y + window.height > workArea.bottom())
        return {workArea.left, workArea.top};
    return next;
}

int FontScalePercent(double userFontPoints)
{
    // Written as a negation so that a NaN size also ends at 100, not in the rounding below. 12.5
    // points give 125.
    if (!(userFontPoints > kDesignFontPoints))
        return 100;
    return static_cast<int>(std::lround(userFontPoints * 100 / kDesignFontPoints));
}

int ScaledPixels(int designPixels, int percent)
{
    // Rounds halves away from zero on both sides, so -66 at 125 % mirrors 66: -83 and 83.
    const int64_t scaled = int64_t{designPixels} * percent;
    return static_cast<int>((scaled + (scaled >= 0 ? 50 : -50)) / 100);
}

Rect PlaceControl(const ControlDesign& control, Size client, const DesignScale& scale)
{
    const Rect& d = control.rect;
    // The edges are scaled, not the width and height, so that two controls touching in the design
    // still touch after rounding.
    int left = scale(d.left), top = scale(d.top), right = scale(d.right()),
        bottom = scale(d.bottom());
    // The growth is measured against the scaled design size, so scaling alone moves nothing. At
    // scale 1 a client 865 wide is 200 wider: the auto-updating label moves from 552 to 752 and
    // the list widens from 435 to 635. A smaller client gives negative values, which pull the
    // anchored edges inwards.
    const int wider = client.width - scale(kDesignClientSize.width);
    const int taller = client.height - scale(kDesignClientSize.height);
    switch (control.anchor) {
    case Anchor::LeftTop:
        break;
    case Anchor::RightTop:
        left += wider;
        right += wider;
        break;
    case Anchor::LeftBottom:
        top += taller;
        bottom += taller;
        break;
    case Anchor::AllEdges:
        right += wider;
        bottom += taller;
        break;
    }
    return {left, top, right - left, bottom - top};
}

} // namespace kairon::behaviour
