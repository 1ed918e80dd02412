// The soak run: many files, many rounds of random settings, reorderings, passes and
// Starts with random time kinds. After every round each file's times are what its row's
// New date says where a kind was chosen and what they were where not, its bytes are
// unchanged, and no file outside the list has changed. Not part of the default test run:
// scripts/soak.sh builds and starts it.
//
// Usage: kairon_soak [files] [rounds] [seed]
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/Recoding.h"
#include "filetimes/FileDates.h"
#include "support/Dates.h"

namespace kairon::soak {
namespace {

using filetimes::TimeKinds;

struct Totals {
    long checks = 0;
    long failures = 0;
    long clamped = 0; // failures where the file system kept its nearest time, silently
};
Totals totals;

void Check(bool holds, const std::string& what)
{
    ++totals.checks;
    if (holds)
        return;
    if (++totals.failures <= 20)
        std::fprintf(stderr, "FAILED: %s\n", what.c_str());
}

// A file's times and the FNV-1a hash of its bytes, read without touching its last access.
struct Snapshot {
    struct timespec access {
    }, write{};
    uint64_t checksum = 0;
};

Snapshot SnapshotOf(const std::string& name)
{
    Snapshot s;
    struct stat info {};
    if (stat(name.c_str(), &info) != 0)
        return s;
    s.access = info.st_atim;
    s.write = info.st_mtim;
    s.checksum = 1469598103934665603u;
    const int fd = open(name.c_str(), O_RDONLY | O_NOATIME | O_CLOEXEC);
    char buffer[4096];
    for (ssize_t n; fd >= 0 && (n = read(fd, buffer, sizeof buffer)) > 0;)
        for (ssize_t i = 0; i < n; ++i)
            s.checksum = (s.checksum ^ static_cast<unsigned char>(buffer[i])) * 1099511628211u;
    if (fd >= 0)
        close(fd);
    return s;
}

// The earliest and latest second that the file system of the current folder keeps: it
// moves a time outside them to the nearest one without an error.
struct Limits {
    time_t earliest = 0, latest = 0;
};

Limits ProbeLimits()
{
    Limits limits;
    std::fclose(std::fopen("probe", "wb"));
    for (const time_t asked : {time_t{-11644473600}, time_t{253402300799}}) {
        const struct timespec times[2] = {{asked, 0}, {asked, 0}};
        utimensat(AT_FDCWD, "probe", times, 0);
        struct stat info {};
        stat("probe", &info);
        (asked < 0 ? limits.earliest : limits.latest) = info.st_mtim.tv_sec;
    }
    std::remove("probe");
    return limits;
}

bool Same(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Random component settings, drawn anew every round and read by the passes like controls.
class RandomSettings : public ComponentSettings {
  public:
    void draw(std::mt19937& random)
    {
        const auto pick = [&](int low, int high) {
            return std::uniform_int_distribution<int>(low, high)(random);
        };
        const int ranges[6][2] = {{1990, 2030}, {1, 12}, {1, 28}, {0, 23}, {0, 59}, {0, 59}};
        for (int c = 0; c < 6; ++c) {
            m_settings[c].enabled = pick(0, 2) == 0;
            m_settings[c].start = pick(ranges[c][0], ranges[c][1]);
            // Mostly small steps; now and then one that runs the sequence out of the calendar.
            m_settings[c].increment = pick(0, 9) == 0 ? pick(-5000, 5000) : pick(-3, 3);
        }
    }
    ComponentSetting setting(Component component) const override
    {
        return m_settings[static_cast<int>(component)];
    }

  private:
    ComponentSetting m_settings[6];
};

FormatSettings Format()
{
    FormatSettings format;
    format.shortDateFormat = "dd/mm/yyyy";
    format.dateSeparator = ".";
    return format;
}

// The UTC second that a New date text stands for; false when it is before 1601, which no
// file time can hold.
bool ExpectedSecond(const std::string& text, const FormatSettings& format, time_t* second)
{
    *second = support::LocalSecond(DecodeDateTime(ParsePreviewDate(text, format, 2024)));
    return *second >= -11644473600;
}

struct Folder {
    std::vector<std::string> names;
    std::vector<std::string> decoys;
};

Folder MakeFiles(int files, int decoys, std::mt19937& random)
{
    Folder folder;
    std::uniform_int_distribution<int> byte(0, 255), length(0, 200);
    std::uniform_int_distribution<long> second(315532800, 1893456000); // 1980 to 2030
    const auto make = [&](const std::string& name) {
        std::string content(static_cast<size_t>(length(random)), '\0');
        for (char& c : content)
            c = static_cast<char>(byte(random));
        FILE* file = std::fopen(name.c_str(), "wb");
        std::fwrite(content.data(), 1, content.size(), file);
        std::fclose(file);
        const struct timespec times[2] = {{second(random), 0}, {second(random), 0}};
        utimensat(AT_FDCWD, name.c_str(), times, 0);
    };
    char name[32];
    for (int i = 0; i < files; ++i) {
        std::snprintf(name, sizeof name, "file%05d.dat", i);
        folder.names.push_back(name);
        make(name);
    }
    for (int i = 0; i < decoys; ++i) {
        std::snprintf(name, sizeof name, "decoy%03d.dat", i);
        folder.decoys.push_back(name);
        make(name);
    }
    return folder;
}

void Reorder(PreviewRows& rows, std::mt19937& random)
{
    std::uniform_int_distribution<int> row(0, rows.count() - 1);
    for (int k = 0; k < 200; ++k) {
        const int a = row(random);
        // Mostly the neighbour a key press would move it to, sometimes anywhere.
        const int b = k % 4 == 0 ? row(random) : (a + 1 < rows.count() ? a + 1 : a - 1);
        rows.exchange(a, b);
    }
}

// One round's Start and what it must have done to every file of the list.
void StartAndCheck(PreviewRows& rows, const TimeKinds& kinds, const FormatSettings& format,
                   const std::map<std::string, Snapshot>& before, int round, const Limits& limits)
{
    std::vector<std::string> reports;
    // The journals go into the soak's own folder, never the user's state folder.
    const filetimes::JournalPlace journals{std::filesystem::absolute(".state").string(),
                                           filetimes::CurrentTime(), filetimes::CurrentDirectory()};
    filetimes::ApplyDates(
        rows, [&] { return kinds; }, format, 2024, journals,
        [&](const std::string& text) { reports.push_back(text); });
    std::vector<std::string> expectedReports;
    for (int i = 0; i < rows.count(); ++i) {
        const std::string& name = rows.fileName(i);
        const Snapshot now = SnapshotOf(name);
        const Snapshot& was = before.at(name);
        time_t second = 0;
        // A time before 1601, or outside what the file system keeps, is refused.
        const bool fits = ExpectedSecond(rows[i].newDate, format, &second) &&
                          second >= limits.earliest && second <= limits.latest;
        const std::string where = "round " + std::to_string(round) + ", " + name;
        Check(now.checksum == was.checksum, where + ": content changed");
        if (kinds.creation || !fits) {
            // No creation time can be written here.
            expectedReports.push_back(filetimes::kErrorSettingTime + name);
            Check(Same(now.write, was.write) && Same(now.access, was.access),
                  where + ": times changed although setting them failed");
            continue;
        }
        const auto clamped = [&](const struct timespec& t) {
            const bool atLimit = t.tv_sec == limits.earliest || t.tv_sec == limits.latest;
            totals.clamped += atLimit && t.tv_sec != second;
            return atLimit ? " (the file system's limit, and no message)" : "";
        };
        const bool writeOk = kinds.lastWrite ? now.write.tv_sec == second && now.write.tv_nsec == 0
                                             : Same(now.write, was.write);
        Check(writeOk, where + ": last write is not " +
                           (kinds.lastWrite ? rows[i].newDate + clamped(now.write) : "unchanged"));
        const bool accessOk = kinds.lastAccess
                                  ? now.access.tv_sec == second && now.access.tv_nsec == 0
                                  : Same(now.access, was.access);
        Check(accessOk,
              where + ": last access is not " +
                  (kinds.lastAccess ? rows[i].newDate + clamped(now.access) : "unchanged"));
    }
    Check(reports == expectedReports, "round " + std::to_string(round) + ": " +
                                          std::to_string(reports.size()) + " messages instead of " +
                                          std::to_string(expectedReports.size()));
}

int Run(int files, int rounds, uint32_t seed)
{
    std::mt19937 random(seed);
    std::string pattern = (std::filesystem::temp_directory_path() / "kairon-soak-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        return 2;
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(pattern);
    const FormatSettings format = Format();
    const Limits limits = ProbeLimits();
    const Folder folder = MakeFiles(files, 100, random);

    std::vector<std::string> reports;
    PreviewRows rows;
    rows.assign(filetimes::FillPreviewRows(folder.names, 0, format, [&](const std::string& text) {
                    reports.push_back(text);
                }).rows);
    Check(reports.empty() && rows.count() == files, "every file gets its row");

    RandomSettings settings;
    RandomGenerator generator;
    generator.seed(seed);
    const BaseDateReader reader = filetimes::ReadBaseDateValue;
    const BaseDateBatchReader ahead = filetimes::ReadBaseDatesAhead; // as the window reads
    long passErrors = 0, creationRounds = 0;
    for (int round = 1; round <= rounds; ++round) {
        settings.draw(random);
        Reorder(rows, random);
        try {
            if (random() % 3 == 0)
                RandomizePreview(rows, {settings, reader, format, &ahead}, generator);
            else
                RecomputePreview(rows, {settings, reader, format, &ahead}, true);
        } catch (const EConvertError&) {
            ++passErrors; // the rows before the failing one carry their new dates
        }
        TimeKinds kinds;
        do {
            kinds = {random() % 5 == 0, random() % 2 == 0, random() % 2 == 0};
        } while (!kinds.creation && !kinds.lastAccess && !kinds.lastWrite);
        creationRounds += kinds.creation;

        std::map<std::string, Snapshot> before;
        for (const auto& name : folder.names)
            before[name] = SnapshotOf(name);
        StartAndCheck(rows, kinds, format, before, round, limits);
        for (const auto& decoy : folder.decoys) {
            static std::map<std::string, Snapshot> first;
            const Snapshot now = SnapshotOf(decoy);
            const auto [at, fresh] = first.emplace(decoy, now);
            Check(fresh ||
                      (Same(at->second.write, now.write) && Same(at->second.access, now.access) &&
                       at->second.checksum == now.checksum),
                  "round " + std::to_string(round) + ": " + decoy + " outside the list changed");
        }
        std::printf("round %d: %s%s%s%s, %ld checks so far\n", round,
                    kinds.creation ? "creation " : "", kinds.lastAccess ? "access " : "",
                    kinds.lastWrite ? "write " : "", passErrors ? "(some passes failed)" : "",
                    totals.checks);
        std::fflush(stdout);
    }
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(pattern);
    std::printf("soak: %d rounds, %d files, %ld checks, %ld failed (%ld of them a time the file "
                "system moved to its limit without a message); %ld passes ended by a conversion "
                "error; %ld rounds chose the creation time\n",
                rounds, files, totals.checks, totals.failures, totals.clamped, passErrors,
                creationRounds);
    return totals.failures == 0 ? 0 : 1;
}

} // namespace
} // namespace kairon::soak

int main(int argc, char** argv)
{
    const int files = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 50;
    const auto seed =
        static_cast<uint32_t>(argc > 3 ? std::strtoul(argv[3], nullptr, 10) : time(nullptr));
    std::printf("soak: %d files, %d rounds, seed %u\n", files, rounds, seed);
    return kairon::soak::Run(files, rounds, seed);
}
