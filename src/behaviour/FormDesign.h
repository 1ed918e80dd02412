#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "behaviour/FormView.h"
#include "core/Recoding.h"

// The one design of the main window: every control with its caption, place and names, the
// window's title, sizes and column headers. Both windows create their controls from it.
namespace kairon::behaviour {

// KAIRON_VERSION is the project's version (src/behaviour/CMakeLists.txt).
inline constexpr const char* kApplicationTitle = "Kairon Addon " KAIRON_VERSION;
inline constexpr std::array<const char*, 3> kPreviewColumnHeaders = {"Filename", "Old date",
                                                                     "New date"};
inline constexpr const char* kAutoUpdatingOn = "Auto &updating: ON";
inline constexpr const char* kAutoUpdatingOff = "Auto &updating: OFF";

struct Size {
    int width = 0, height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Point {
    int x = 0, y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
    int left = 0, top = 0, width = 0, height = 0;
    int right() const { return left + width; }
    int bottom() const { return top + height; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// The client area the controls are placed in, and the distance between two component rows
// (design pixels, 96 DPI).
inline constexpr Size kDesignClientSize{665, 353};
inline constexpr int kComponentPitch = 26;

// Design pixels in window pixels (the DPI's share, or as they stand).
using DesignScale = std::function<int(int designPixels)>;

// A component's field ranges and the Start field's design value.
struct ComponentRange {
    int32_t startMin, startMax, startValue;
    int32_t incMin, incMax;
};
const ComponentRange& RangeOf(Component component);

enum class ControlKind { Label, CheckBox, SpinEdit, Button, List, DropDown, TextField };

// The edges a control keeps its design distance to as the window grows.
enum class Anchor { LeftTop, RightTop, LeftBottom, AllEdges };

// What a control stands for in the behaviour.
enum class ControlRole {
    Caption,        // a label that only names what follows it
    AutoUpdating,   // the label that shows whether auto-updating is on
    ComponentBox,   // a component's check box
    ComponentField, // a component's Start or Increment field
    StartButton,
    CloseButton,
    PreviewList,
    TimeKindBox,    // a check box of a time that Start writes
    BaseDateSource, // the drop-down of where the base dates come from
    ShiftField,     // the field of the shift every base date is moved by
};

struct ControlDesign {
    std::string name; // the control's object name
    ControlKind kind = ControlKind::Label;
    ControlRole role = ControlRole::Caption;
    std::string caption; // "&" marks the access key; empty for the fields and the list
    Rect rect;           // design pixels
    Anchor anchor = Anchor::LeftTop;
    int tabPosition = -1; // -1 for a control that takes no focus
    std::string accessibleName;
    char32_t accessKey = 0;   // lowered; 0 for none
    std::string focusControl; // a label's: the control its access key gives the focus to
    Component component = Component::Years; // for ComponentBox and ComponentField
    Field field = Field::Start;             // for ComponentField
    TimeKind timeKind = TimeKind::LastWrite; // for TimeKindBox
    bool checked = false;                    // a check box's state at start
    int minValue = 0, maxValue = 0, value = 0; // a field's range and first value
    std::vector<std::string> items;            // a drop-down's items, the first selected

    // Every caption the control ever shows (the auto-updating label has two).
    std::vector<std::string> captions() const;
};

// The controls in the order they are made, which is also their tab order (the tab positions
// grow along it) and the order a screen reader reads them in.
const std::vector<ControlDesign>& FormDesign();

// The control of that name; nullptr for another name.
const ControlDesign* FindControl(std::string_view name);

// The names of a component's check box and fields, and of a time kind's check box.
const std::string& ComponentBoxName(Component component);
const std::string& FieldName(Component component, Field field);
const std::string& TimeKindBoxName(TimeKind kind);

// The names of the drop-down of base-date sources and of the shift's field.
const std::string& ControlNameOf(ControlRole role);

// The size the window opens at: 70 % of the desktop's width and 60 % of its height (halves
// rounded away from zero), never below the minimum.
Size InitialWindowSize(Size desktop, Size minimum);

// The window's place, centred on the work area.
Point CentredIn(Rect workArea, Size window);

// Another window of the program that is open already: its frame on the screen and the
// height of its title bar (window pixels).
struct OtherWindow {
    Rect frame;
    int titleHeight = 0;
};

// The place of a new window while another is open: one title bar's height right of and below
// it, so that both show; back to the work area's top left corner when that would push the
// new window over the work area's right or bottom edge.
Point CascadedFrom(Rect workArea, Size window, const OtherWindow& other);

// The font size, in points, that the design suits: the usual size of a Linux desktop's font.
inline constexpr double kDesignFontPoints = 10.0;

// The design's scale for the user's font, in percent: a larger font than the design's
// scales it by the same ratio, as a higher DPI does; a smaller one (or none known, 0) keeps
// it at 100.
int FontScalePercent(double userFontPoints);

// Design pixels at a scale in percent, rounded to the nearest pixel.
int ScaledPixels(int designPixels, int percent);

// A control's rectangle in a client area: its design rectangle, each edge scaled from design
// pixels, moved or grown with the client area by its anchors.
Rect PlaceControl(const ControlDesign& control, Size client, const DesignScale& scale);

} // namespace kairon::behaviour
