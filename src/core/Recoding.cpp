#include "core/Recoding.h"

#include <optional>
#include <vector>

#include "core/ScopeExit.h"

namespace kairon {
namespace {

constexpr DateField FieldOf(Component component)
{
    switch (component) {
    case Component::Years:
        return DateField::Year;
    case Component::Months:
        return DateField::Month;
    case Component::Days:
        return DateField::Day;
    case Component::Hours:
        return DateField::Hour;
    case Component::Minutes:
        return DateField::Minute;
    case Component::Seconds:
        return DateField::Second;
    }
    return DateField::Second;
}

// row × increment as a signed 32-bit product that wraps, never overflowing into undefined
// behaviour however long the list.
int32_t WrappingProduct(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

DateTimeValue MoveBy(DateTimeValue value, Component component, int32_t steps)
{
    switch (component) {
    case Component::Years:
        return AddMonths(value, WrappingProduct(12, steps));
    case Component::Months:
        return AddMonths(value, steps);
    case Component::Days:
        return AddMilliseconds(value, int64_t{WrappingProduct(24, steps)} * 3600000);
    case Component::Hours:
        return AddMilliseconds(value, int64_t{steps} * 3600000);
    case Component::Minutes:
        return AddMilliseconds(value, int64_t{steps} * 60000);
    case Component::Seconds:
        return AddMilliseconds(value, int64_t{steps} * 1000);
    }
    return value;
}

// The offset added to Start: years take the Increment as the range's width, the other
// components as its upper end.
int32_t DrawOffset(Component component, const ComponentSetting& s, RandomGenerator& random)
{
    const int32_t count = component == Component::Years
                              ? static_cast<int32_t>(static_cast<uint32_t>(s.increment) + 1u)
                              : static_cast<int32_t>(static_cast<uint32_t>(s.increment) -
                                                     static_cast<uint32_t>(s.start) + 1u);
    return random.below(count);
}

// The six settings as the controls hold them when a pass begins, for a pass whose rows are
// made ahead, on threads that must not touch the controls. A pass shows no box and handles
// no event, so the window's controls cannot change under it; a pass row after row still
// reads them for each row.
class SettingsAtPassStart final : public ComponentSettings {
  public:
    explicit SettingsAtPassStart(const ComponentSettings& controls)
    {
        for (Component component : kComponents)
            m_settings[static_cast<size_t>(component)] = controls.setting(component);
    }
    ComponentSetting setting(Component component) const override
    {
        return m_settings[static_cast<size_t>(component)];
    }
    int enabledCount() const
    {
        int count = 0;
        for (const ComponentSetting& s : m_settings)
            count += s.enabled ? 1 : 0;
        return count;
    }

  private:
    std::array<ComponentSetting, kComponents.size()> m_settings;
};

// Each row's text as make gives it, handed to use in row order; through the batch reader
// when there is one.
void ForEachRecoded(const PreviewRows& rows, const RecodingInputs& inputs, const RowRecoder& make,
                    const std::function<void(int row, std::string& text)>& use)
{
    if (inputs.readBaseDates != nullptr && *inputs.readBaseDates) {
        (*inputs.readBaseDates)(rows, make, use);
        return;
    }
    const int count = rows.count();
    for (int i = 0; i < count; ++i) {
        std::string text;
        try {
            text = make(i, inputs.readBaseDate(rows.fileName(i)));
        } catch (const NoBaseDate& none) {
            text = none.text();
        }
        use(i, text);
    }
}

} // namespace

DateTimeValue RecodeSequential(DateTimeValue base, int32_t row, const ComponentSettings& settings,
                               const FormatSettings& format)
{
    DateTimeValue value = base;
    for (Component component : kComponents) {
        const ComponentSetting s = settings.setting(component);
        if (!s.enabled)
            continue;
        value = ReplaceDateField(value, FieldOf(component), s.start, format);
        value = MoveBy(value, component, WrappingProduct(row, s.increment));
    }
    return value;
}

DateTimeValue RecodeRandom(DateTimeValue base, const ComponentSettings& settings,
                           const FormatSettings& format, RandomGenerator& random)
{
    DateTimeValue value = base;
    for (Component component : kComponents) {
        const ComponentSetting s = settings.setting(component);
        if (!s.enabled)
            continue;
        const int32_t offset = DrawOffset(component, s, random);
        const auto fieldValue =
            static_cast<int32_t>(static_cast<uint32_t>(s.start) + static_cast<uint32_t>(offset));
        value = ReplaceDateField(value, FieldOf(component), fieldValue, format);
    }
    return value;
}

namespace {

bool MadeAhead(const RecodingInputs& inputs)
{
    return inputs.readBaseDates != nullptr && *inputs.readBaseDates;
}

// The random pass row after row: one generator, the settings read for each row.
void RandomizeRowByRow(PreviewRows& rows, const RecodingInputs& inputs, RandomGenerator& random)
{
    RowsUpdate update(rows);
    for (int i = 0; i < rows.count(); ++i) {
        DateTimeValue base = 0;
        try {
            base = inputs.readBaseDate(rows.fileName(i));
        } catch (const NoBaseDate& none) {
            // Its draws are skipped as a pass made ahead skips them, so that the rows after it
            // get the same dates either way.
            for (Component component : kComponents)
                if (inputs.settings.setting(component).enabled)
                    random.below(1);
            rows.setNewDate(i, none.text());
            continue;
        }
        const DateTimeValue value = RecodeRandom(base, inputs.settings, inputs.format, random);
        rows.setNewDate(i, FormatPreviewDate(value, inputs.format));
    }
}

} // namespace

void RecomputePreview(PreviewRows& rows, const RecodingInputs& inputs, bool autoUpdate)
{
    RowsUpdate update(rows, autoUpdate);
    const std::optional<SettingsAtPassStart> atStart =
        MadeAhead(inputs) ? std::optional<SettingsAtPassStart>(inputs.settings) : std::nullopt;
    const ComponentSettings& settings = atStart ? *atStart : inputs.settings;
    const auto make = [&](int i, DateTimeValue base) {
        const DateTimeValue value = RecodeSequential(base, i, settings, inputs.format);
        return autoUpdate ? FormatPreviewDate(value, inputs.format) : std::string();
    };
    ForEachRecoded(rows, inputs, make, [&](int i, std::string& text) {
        if (autoUpdate)
            rows.setNewDate(i, std::move(text));
    });
}

void RandomizePreview(PreviewRows& rows, const RecodingInputs& inputs, RandomGenerator& random)
{
    if (!MadeAhead(inputs)) {
        RandomizeRowByRow(rows, inputs, random);
        return;
    }
    RowsUpdate update(rows);
    const SettingsAtPassStart settings(inputs.settings);
    // Each row draws one number per checked component, so the generator's state where each
    // row begins is known before any row is made, and the rows can be made in any order and
    // on any thread, each from a generator of its own. endState[i] is where the generator
    // stands after row i (or where row i failed), as a pass row after row would leave it.
    const auto count = static_cast<size_t>(rows.count());
    std::vector<uint32_t> startState(count), endState(count);
    RandomGenerator stepper = random;
    for (size_t i = 0; i < count; ++i) {
        startState[i] = endState[i] = stepper.state();
        for (int k = 0; k < settings.enabledCount(); ++k)
            stepper.below(1);
    }
    const auto make = [&](int i, DateTimeValue base) {
        RandomGenerator own;
        own.seed(startState[static_cast<size_t>(i)]);
        // Where the row leaves the generator, whether it is made or fails.
        const ScopeExit keepEnd([&] { endState[static_cast<size_t>(i)] = own.state(); });
        return FormatPreviewDate(RecodeRandom(base, settings, inputs.format, own), inputs.format);
    };
    size_t next = 0; // the row whose text comes next, or whose error ends the pass
    bool finished = false;
    // The generator goes on from where the pass left it: after the last row, or where the
    // row whose error ended the pass failed.
    const ScopeExit resume([&] {
        if (finished ? count > 0 : next < count)
            random.seed(endState[finished ? count - 1 : next]);
    });
    ForEachRecoded(rows, inputs, make, [&](int i, std::string& text) {
        rows.setNewDate(i, std::move(text));
        next = static_cast<size_t>(i) + 1;
    });
    finished = true;
}

} // namespace kairon
