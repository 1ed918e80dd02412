// Measures the program's work at 10,000 and 100,000 files, each figure next to the floor it
// cannot go below, measured in the same run on the same files:
//   start-up    list file to a painted window   vs reading the list and stat'ing every file
//   pass        one recoding pass, six checked  vs stat'ing every file
//   keystroke   a digit typed to the repaint    vs the pass floor
//   Start       journal, write pass and refresh vs utimensat and one stat per file
//   journal     a journal's text made and written at once (Start writes it while it looks at
//               the files)                      vs writing and flushing as many bytes
//   memory      peak resident size, 100k rows   vs the list read and stat'ed, an empty window
// Start is also timed against its peers on the same files: `touch -d` through xargs and a
// Python os.utime loop. On a network share (a FUSE file system adding 1 ms to each
// metadata call), start-up, a keystroke and Start at 10,000 and 100,000 files, next to one
// thread stat'ing every file there (and Start next to its peers up to 10,000 files); each
// run's figure is shown, since a share's figures vary from run to run.
// Usage: kairon_bench [file counts...] [--share=COUNT,...]
//        (defaults: 10000 100000, --share=10000,100000; --share= skips the share)
#include <QApplication>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "BenchFolder.h"
#include "DelayShare.h"
#include "Floors.h"
#include "JournalCost.h"
#include "Peers.h"
#include "Timing.h"
#include "WindowRuns.h"
#include "filetimes/FileTimes.h"

using namespace kairon::bench;

namespace {

// The program is never listed in its own list files, so any path will do.
const std::string kProgramPath = "/nonexistent/kairon";

struct Target {
    const char* text;
    double limit;         // the highest ratio (or value) that meets it; 0 when there is none
    bool onValue = false; // the limit bounds the value itself, not the ratio
};

// ratio, when given, is the figure's own (a median of paired runs' ratios), else value / floor.
void PrintLine(int files, const char* figure, double value, double floor, const char* unit,
               Target target, double ratio = 0)
{
    if (ratio <= 0)
        ratio = floor > 0 ? value / floor : 0;
    const double measured = target.onValue || std::string(unit) == "MiB" ? value : ratio;
    const char* verdict = target.limit <= 0 ? "" : measured <= target.limit ? "  ok" : "  MISSED";
    std::printf("%7d files  %-10s %10.2f %-3s  floor %10.2f %-3s  ratio %6.2fx  %s%s\n", files,
                figure, value, unit, floor, unit, ratio, target.text, verdict);
    std::fflush(stdout);
}

int Repetitions(int files)
{
    return files >= 100000 ? 5 : files >= 10000 ? 7 : 9;
}

// Times work and its floor alternately, so that both see the same state of the machine:
// each begins with the file system's changes of the one before on the disk (as a user's Start
// follows a pause far longer than the file system waits before it writes them).
template <class Work, class Floor>
std::pair<double, double> Paired(int repetitions, Work&& work, Floor&& floor)
{
    std::vector<double> works, floors;
    for (int i = 0; i < repetitions; ++i) {
        ::sync();
        floors.push_back(Seconds(floor));
        ::sync();
        works.push_back(work());
    }
    return {Median(works), Median(floors)};
}

volatile long long g_sink;

// Start beside `touch -d` through xargs and a Python os.utime loop over the same files,
// each run in turn with a Start (start() runs one and gives its seconds) so that all see the
// same state of the machine; Start is to be faster than both (ratio below 1). With calls,
// also Start's own calls alone (one call per file in the Python loop where Start makes two:
// the journal's read and the write), beside Start and beside the Python loop. A ratio is the
// median of each round's own (Start against the peer run just before it): this machine's
// speed drifts over a run by more than the figures differ, and a round's runs share it.
void ComparePeers(int files, const BenchFolder& folder, const std::vector<std::string>& names,
                  const std::function<double()>& start, const std::function<void()>& calls,
                  const char* figure, int reps)
{
    const std::string nameFile = folder.path() + "/names0";
    WriteNameFile(nameFile, names);
    std::vector<double> touches, pythons, callRuns, starts;
    for (int i = 0; i < reps; ++i) {
        ::sync();
        touches.push_back(TouchSeconds(nameFile));
        ::sync();
        pythons.push_back(PythonUtimeSeconds(nameFile));
        if (calls) {
            ::sync();
            callRuns.push_back(Seconds(calls));
        }
        ::sync();
        starts.push_back(start());
    }
    // The median of the rounds' ratios of a to b.
    const auto paired = [](const std::vector<double>& a, const std::vector<double>& b) {
        std::vector<double> ratios;
        for (size_t i = 0; i < a.size(); ++i)
            ratios.push_back(a[i] / b[i]);
        return Median(ratios);
    };
    const bool ran = std::all_of(touches.begin(), touches.end(), [](double s) { return s > 0; }) &&
                     std::all_of(pythons.begin(), pythons.end(), [](double s) { return s > 0; });
    const double startSeconds = Median(starts);
    if (ran) {
        PrintLine(files, figure, startSeconds * 1e3, Median(touches) * 1e3, "ms",
                  {"vs touch -d (xargs): target < 1x", 0.999}, paired(starts, touches));
        PrintLine(files, figure, startSeconds * 1e3, Median(pythons) * 1e3, "ms",
                  {"vs python os.utime: target < 1x", 0.999}, paired(starts, pythons));
    } else {
        std::printf("%7d files  a peer could not run (touch %s, python3 %s)\n", files,
                    Median(touches) > 0 ? "ran" : "failed", Median(pythons) > 0 ? "ran" : "failed");
    }
    std::printf("%7d files  %-10s rounds (ms, Start / touch / python):", files, figure);
    for (size_t i = 0; i < starts.size(); ++i)
        std::printf(" %.0f/%.0f/%.0f", starts[i] * 1e3, touches[i] * 1e3, pythons[i] * 1e3);
    std::printf("\n");
    if (!calls)
        return;
    PrintLine(files, figure, startSeconds * 1e3, Median(callRuns) * 1e3, "ms",
              {"vs its calls alone (stat, then write, on every core)", 0}, paired(starts, callRuns));
    if (ran)
        PrintLine(files, "python", Median(pythons) * 1e3, Median(callRuns) * 1e3, "ms",
                  {"vs Start's calls alone", 0}, paired(pythons, callRuns));
}

// The runs' figures in milliseconds, in the order they ran, each with the time one stat on
// the share took just before it: the share's round trips slow down with the machine's load.
std::string RunsText(const std::vector<double>& seconds, const std::vector<double>& statSeconds)
{
    std::string text = "runs (ms):";
    for (size_t i = 0; i < seconds.size(); ++i) {
        char run[64];
        std::snprintf(run, sizeof run, " %.0f (stat %.2f)", seconds[i] * 1e3, statSeconds[i] * 1e3);
        text += run;
    }
    return text;
}

// Seconds one stat takes on the share now: the mean over a few files.
double StatProbe(const std::vector<std::string>& names)
{
    const std::vector<std::string> few(names.begin(),
                                       names.begin() + std::min<size_t>(names.size(), 100));
    return Seconds([&] { g_sink = StatEach(few); }) / static_cast<double>(few.size());
}

// Start-up, a keystroke's pass and Start with the files on the delaying share, each beside
// one thread stat'ing every file there (what a pass of one call per file at a time costs).
void MeasureShare(int files)
{
    const BenchFolder folder(files);
    const DelayShare share(folder.path(), 1000);
    if (!share.mounted()) {
        std::printf("%7d files  share: skipped (%s)\n", files, share.whyNot().c_str());
        return;
    }
    std::vector<std::string> names;
    std::string list;
    for (const std::string& local : folder.files()) {
        names.push_back(share.path() + local.substr(folder.path().size()));
        list += names.back() + "\n";
    }
    // The list file itself stays on the local disk, where the host writes it.
    const std::string listFile = folder.path() + "/share-list.txt";
    std::ofstream(listFile, std::ios::binary) << list;
    if (::chdir(share.path().c_str()) != 0)
        return;
    const bool targets = files == 10000;
    const double floor = Seconds([&] { g_sink = StatEach(names); });
    const int reps = files > 10000 ? 3 : 5;
    std::vector<double> startups, startupStats;
    for (int i = 0; i < reps; ++i) {
        startupStats.push_back(StatProbe(names));
        startups.push_back(StartupSeconds(kProgramPath, listFile));
    }
    PrintLine(files, "share up", Median(startups) * 1e3, floor * 1e3, "ms", {"", 0});
    std::printf("%7d files  share up    %s\n", files, RunsText(startups, startupStats).c_str());
    {
        OpenWindow window(kProgramPath, listFile);
        std::vector<double> keystrokes, starts, keyStats, startStats;
        for (int i = 0; i < reps; ++i) {
            keyStats.push_back(StatProbe(names));
            keystrokes.push_back(window.keystrokeSeconds());
        }
        // Every run is to meet the target, so the slowest one is held against it.
        const double slowestKey = *std::max_element(keystrokes.begin(), keystrokes.end());
        PrintLine(files, "share key", slowestKey * 1e3, floor * 1e3, "ms",
                  {targets ? "slowest run, target <= 1500 ms" : "", targets ? 1500.0 : 0.0, true});
        std::printf("%7d files  share key   %s\n", files, RunsText(keystrokes, keyStats).c_str());
        for (int i = 0; i < reps; ++i) {
            startStats.push_back(StatProbe(names));
            starts.push_back(window.startSeconds());
        }
        const double slowestStart = *std::max_element(starts.begin(), starts.end());
        PrintLine(files, "share Start", slowestStart * 1e3, floor * 1e3, "ms",
                  {targets ? "slowest run, target <= 3000 ms" : "", targets ? 3000.0 : 0.0, true});
        std::printf("%7d files  share Start %s\n", files, RunsText(starts, startStats).c_str());
        if (window.messageCount() != 0)
            std::printf("%7d files  warning: %d message boxes were shown\n", files,
                        window.messageCount());
        if (files <= 10000)
            ComparePeers(
                files, folder, names, [&] { return Median(starts); }, {}, "share Start", 1);
    }
    if (::chdir("/") != 0)
        return;
}

std::vector<int> CountsOf(const char* text)
{
    std::vector<int> counts;
    std::stringstream list(text);
    for (std::string item; std::getline(list, item, ',');)
        if (!item.empty())
            counts.push_back(std::atoi(item.c_str()));
    return counts;
}

void MeasureAt(int files, const std::string& self)
{
    const BenchFolder folder(files);
    // The host starts the program in the folder it shows.
    if (::chdir(folder.path().c_str()) != 0)
        return;
    const int reps = Repetitions(files);
    const bool big = files >= 100000, keystrokeSize = files == 10000;

    const auto startup = Paired(
        reps, [&] { return StartupSeconds(kProgramPath, folder.listFile()); },
        [&] { g_sink = ReadListAndStat(folder.listFile()); });
    PrintLine(files, "start-up", startup.first * 1e3, startup.second * 1e3, "ms",
              {big ? "target <= 2x" : "", big ? 2.0 : 0});

    OpenWindow window(kProgramPath, folder.listFile());
    const std::vector<std::string> names = window.rowNames();
    const auto pass = Paired(
        reps, [&] { return window.passSeconds(); }, [&] { g_sink = StatEach(names); });
    PrintLine(files, "pass", pass.first * 1e3, pass.second * 1e3, "ms",
              {big ? "target <= 1.0x" : "target <= 1.5x", big ? 1.0 : 1.5});

    const auto keystroke = Paired(
        reps, [&] { return window.keystrokeSeconds(); }, [&] { g_sink = StatEach(names); });
    PrintLine(files, "keystroke", keystroke.first * 1e3, keystroke.second * 1e3, "ms",
              {keystrokeSize ? "target <= 2x" : "", keystrokeSize ? 2.0 : 0});

    window.startSeconds(); // the first Start writes new times; later ones write them again
    const std::vector<struct timespec> times = LastWriteTimes(names);
    const auto start = Paired(
        reps, [&] { return window.startSeconds(); },
        [&] { g_sink = SetTimesAndStat(names, times); });
    PrintLine(files, "Start", start.first * 1e3, start.second * 1e3, "ms",
              {big ? "target <= 1.2x" : "target <= 1.5x", big ? 1.2 : 1.5});
    ComparePeers(
        files, folder, names, [&] { return window.startSeconds(); },
        [&] { g_sink = StatThenSetOnAllCores(names, times); }, "Start", 7);
    const char* state = std::getenv("XDG_STATE_HOME");
    const auto journal = JournalSeconds(names, std::string(state) + "/journal-cost", reps);
    PrintLine(files, "journal", journal.first * 1e3, journal.second * 1e3, "ms",
              {"(at once; Start writes it as it looks)", 0});
    if (window.messageCount() != 0)
        std::printf("%7d files  warning: %d message boxes were shown\n", files,
                    window.messageCount());

    const long memory = ChildPeakMemoryKiB(self, "--peak-memory", folder.listFile());
    const long memoryFloor = ChildPeakMemoryKiB(self, "--peak-memory-floor", folder.listFile());
    PrintLine(files, "memory", memory / 1024.0, memoryFloor / 1024.0, "MiB",
              {big ? "target <= 150 MiB" : "", big ? 150.0 : 0});
    if (::chdir("/") != 0)
        return;
}

} // namespace

int main(int argc, char* argv[])
{
    // Fixed zone and locale, and no screen: every run sees the same dates and texts.
    ::setenv("TZ", "Europe/Berlin", 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (std::getenv("XDG_RUNTIME_DIR") == nullptr)
        ::setenv("XDG_RUNTIME_DIR", ("/tmp/runtime-" + std::to_string(::getuid())).c_str(), 1);
    ::tzset();
    // Start's journals go into a folder of the run's own, removed at its end.
    char state[] = "/tmp/kairon-bench-state-XXXXXX";
    if (::mkdtemp(state) == nullptr)
        return 2;
    ::setenv("XDG_STATE_HOME", state, 1);
    struct RemoveState {
        std::string path;
        ~RemoveState() { std::filesystem::remove_all(path); }
    } removeState{state};
    if (argc == 3 && std::string(argv[1]).rfind("--peak-memory", 0) == 0)
        return RunPeakMemoryChild(argv[1], kProgramPath, argv[2]);

    std::vector<int> counts, shareCounts{10000, 100000};
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--share=", 8) == 0)
            shareCounts = CountsOf(argv[i] + 8);
        else
            counts.push_back(std::atoi(argv[i]));
    }
    if (counts.empty())
        counts = {10000, 100000};
    QApplication app(argc, argv);
    const std::string self = kairon::filetimes::ProgramPath();
    {
        const BenchFolder warmUp(10); // fonts and styles load once, outside every figure
        StartupSeconds(kProgramPath, warmUp.listFile());
    }
    for (int files : counts)
        MeasureAt(files, self);
    for (int files : shareCounts)
        MeasureShare(files);
    return 0;
}
