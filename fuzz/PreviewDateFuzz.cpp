// Reading preview date texts: ParsePreviewDate under format settings taken from the input
// never fails but with its conversion error, and whatever it reads is a date of years 1
// to 9999; FormatPreviewDate followed by ParsePreviewDate gives the value back, cut to the
// whole second, for every numeric pattern and for the program's settings made from any
// region's.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "core/DateTime.h"
#include "core/FormatSettings.h"

namespace kairon::fuzz {
namespace {

// Separators that regions use; a digit or a blank could not separate numbers.
constexpr std::array<const char*, 10> kDateSeparators{"/", ".", "-",  ",",        ":",
                                                      "'", "_", "\\", "\xC2\xB7", "\xE5\xB9\xB4"};
constexpr std::array<const char*, 5> kTimeSeparators{":", ".", "h", "\xE2\x88\xB6", "-"};
constexpr std::array<std::array<const char*, 2>, 4> kMarkers{
    {{"AM", "PM"},
     {"a.m.", "p.m."},
     {"", ""},
     {"\xE5\x8D\x88\xE5\x89\x8D", "\xE5\x8D\x88\xE5\xBE\x8C"}}};
// Quoted text around the date, without digits and without the letters of a marker.
constexpr std::array<const char*, 4> kLiterals{"", "'\xD0\xB3.'", "\"(\"", "' '"};

void ParseAnything(FuzzedDataProvider& in)
{
    FormatSettings s;
    s.shortDateFormat = in.ConsumeRandomLengthString(24);
    s.dateSeparator = in.ConsumeRandomLengthString(4);
    s.timeSeparator = in.ConsumeRandomLengthString(4);
    s.decimalSeparator = in.ConsumeRandomLengthString(4);
    s.timeAMString = in.ConsumeRandomLengthString(6);
    s.timePMString = in.ConsumeRandomLengthString(6);
    s.twoDigitYearCenturyWindow = in.ConsumeIntegralInRange(0, 99);
    const int currentYear = in.ConsumeIntegralInRange(1, 9999);
    const std::string text = in.ConsumeRandomLengthString(64);
    try {
        const DateTimeValue value = ParsePreviewDate(text, s, currentYear);
        const DateFields f = DecodeDateTime(value);
        Require(IsValidDate(f.year, f.month, f.day), "what is read lies in years 1 to 9999", text);
        Require(EncodeDateTime(f) == value, "what is read lies on a whole millisecond", text);
        (void)FormatPreviewDate(value, s);
    } catch (const EConvertError& e) {
        // what() is a C string: a NUL in the text ends it there.
        const std::string expected = "''" + text + "'' is not a valid date and time";
        Require(std::string(e.what()) == expected.c_str(),
                "the conversion error quotes the whole text", e.what());
    }
}

std::string NumericPattern(FuzzedDataProvider& in, bool fourDigitYear)
{
    std::array<std::string, 3> fields{in.ConsumeBool() ? "d" : "dd", in.ConsumeBool() ? "m" : "mm",
                                      fourDigitYear ? "yyyy" : "yy"};
    // The three orders a date can be read in: day, month or year first (the first of
    // these letters in the pattern decides).
    switch (in.ConsumeIntegralInRange(0, 2)) {
    case 1:
        std::swap(fields[0], fields[1]); // month, day, year
        break;
    case 2:
        std::swap(fields[0], fields[2]); // year, month, day
        break;
    default:
        break;
    }
    if (in.ConsumeBool())
        for (auto& f : fields)
            for (auto& c : f)
                c = static_cast<char>(c - 'a' + 'A');
    return in.PickValueInArray(kLiterals) + fields[0] + "/" + fields[1] + "/" + fields[2] +
           in.PickValueInArray(kLiterals);
}

void RoundTrip(FuzzedDataProvider& in)
{
    const bool fourDigitYear = in.ConsumeBool();
    FormatSettings s;
    s.shortDateFormat = NumericPattern(in, fourDigitYear);
    s.dateSeparator = in.PickValueInArray(kDateSeparators);
    s.timeSeparator = in.PickValueInArray(kTimeSeparators);
    const auto& markers = in.PickValueInArray(kMarkers);
    s.timeAMString = markers[0];
    s.timePMString = markers[1];
    // A two-digit year needs a window that holds no year 0 and nothing after 9999.
    const int currentYear =
        fourDigitYear ? in.ConsumeIntegralInRange(1, 9999) : in.ConsumeIntegralInRange(150, 9950);

    const DateFields f = fuzz::ValidDate(in);

    DateFields expected = f;
    expected.millisecond = 0;
    if (!fourDigitYear) {
        // The year comes back inside the hundred years that begin 50 before the current one.
        const int low = currentYear - 50;
        expected.year = static_cast<uint16_t>(low / 100 * 100 + f.year % 100);
        if (expected.year < low)
            expected.year = static_cast<uint16_t>(expected.year + 100);
    }
    const bool readable = IsValidDate(expected.year, expected.month, expected.day);

    const std::string text = FormatPreviewDate(EncodeDateTime(f), s);
    try {
        const DateFields back = DecodeDateTime(ParsePreviewDate(text, s, currentYear));
        Require(readable && back == expected,
                "the text reads back as the value cut to the whole second",
                s.shortDateFormat + " | " + text);
    } catch (const EConvertError&) {
        // Only 29 February moved into a common year by the window cannot be read back.
        Require(!readable, "a text written with numeric fields reads back",
                s.shortDateFormat + " | " + text);
    }
}

// Control characters as \xNN, so that a broken property's detail shows the whole input.
std::string Printable(const std::string& text)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            out += std::string("\\x") + kHex[byte >> 4] + kHex[byte & 15];
        else
            out += c;
    }
    return out;
}

// The program's settings made from any regional record write every date in a form that
// reads back to the second.
void RegionalRoundTrip(FuzzedDataProvider& in)
{
    FormatSettings regional;
    regional.shortDateFormat = in.ConsumeRandomLengthString(24);
    regional.dateSeparator = in.ConsumeRandomLengthString(4);
    regional.longTimeFormat = in.ConsumeRandomLengthString(24);
    regional.timeSeparator = in.ConsumeRandomLengthString(4);
    regional.decimalSeparator = in.ConsumeRandomLengthString(4);
    regional.timeAMString = in.ConsumeRandomLengthString(6);
    regional.timePMString = in.ConsumeRandomLengthString(6);
    const FormatSettings s = ProgramFormatSettings(regional);
    DateFields expected = fuzz::ValidDate(in);
    const DateTimeValue value = EncodeDateTime(expected);
    expected.millisecond = 0;
    const std::string text = FormatPreviewDate(value, s);
    const std::string detail = Printable(
        regional.shortDateFormat + " | " + regional.dateSeparator + " | " +
        regional.longTimeFormat + " | " + regional.timeSeparator + " | " + regional.timeAMString +
        " | " + regional.timePMString + " | " + regional.decimalSeparator + " => " +
        s.shortDateFormat + " | " + s.longTimeFormat + " | " + text);
    try {
        const DateFields back =
            DecodeDateTime(ParsePreviewDate(text, s, in.ConsumeIntegralInRange(1, 9999)));
        Require(back == expected, "the program's settings read back what they write", detail);
    } catch (const EConvertError&) {
        Require(false, "the program's settings read back every date", detail);
    }
}

} // namespace
} // namespace kairon::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    switch (in.ConsumeIntegralInRange(0, 2)) {
    case 0:
        kairon::fuzz::RoundTrip(in);
        break;
    case 1:
        kairon::fuzz::ParseAnything(in);
        break;
    default:
        kairon::fuzz::RegionalRoundTrip(in);
        break;
    }
    return 0;
}
