#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <exception>
#include <string>
#include <utility>

#include "core/DateTime.h"
#include "core/FormatSettings.h"
#include "core/PreviewRows.h"
#include "core/Random.h"

namespace kairon {

// The six date components, in the order every pass handles them.
enum class Component { Years, Months, Days, Hours, Minutes, Seconds };
inline constexpr std::array<Component, 6> kComponents{Component::Years,   Component::Months,
                                                      Component::Days,    Component::Hours,
                                                      Component::Minutes, Component::Seconds};

// One component's check box, Start field and Increment field.
struct ComponentSetting {
    bool enabled = false;
    int32_t start = 0;
    int32_t increment = 0;
};

// The window's component controls, read afresh whenever a pass needs them.
class ComponentSettings {
  public:
    virtual ~ComponentSettings() = default;
    virtual ComponentSetting setting(Component component) const = 0;
};

// Raised for a file whose BaseDate's source gives it none, where the pass goes on: the row
// shows text ("no date taken") as its New date.
class NoBaseDate : public std::exception {
  public:
    explicit NoBaseDate(std::string text) : m_text(std::move(text)) {}
    const char* what() const noexcept override { return m_text.c_str(); }
    const std::string& text() const { return m_text; }

  private:
    std::string m_text;
};

// Reads a file's BaseDate; throws EConvertError when it cannot be read, NoBaseDate when its
// source gives it none and the row shows that.
using BaseDateReader = std::function<DateTimeValue(const std::string& fileName)>;

// Makes row `row`'s New date text from its BaseDate. It may run on any thread, for the rows
// in any order, and throws EConvertError where the row's date cannot be made.
using RowRecoder = std::function<std::string(int row, DateTimeValue base)>;

// Hands every row's text, as make(row, BaseDate) gives it, to use(row, text) on the calling
// thread, rows in order; the files may be read and the texts made ahead, on other threads.
// A row whose source gives no BaseDate gets NoBaseDate's text. Where reading row i's BaseDate
// or making its text failed, the error it raised is thrown in place of use(i). An error thrown by use ends the reading and propagates.
using BaseDateBatchReader =
    std::function<void(const PreviewRows& rows, const RowRecoder& make,
                       const std::function<void(int row, std::string& text)>& use)>;

// What a recoding pass reads besides the rows. When readBaseDates is given it reads the
// BaseDates (ahead of the pass); otherwise readBaseDate is asked for each row in turn.
struct RecodingInputs {
    const ComponentSettings& settings;
    const BaseDateReader& readBaseDate;
    const FormatSettings& format;
    const BaseDateBatchReader* readBaseDates = nullptr;
};

// The New date of the file in row `row` of a sequence: each checked component set to its
// Start, then moved by row times its Increment.
DateTimeValue RecodeSequential(DateTimeValue base, int32_t row, const ComponentSettings& settings,
                               const FormatSettings& format);

// A New date with each checked component drawn from its random range.
DateTimeValue RecodeRandom(DateTimeValue base, const ComponentSettings& settings,
                           const FormatSettings& format, RandomGenerator& random);

// The sequential pass over every row; writes the New date column only when autoUpdate is
// on. The first error ends the pass and propagates; rows before it keep their new texts.
void RecomputePreview(PreviewRows& rows, const RecodingInputs& inputs, bool autoUpdate);

// The random pass over every row; always writes the New date column.
void RandomizePreview(PreviewRows& rows, const RecodingInputs& inputs, RandomGenerator& random);

} // namespace kairon
