// The calendar operations on random values and counts, against std::chrono's calendar:
// EncodeDateTime, DecodeDateTime, ReplaceDateField, AddMonths and AddMilliseconds either
// give the date the calendar says, on a whole millisecond, or raise EConvertError; no
// other error escapes, even for values no date text could produce.
#include <fuzzer/FuzzedDataProvider.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "FuzzCheck.h"
#include "core/DateTime.h"
#include "core/FormatSettings.h"

namespace kairon::fuzz {
namespace {

namespace chr = std::chrono;
constexpr int64_t kMsPerDay = 86400000;
constexpr chr::sys_days kDayZero = chr::year{1899} / 12 / 30;

std::string Show(const DateFields& f)
{
    return std::to_string(f.year) + "-" + std::to_string(f.month) + "-" + std::to_string(f.day) +
           " " + std::to_string(f.hour) + ":" + std::to_string(f.minute) + ":" +
           std::to_string(f.second) + "." + std::to_string(f.millisecond);
}

// Milliseconds since 0001-01-01 00:00 plus one day: the total of the millisecond stamp.
int64_t StampTotal(const DateFields& f)
{
    const chr::sys_days day = chr::year{f.year} / f.month / f.day;
    const int64_t dayNumber = (day - chr::sys_days{chr::year{1} / 1 / 1}).count() + 1;
    return dayNumber * kMsPerDay + f.hour * 3600000LL + f.minute * 60000LL + f.second * 1000LL +
           f.millisecond;
}

DateFields FromStampTotal(int64_t total)
{
    const chr::sys_days day =
        chr::sys_days{chr::year{1} / 1 / 1} + chr::days{total / kMsPerDay - 1};
    const chr::year_month_day ymd{day};
    const int64_t ms = total % kMsPerDay;
    return {static_cast<uint16_t>(int(ymd.year())),
            static_cast<uint16_t>(unsigned(ymd.month())),
            static_cast<uint16_t>(unsigned(ymd.day())),
            static_cast<uint16_t>(ms / 3600000),
            static_cast<uint16_t>(ms / 60000 % 60),
            static_cast<uint16_t>(ms / 1000 % 60),
            static_cast<uint16_t>(ms % 1000)};
}

// The value is a whole number of milliseconds up to the rounding of one division (the
// spacing of doubles near year 9999 is a few hundredths of a millisecond).
bool OnWholeMillisecond(DateTimeValue v)
{
    const double ms = v * static_cast<double>(kMsPerDay);
    return std::fabs(ms - std::nearbyint(ms)) < 0.1;
}

bool ValidFields(const DateFields& f)
{
    return IsValidDate(f.year, f.month, f.day) && f.hour < 24 && f.minute < 60 && f.second < 60 &&
           f.millisecond < 1000;
}

DateFields AnyFields(FuzzedDataProvider& in)
{
    DateFields f;
    for (uint16_t* field :
         {&f.year, &f.month, &f.day, &f.hour, &f.minute, &f.second, &f.millisecond})
        *field = in.ConsumeIntegral<uint16_t>();
    return f;
}

void CheckEncode(const DateFields& f)
{
    try {
        const DateTimeValue v = EncodeDateTime(f);
        Require(ValidFields(f), "only valid fields encode", Show(f));
        Require(DecodeDateTime(v) == f, "decoding gives the encoded fields", Show(f));
        const auto days = (chr::sys_days{chr::year{f.year} / f.month / f.day} - kDayZero).count();
        Require(std::trunc(v) == static_cast<double>(days) || (days == 0 && v >= 0),
                "the whole part is the day offset from 1899-12-30", Show(f));
    } catch (const EConvertError& e) {
        const bool dateBad = !IsValidDate(f.year, f.month, f.day);
        Require(!ValidFields(f), "valid fields encode", Show(f));
        Require(std::string(e.what()) == (dateBad ? kInvalidDateEncode : kInvalidTimeEncode),
                "the date is checked first, then the time", e.what());
    }
}

void CheckReplace(const DateFields& f, DateField field, int32_t n)
{
    DateFields expected = f;
    const auto low = static_cast<uint16_t>(static_cast<uint32_t>(n) & 0xFFFF);
    if (low != 65535) {
        uint16_t* target[] = {&expected.year, &expected.month,  &expected.day,
                              &expected.hour, &expected.minute, &expected.second};
        *target[static_cast<int>(field)] = low;
    }
    try {
        const DateTimeValue v = ReplaceDateField(EncodeDateTime(f), field, n, FormatSettings{});
        Require(ValidFields(expected) && DecodeDateTime(v) == expected,
                "only the chosen field changes", Show(f) + " -> " + Show(expected));
    } catch (const EConvertError& e) {
        const std::string message = e.what();
        const std::string tail = "' is not a valid date and time";
        Require(!ValidFields(expected), "a valid replacement succeeds", Show(expected));
        Require(message.size() > tail.size() && message.front() == '\'' &&
                    message.compare(message.size() - tail.size(), tail.size(), tail) == 0,
                "a bad replacement names the fields", message);
    }
}

void CheckAddMonths(const DateFields& f, int32_t count)
{
    const int64_t months = int64_t{f.year} * 12 + (f.month - 1) + count;
    const int64_t year = months >= 0 ? months / 12 : -((-months + 11) / 12);
    DateFields expected = f;
    try {
        const DateTimeValue v = AddMonths(EncodeDateTime(f), count);
        Require(year >= 1 && year <= 9999, "AddMonths stays in years 1 to 9999", Show(f));
        expected.year = static_cast<uint16_t>(year);
        expected.month = static_cast<uint16_t>(months - year * 12 + 1);
        expected.day =
            static_cast<uint16_t>(std::min<int>(f.day, DaysInMonth(expected.year, expected.month)));
        Require(DecodeDateTime(v) == expected, "AddMonths moves by calendar months, day clamped",
                Show(f) + " + " + std::to_string(count) + " months -> " + Show(DecodeDateTime(v)));
    } catch (const EConvertError& e) {
        Require(year < 1 || year > 9999, "AddMonths fails only outside years 1 to 9999", Show(f));
        Require(std::string(e.what()) == kInvalidDateEncode, "AddMonths' message", e.what());
    }
}

void CheckAddMilliseconds(const DateFields& f, int64_t count)
{
    const int64_t before = StampTotal(f);
    const bool overflows = count > 0 && before > INT64_MAX - count;
    const int64_t total = overflows ? INT64_MAX : before + count;
    const bool inRange =
        !overflows && total >= kMsPerDay && total < StampTotal({9999, 12, 31}) + kMsPerDay;
    try {
        const DateTimeValue v = AddMilliseconds(EncodeDateTime(f), count);
        Require(!overflows && total >= kMsPerDay, "AddMilliseconds fails before 0001-01-01",
                Show(f));
        if (!inRange)
            return; // past 9999 nothing more is promised
        const DateFields got = DecodeDateTime(v);
        Require(got == FromStampTotal(total), "AddMilliseconds moves by exact milliseconds",
                Show(f) + " + " + std::to_string(count) + " ms -> " + Show(got));
        Require(OnWholeMillisecond(v), "the result lies on a whole millisecond", Show(got));
    } catch (const EConvertError&) {
        Require(!inRange, "AddMilliseconds succeeds inside years 1 to 9999",
                Show(f) + " + " + std::to_string(count) + " ms");
    }
}

// Values that no date text gives (NaN, infinities, far outside the calendar): only the
// conversion error may come out, and a result is still on a whole millisecond.
void CheckAnyValue(FuzzedDataProvider& in)
{
    const uint64_t bits = in.ConsumeIntegral<uint64_t>();
    DateTimeValue value;
    std::memcpy(&value, &bits, sizeof value);
    const auto field = static_cast<DateField>(in.ConsumeIntegralInRange(0, 5));
    const int32_t n = in.ConsumeIntegral<int32_t>();
    const int32_t months = in.ConsumeIntegral<int32_t>();
    const int64_t ms = in.ConsumeIntegral<int64_t>();
    (void)DecodeDateTime(value);
    try {
        (void)ReplaceDateField(value, field, n, FormatSettings{});
    } catch (const EConvertError&) {
    }
    try {
        (void)AddMonths(value, months);
    } catch (const EConvertError&) {
    }
    try {
        const DateTimeValue v = AddMilliseconds(value, ms);
        const DateFields got = DecodeDateTime(v);
        if (ValidFields(got))
            Require(OnWholeMillisecond(v), "AddMilliseconds lands on a whole millisecond",
                    std::to_string(value) + " + " + std::to_string(ms) + " ms -> " +
                        std::to_string(v) + " " + Show(got));
    } catch (const EConvertError&) {
    }
}

} // namespace
} // namespace kairon::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kairon;
    FuzzedDataProvider in(data, size);
    switch (in.ConsumeIntegralInRange(0, 4)) {
    case 0:
        fuzz::CheckEncode(fuzz::AnyFields(in));
        break;
    case 1: {
        const DateFields f = fuzz::ValidDate(in);
        const auto field = static_cast<DateField>(in.ConsumeIntegralInRange(0, 5));
        fuzz::CheckReplace(f, field,
                           in.ConsumeBool() ? in.ConsumeIntegralInRange(-2, 10000)
                                            : in.ConsumeIntegral<int32_t>());
        break;
    }
    case 2: {
        const DateFields f = fuzz::ValidDate(in);
        fuzz::CheckAddMonths(f, in.ConsumeBool() ? in.ConsumeIntegralInRange(-120000, 120000)
                                                 : in.ConsumeIntegral<int32_t>());
        break;
    }
    case 3: {
        const DateFields f = fuzz::ValidDate(in);
        const int64_t small =
            in.ConsumeIntegralInRange<int64_t>(-400LL * 365 * 86400000, 400LL * 365 * 86400000);
        fuzz::CheckAddMilliseconds(f, in.ConsumeBool() ? small : in.ConsumeIntegral<int64_t>());
        break;
    }
    default:
        fuzz::CheckAnyValue(in);
        break;
    }
    return 0;
}
