#include "behaviour/FormBehaviour.h"

#include <array>
#include <exception>
#include <stdexcept>
#include <utility>

#include "behaviour/SettingsSnapshot.h"
#include "behaviour/SpinValue.h"
#include "core/FileList.h"
#include "core/ListFile.h"
#include "core/NameLength.h"
#include "core/ScopeExit.h"
#include "filetimes/PhaseTrace.h"

namespace kairon::behaviour {
namespace {

// What the user is told about starting Kairon when it has no list file, on each system.
const char* ListFileHint(Platform platform)
{
    if (platform == Platform::Linux)
        return " Start Kairon from your file manager (select the files and choose Kairon in "
               "the menu of the selection) or in a terminal with kairon-files FILE...; the "
               "README and man kairon say more. Exiting.";
    return " Make sure you have specified %UL in the Parameters: field of Kairon in the Button "
           "Bar or the Start Menu. Exiting.";
}

} // namespace

std::string ErrorBoxText(const std::string& message)
{
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + '.';
    return message;
}

FormBehaviour::FormBehaviour(FormView& view, PreviewRows& rows, Environment& environment)
    : FormBehaviour(view, rows, ProgramFormatSettings(environment.regionalFormatSettings()),
                    environment)
{
}

FormBehaviour::FormBehaviour(FormView& view, PreviewRows& rows, FormatSettings format,
                             Environment& environment)
    : m_view(view), m_rows(rows), m_environment(environment), m_format(std::move(format)),
      m_readBaseDate([this](const std::string& name) {
          return shifted(m_environment.readBaseDate(m_baseDateFrom, name));
      })
{
    if (environment.readsAhead())
        m_readBaseDatesAhead = [this](const PreviewRows& rows, const RowRecoder& make,
                                      const auto& use) {
            if (m_shift == 0) {
                m_environment.readBaseDatesAhead(m_baseDateFrom, rows, make, use);
                return;
            }
            const RowRecoder shiftedMake = [this, &make](int row, DateTimeValue base) {
                return make(row, shifted(base));
            };
            m_environment.readBaseDatesAhead(m_baseDateFrom, rows, shiftedMake, use);
        };
}

bool FormBehaviour::CheckCommandLine(const std::vector<std::string>& arguments)
{
    if (arguments.empty()) {
        showBox(std::string("List file not specified.") + ListFileHint(m_environment.platform()));
        return false;
    }
    if (!m_environment.fileExists(arguments[0])) {
        showBox("List file \"" + ShownName(arguments[0], m_environment.pathStyle()) +
                "\" not found." + ListFileHint(m_environment.platform()));
        return false;
    }
    return true;
}

void FormBehaviour::FormShow(const std::vector<std::string>& arguments,
                             const std::string& programPath,
                             const std::function<void()>& showWindow)
{
    react([&] {
        std::string error;
        const auto bytes = m_environment.readListFile(arguments.at(0), &error);
        if (!bytes)
            throw std::runtime_error(error);
        const bool hasPreselect = arguments.size() >= 2;
        const auto codePage = [this](std::string_view text) {
            return m_environment.systemCodePageText(text);
        };
        // Asked once for the whole list (a system call per entry adds up at 100,000 files):
        // nothing in the program changes the current directory.
        m_currentFolder = m_environment.currentFolder();
        const auto currentFolder = [this] { return m_currentFolder; };
        const FileListBuild fileList = BuildFileList(
            DecodeListFile(*bytes, codePage), programPath, hasPreselect,
            hasPreselect ? arguments[1] : std::string(), currentFolder, m_environment.pathStyle());
        const filetimes::PhaseTrace traced("first reading");
        fillPreviewRows(fileList.entries, fileList.preselectIndex, showWindow);
    });
}

void FormBehaviour::fillPreviewRows(const std::vector<std::string>& entries, int32_t preselectIndex,
                                    const std::function<void()>& showWindow)
{
    const auto report = [this](const std::string& text) { showBox(text); };
    filetimes::FilledRows filled;
    runPass(
        [&](const filetimes::ReportProgress& progress) {
            filled =
                m_environment.fillPreviewRows(entries, preselectIndex, m_format, report, progress);
        },
        showWindow);
    m_rows.assign(std::move(filled.rows));
    if (m_rows.count() == 0) {
        showBox("No file could be added. Exiting.");
        m_view.endProgram();
        return;
    }
    m_view.selectRow(filled.selectedRow);
    if (!anyComponentChecked() && m_view.selectedRow() >= 0)
        LoadStartValues();
    m_random.seed(m_environment.randomSeed());
}

std::string FormBehaviour::creationTimeTip() const
{
    if (!m_environment.creationTimeLimited())
        return {};
    return "On this system a file's creation time can be set only on file systems that keep "
           "one for Windows (NTFS volumes, Windows shares); elsewhere Start reports \"Error "
           "setting time of\" and leaves the file's times unchanged.";
}

void FormBehaviour::runPass(const std::function<void(const filetimes::ReportProgress&)>& pass,
                            const std::function<void()>& beforeShown)
{
    PassProgress progress(
        m_view, [this] { return m_environment.steadyMilliseconds(); }, beforeShown);
    const bool outer = !std::exchange(m_passRunning, true);
    const auto end = ScopeExit([this, outer] {
        if (outer)
            m_passRunning = false;
    });
    pass(progress.reporter());
}

void FormBehaviour::react(const std::function<void()>& reaction)
{
    // While a box is open or a pass runs (a window that repaints meanwhile), the user's
    // acts are dropped: no second Start, and no row changes under the pass.
    if (m_boxesOpen > 0 || m_passRunning)
        return;
    const bool outermost = m_reactionDepth == 0;
    ++m_reactionDepth;
    try {
        reaction();
    } catch (const std::exception& error) {
        --m_reactionDepth;
        // A reaction set off by a call into the window parks its error; that call throws it.
        if (!outermost)
            m_view.park(std::current_exception());
        else
            showErrorBox(ErrorBoxText(error.what()));
        return;
    }
    --m_reactionDepth;
}

namespace {

// Counts a box as open while it is shown, also when showing it throws.
class OpenBox {
  public:
    explicit OpenBox(int& boxesOpen) : m_boxesOpen(++boxesOpen) {}
    ~OpenBox() { --m_boxesOpen; }
    OpenBox(const OpenBox&) = delete;
    OpenBox& operator=(const OpenBox&) = delete;

  private:
    int& m_boxesOpen;
};

} // namespace

void FormBehaviour::showBox(const std::string& text)
{
    const OpenBox open(m_boxesOpen);
    m_view.showMessage(text);
}

FailureBoxes FormBehaviour::failureBoxes()
{
    return FailureBoxes(
        [this](const std::string& text) { showBox(text); },
        [this](const std::string& text) {
            const OpenBox open(m_boxesOpen);
            return m_view.showFailure(text);
        },
        [this](const std::string& text) { showBox(text); });
}

void FormBehaviour::showErrorBox(const std::string& text)
{
    const OpenBox open(m_boxesOpen);
    m_view.showErrorBox(text);
}

ComponentSetting FormBehaviour::setting(Component component) const
{
    const ComponentRange& range = RangeOf(component);
    return {m_view.isChecked(component),
            ReadSpinValue(m_view.fieldText(component, Field::Start), range.startMin),
            ReadSpinValue(m_view.fieldText(component, Field::Increment), range.incMin)};
}

bool FormBehaviour::anyComponentChecked() const
{
    for (const Component component : kComponents)
        if (m_view.isChecked(component))
            return true;
    return false;
}

void FormBehaviour::ComponentCheckBoxClick(Component component)
{
    react([this, component] {
        const bool checked = m_view.isChecked(component);
        m_view.setTabStop(component, Field::Start, checked);
        m_view.setTabStop(component, Field::Increment, checked);
        if (checked)
            m_view.focusField(component, Field::Start);
        RecomputePreview();
    });
}

void FormBehaviour::StartSpinEditChange(Component component)
{
    react([this, component] {
        if (m_view.isChecked(component))
            RecomputePreview();
    });
}

void FormBehaviour::IncSpinEditChange(Component component)
{
    react([this, component] {
        m_view.setChecked(component, true);
        RecomputePreview();
    });
}

void FormBehaviour::cbLastWriteClick()
{
    react([this] {
        bool any = false;
        for (const auto& row : filetimes::kTimeKinds)
            any = any || m_view.isTimeKindChecked(row.kind);
        m_view.setStartEnabled(any);
    });
}

void FormBehaviour::StartButtonClick()
{
    react([this] {
        const filetimes::PhaseTrace traced("Start's reaction");
        // Read once: nothing can change the boxes while Start runs (its boxes are modal).
        filetimes::TimeKinds chosen = filetimes::TimeKinds::None();
        for (const auto& row : filetimes::kTimeKinds)
            chosen[row.kind] = m_view.isTimeKindChecked(row.kind);
        const auto kinds = [chosen] { return chosen; };
        FailureBoxes boxes = failureBoxes();
        const auto report = [&boxes](const std::string& text) { boxes.report(text); };
        // Start changes no New date: the rows it will leave are counted before it.
        const LeftRows left = leftWithoutDate();
        std::string journal;
        // The journal is kept and the failures not shown are listed even when a New date
        // ends the action after some files; then the action ends as that date asked.
        std::exception_ptr failure;
        try {
            const filetimes::JournalPlace place{m_environment.stateFolder(), m_environment.now(),
                                                m_currentFolder};
            runPass([&](const filetimes::ReportProgress& progress) {
                m_environment.applyDates(m_rows, kinds, m_format, place, report, &journal,
                                         progress);
            });
        } catch (...) {
            failure = std::current_exception();
        }
        keepJournal(journal);
        boxes.finish();
        if (failure)
            std::rethrow_exception(failure);
        showLeftWithoutDate(left);
    });
}

void FormBehaviour::keepJournal(const std::string& journal)
{
    if (!journal.empty())
        m_journals.push_back(journal);
}

bool FormBehaviour::UndoLastStart()
{
    bool tookBack = true;
    react([this, &tookBack] {
        if (m_journals.empty()) {
            tookBack = false;
            m_view.beep();
            return;
        }
        const std::string journal = m_journals.back();
        m_journals.pop_back();
        takeBack(journal);
    });
    return tookBack;
}

void FormBehaviour::takeBack(const std::string& journal)
{
    const filetimes::PhaseTrace traced("take-back");
    FailureBoxes boxes = failureBoxes();
    const auto report = [this, &boxes](const filetimes::RestoreReport& failure,
                                       const filetimes::JournalEntry& entry, const std::string&) {
        boxes.report(filetimes::RestoreReportPhrase(failure) +
                     ShownName(entry.name, m_environment.pathStyle()));
    };
    // One progress for the files given back and the Old dates read again.
    runPass([&](const filetimes::ReportProgress& progress) {
        std::string error;
        const auto counts = m_environment.takeBackJournal(journal, report, &error, progress);
        boxes.finish();
        if (!error.empty())
            showBox((counts ? "The journal could not be marked as taken back: "
                            : "The journal of that Start cannot be read: ") +
                    error);
        // What could not be given back stays the next thing Ctrl+Z takes back.
        if (counts && counts->failed > 0) {
            m_journals.push_back(journal);
            showBox(filetimes::kTakeBackUnfinished);
        }
        const filetimes::PhaseTrace phase("take-back: refresh");
        if (counts)
            m_environment.refreshOldDates(
                m_rows, m_format, [this](const std::string& text) { showBox(text); }, progress);
    });
}

void FormBehaviour::CloseClick()
{
    react([this] {
        m_rows.clear();
        m_view.endProgram();
    });
}

RecodingInputs FormBehaviour::recodingInputs(const ComponentSettings& settings) const
{
    const BaseDateBatchReader* ahead = m_readBaseDatesAhead ? &m_readBaseDatesAhead : nullptr;
    return {settings, m_readBaseDate, m_format, ahead};
}

void FormBehaviour::RecomputePreview()
{
    const filetimes::PhaseTrace traced("recoding pass");
    const SettingsSnapshot settings(*this);
    kairon::RecomputePreview(m_rows, recodingInputs(settings), m_autoUpdate);
}

void FormBehaviour::RandomizePreview()
{
    const filetimes::PhaseTrace traced("random pass");
    const SettingsSnapshot settings(*this);
    kairon::RandomizePreview(m_rows, recodingInputs(settings), m_random);
}

void FormBehaviour::LoadStartValues()
{
    const int selected = m_view.selectedRow();
    if (anyComponentChecked() || selected < 0)
        return;
    const DateFields date = DecodeDateTime(
        ParsePreviewDate(m_rows[selected].oldDate, m_format, m_environment.currentYear()));
    const uint16_t values[] = {date.year, date.month,  date.day,
                               date.hour, date.minute, date.second};
    for (size_t i = 0; i < kComponents.size(); ++i) {
        const ComponentRange& range = RangeOf(kComponents[i]);
        m_view.setFieldText(kComponents[i], Field::Start,
                            SpinValueText(values[i], range.startMin, range.startMax));
    }
    m_view.focusPreviewList();
}

void FormBehaviour::MoveRowUp()
{
    const int s = m_view.selectedRow();
    m_rows.exchange(s, s - 1);
}

void FormBehaviour::MoveRowDown()
{
    const int s = m_view.selectedRow();
    m_rows.exchange(s, s + 1);
}

void FormBehaviour::PreviewListViewClick()
{
    react([this] { LoadStartValues(); });
}

void FormBehaviour::PreviewListViewKeyDown(Key key, bool ctrl)
{
    react([this, key, ctrl] {
        const int count = m_rows.count();
        const int selected = m_view.selectedRow();
        if (ctrl && key == Key::Up) {
            if (count > 1 && selected > 0)
                MoveRowUp();
        } else if (ctrl && key == Key::Down) {
            if (count > 1 && selected >= 0 && selected < count - 1)
                MoveRowDown();
        } else {
            LoadStartValues();
        }
    });
}

void FormBehaviour::FormKeyPress(char32_t key)
{
    react([this, key] {
        if (key == U'r')
            RandomizePreview();
        else if (key == U'u')
            toggleAutoUpdate();
    });
}

void FormBehaviour::toggleAutoUpdate()
{
    m_autoUpdate = !m_autoUpdate;
    m_view.setAutoUpdatingCaption(m_autoUpdate ? kAutoUpdatingOn : kAutoUpdatingOff);
    if (m_autoUpdate)
        RecomputePreview();
}

} // namespace kairon::behaviour
