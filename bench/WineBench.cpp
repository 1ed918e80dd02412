// Times the Windows window (kairon.exe's TForm1) under wine at 1,000 and 10,000 files:
//   keystroke   a digit typed into the focused Seconds Start field, six components checked,
//               until the window has repainted (one recoding pass)
//   Start       a click on Start: journal, write pass and refresh, until repainted
// each beside the same work over a copy of the rows without a window (the floor).
// The targets hold at 10,000 files: a keystroke within 1 s, Start within 5 s.
// Usage (under wine, with a display): kairon_wine_bench.exe [file counts...]
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Timing.h"
#include "behaviour/Startup.h"
#include "behaviour/SystemEnvironment.h"
#include "core/Recoding.h"
#include "filetimes/FileDates.h"
#include "filetimes/FileTimes.h"
#include "win32/MessageBoxes.h"
#include "win32/WideText.h"
#include "win32/setdate.h"

using namespace kairon;
using kairon::bench::Median;
using kairon::bench::Seconds;

namespace {

// A fresh folder in the temporary folder with `count` files last written in May 2003, a
// list file naming them by full path (UTF-8 with a byte-order mark) and a folder for
// Start's journals. Everything is removed when it goes.
class WineFolder {
  public:
    explicit WineFolder(int count)
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        m_path = std::wstring(temp) + L"kairon-wine-bench-" + std::to_wstring(count);
        CreateDirectoryW(m_path.c_str(), nullptr);
        CreateDirectoryW((m_path + L"\\journals").c_str(), nullptr);
        const FILETIME may2003{0x0C30F000u, 0x01C31E95u}; // 2003-05-20 06:00 UTC
        std::string list = "\xEF\xBB\xBF";
        for (int i = 0; i < count; ++i) {
            m_files.push_back(m_path + L"\\IMG_" + std::to_wstring(100000 + i) + L".jpg");
            const HANDLE file = CreateFileW(m_files.back().c_str(), GENERIC_WRITE, 0, nullptr,
                                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            SetFileTime(file, &may2003, &may2003, &may2003);
            CloseHandle(file);
            list += win32::Utf8(m_files.back()) + "\r\n";
        }
        const HANDLE file = CreateFileW(listFile().c_str(), GENERIC_WRITE, 0, nullptr,
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        WriteFile(file, list.data(), static_cast<DWORD>(list.size()), &written, nullptr);
        CloseHandle(file);
    }
    ~WineFolder()
    {
        for (const std::wstring& file : m_files)
            DeleteFileW(file.c_str());
        DeleteFileW(listFile().c_str());
        WIN32_FIND_DATAW found;
        const std::wstring journals = m_path + L"\\journals";
        const HANDLE search = FindFirstFileW((journals + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do
                DeleteFileW((journals + L"\\" + found.cFileName).c_str());
            while (FindNextFileW(search, &found));
            FindClose(search);
        }
        RemoveDirectoryW(journals.c_str());
        RemoveDirectoryW(m_path.c_str());
    }
    WineFolder(const WineFolder&) = delete;
    WineFolder& operator=(const WineFolder&) = delete;

    std::wstring listFile() const { return m_path + L"\\list.txt"; }
    std::string journals() const { return win32::Utf8(m_path + L"\\journals"); }

  private:
    std::wstring m_path;
    std::vector<std::wstring> m_files;
};

// The real environment, with Start's journals in the bench's own folder.
class BenchEnvironment : public behaviour::SystemEnvironment {
  public:
    explicit BenchEnvironment(std::string journals) : m_journals(std::move(journals)) {}
    std::string stateFolder() override { return m_journals; }

  private:
    std::string m_journals;
};

// The window shown on the folder's files with all six components checked: years, months and
// days keep their Start on every row, the time moves on by a second per row.
class WineWindow {
  public:
    explicit WineWindow(const WineFolder& folder) : m_environment(folder.journals())
    {
        win32::SetMessageBoxHandler([this](const win32::MessageBoxRequest& box) {
            if (m_messages++ == 0)
                std::fprintf(stderr, "first message box: %s\n", box.text.c_str());
        });
        m_form = std::make_unique<win32::TForm1>(m_environment);
        if (!behaviour::OpenWindow(*m_form,
                                   {filetimes::ProgramPath(), {win32::Utf8(folder.listFile())}}))
            return;
        SetForegroundWindow(m_form->hwnd());
        const std::pair<const char*, const wchar_t*> fields[] = {
            {"YearsStartSpinEdit", L"2004"},   {"MonthsStartSpinEdit", L"1"},
            {"DaysStartSpinEdit", L"1"},       {"HoursStartSpinEdit", L"0"},
            {"MinutesStartSpinEdit", L"0"},    {"SecondsStartSpinEdit", L"0"},
            {"YearsIncSpinEdit", L"0"},        {"MonthsIncSpinEdit", L"0"},
            {"DaysIncSpinEdit", L"0"}};
        for (const auto& [name, text] : fields)
            SetWindowTextW(m_form->control(name), text);
        // Five boxes checked without their reactions, the sixth clicked: one pass.
        for (const char* name : {"YearsCheckBox", "MonthsCheckBox", "DaysCheckBox",
                                 "HoursCheckBox", "MinutesCheckBox"})
            SendMessageW(m_form->control(name), BM_SETCHECK, BST_CHECKED, 0);
        SendMessageW(m_form->control("SecondsCheckBox"), BM_CLICK, 0, 0);
        settle();
    }
    ~WineWindow()
    {
        m_form.reset();
        win32::SetMessageBoxHandler({});
    }
    WineWindow(const WineWindow&) = delete;
    WineWindow& operator=(const WineWindow&) = delete;

    bool shown() const { return m_form && !m_form->ended(); }
    const PreviewRows& rows() const { return m_form->rows(); }
    int messages() const { return m_messages; }

    // A keystroke that gives the Seconds Start field the next of 1, 2, 3, ...: every row's
    // New date changes. Counted as missed when the last row's did not.
    double keystrokeSeconds()
    {
        const HWND field = m_form->control("SecondsStartSpinEdit");
        SetFocus(field);
        SendMessageW(field, EM_SETSEL, 0, -1);
        const auto digit = static_cast<wchar_t>(L'1' + ++m_step % 9);
        const std::string before = lastRow().newDate;
        const double seconds = Seconds([&] {
            SendMessageW(field, WM_CHAR, digit, 0);
            settle();
        });
        m_missed += lastRow().newDate == before;
        return seconds;
    }

    // A click on Start, after a keystroke that gives every file a date it does not hold yet
    // (untimed). Counted as missed when the last file's Old date did not become its New date.
    double startSeconds()
    {
        keystrokeSeconds();
        const std::string newDate = lastRow().newDate;
        const double seconds = Seconds([&] {
            SendMessageW(m_form->control("StartButton"), BM_CLICK, 0, 0);
            settle();
        });
        m_missed += lastRow().oldDate != newDate;
        return seconds;
    }

    // How many measured steps did not do their work.
    int missed() const { return m_missed; }

  private:
    // Every waiting message handled and the window painted.
    void settle()
    {
        win32::ProcessPendingMessages(*m_form);
        RedrawWindow(m_form->hwnd(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        win32::ProcessPendingMessages(*m_form);
    }

    const PreviewRow& lastRow() const { return m_form->rows()[m_form->rows().count() - 1]; }

    BenchEnvironment m_environment;
    std::unique_ptr<win32::TForm1> m_form;
    int m_messages = 0;
    int m_step = 0;
    int m_missed = 0;
};

// The window's settings as plain values: six components checked, the time moving on by a
// second per row.
class BenchSettings : public ComponentSettings {
  public:
    ComponentSetting setting(Component component) const override
    {
        const int32_t starts[] = {2004, 1, 1, 0, 0, 0};
        const auto at = static_cast<size_t>(component);
        return {true, starts[at], component == Component::Seconds ? 1 : 0};
    }
};

// The floor of a pass: the same pass over a copy of the rows, without a window.
double PassFloorSeconds(const PreviewRows& shown)
{
    PreviewRows rows;
    std::vector<PreviewRow> copy;
    for (int i = 0; i < shown.count(); ++i)
        copy.push_back(shown[i]);
    rows.assign(std::move(copy));
    const BenchSettings settings;
    const FormatSettings format = ProgramFormatSettings(filetimes::RegionalFormatSettings());
    const BaseDateReader readOne = &filetimes::ReadBaseDateValue;
    const BaseDateBatchReader readAhead = &filetimes::ReadBaseDatesAhead;
    const RecodingInputs inputs{settings, readOne, format, &readAhead};
    return Seconds([&] { RecomputePreview(rows, inputs, true); });
}

// The floor of Start: the same Start (journal, write pass, refresh) over a copy of the
// rows, without a window; *missed counts it when the last file's Old date did not become its
// New date.
double StartFloorSeconds(const PreviewRows& shown, const WineFolder& folder, int* missed)
{
    PreviewRows rows;
    std::vector<PreviewRow> copy;
    for (int i = 0; i < shown.count(); ++i)
        copy.push_back(shown[i]);
    rows.assign(std::move(copy));
    const FormatSettings format = ProgramFormatSettings(filetimes::RegionalFormatSettings());
    int reports = 0;
    const double seconds = Seconds([&] {
        filetimes::ApplyDates(
            rows, [] { return filetimes::TimeKinds{}; }, format, filetimes::CurrentYear(),
            {folder.journals(), filetimes::CurrentTime(), filetimes::CurrentDirectory()}, [&](const std::string&) { ++reports; });
    });
    const PreviewRow& last = rows[rows.count() - 1];
    *missed += last.oldDate != last.newDate;
    return seconds;
}

void PrintLine(int files, const char* figure, double seconds, double floor, double target)
{
    const char* verdict = target <= 0 ? "" : seconds <= target ? "  ok" : "  MISSED";
    std::printf("%7d files  wine %-10s %8.0f ms  without the window %8.0f ms", files, figure,
                seconds * 1e3, floor * 1e3);
    if (target > 0)
        std::printf("  target <= %.0f ms%s", target * 1e3, verdict);
    std::printf("\n");
    std::fflush(stdout);
}

void MeasureAt(int files)
{
    const WineFolder folder(files);
    WineWindow window(folder);
    if (!window.shown()) {
        std::printf("%7d files  wine: the window did not open\n", files);
        return;
    }
    const bool big = files >= 10000;
    const int repetitions = big ? 3 : 5;
    std::vector<double> keystrokes, passFloors, starts, startFloors;
    for (int i = 0; i < repetitions; ++i) {
        passFloors.push_back(PassFloorSeconds(window.rows()));
        keystrokes.push_back(window.keystrokeSeconds());
    }
    PrintLine(files, "keystroke", Median(keystrokes), Median(passFloors), big ? 1.0 : 0);
    int floorMissed = 0;
    for (int i = 0; i < repetitions; ++i) {
        window.keystrokeSeconds(); // dates the files do not hold yet, untimed
        startFloors.push_back(StartFloorSeconds(window.rows(), folder, &floorMissed));
        starts.push_back(window.startSeconds());
    }
    PrintLine(files, "Start", Median(starts), Median(startFloors), big ? 5.0 : 0);
    if (window.messages() != 0)
        std::printf("%7d files  warning: %d message boxes were shown\n", files,
                    window.messages());
    if (window.missed() + floorMissed != 0)
        std::printf("%7d files  MISSED: %d measured steps changed nothing (figures void)\n",
                    files, window.missed() + floorMissed);
}

} // namespace

int main(int argc, char* argv[])
{
    const INITCOMMONCONTROLSEX controls{
        sizeof controls, ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES | ICC_UPDOWN_CLASS};
    InitCommonControlsEx(&controls);
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    if (counts.empty())
        counts = {1000, 10000};
    for (const int files : counts)
        MeasureAt(files);
    return 0;
}
