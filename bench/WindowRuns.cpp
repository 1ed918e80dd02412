/*
 * Drives the program's window inside this process and times each step, either to the return of the
 * call that causes it or to the next paint of the preview list. An event filter counts those
 * paints, and a wait runs the event loop until the count passes a value taken beforehand. Each
 * timed step on an open window drains leftover events after its clock stops, so they don't fall
 * into the next figure. Peak memory is taken in a child process instead, because the kernel's
 * high-water mark covers a process's whole life.
 */
#include "WindowRuns.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "Floors.h"
#include "Timing.h"
#include "behaviour/Startup.h"
#include "behaviour/SystemEnvironment.h"
#include "ui/setdate.h"
#include "ui/Dialogs.h"
#include "ui/PreviewListView.h"
#include "ui/SpinEdit.h"

namespace kairon::bench {

// Counts the paints of a widget.
class PaintCounter : public QObject {
  public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count() const { return m_count; }

    // Processes events until a paint after `before` has happened (or a long while passed).
    void waitBeyond(int before) const
    {
        // After 10 seconds the wait ends without telling the caller, so a list that doesn't
        // repaint gives a figure of about 10 s instead of a hang.
        QElapsedTimer waited;
        waited.start();
        while (m_count <= before && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The count rises before the widget paints, but waitBeyond looks at it after processEvents
        // returns, when the painting is done. Returning false lets the event go on to the widget.
        if (event->type() == QEvent::Paint)
            ++m_count;
        return false;
    }

  private:
    int m_count = 0;
};

namespace {

// Makes the window as the program start does and shows it.
std::unique_ptr<TForm1> ShowWindow(const std::string& programPath, const std::string& listFile)
{
    // Static, so that it outlives the forms made with it.
    static behaviour::SystemEnvironment environment;
    auto form = std::make_unique<TForm1>(environment);
    behaviour::OpenWindow(*form, {programPath, {listFile}});
    return form;
}

// The preview list's area of rows, where its paints show.
QWidget* ListViewport(const TForm1& form)
{
    return form.control<QAbstractItemView>("PreviewListView")->viewport();
}

void DrainEvents()
{
    QCoreApplication::processEvents();
    // The second round handles what the first one's handlers posted.
    QCoreApplication::processEvents();
}

template <class T> T* Control(QWidget* form, const char* name)
{
    return form->findChild<T*>(QString::fromLatin1(name));
}

long PeakResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // For a line such as "VmHWM:   51234 kB", substr(6) drops the label, and stol skips the blanks
    // and stops at the unit, giving 51234.
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

} // namespace

double StartupSeconds(const std::string& programPath, const std::string& listFile)
{
    std::unique_ptr<TForm1> form;
    std::unique_ptr<PaintCounter> paints;
    const double seconds = Seconds([&] {
        form = ShowWindow(programPath, listFile);
        // Attached before show(), so that the first paint is counted. Taking the window down again
        // happens outside the timing.
        paints = std::make_unique<PaintCounter>(ListViewport(*form));
        form->show();
        paints->waitBeyond(0);
    });
    form.reset();
    DrainEvents();
    return seconds;
}

OpenWindow::OpenWindow(const std::string& programPath, const std::string& listFile)
{
    // Set before the window is made, so that messages raised while the list loads are counted too.
    // The first one is printed and the rest only counted.
    ui::SetMessageHandler([this](const ui::Message& message) {
        if (m_messages++ == 0)
            std::fprintf(stderr, "first message box: %s\n", qPrintable(message.text));
    });
    m_form = ShowWindow(programPath, listFile);
    m_paints = std::make_unique<PaintCounter>(ListViewport(*m_form));
    m_form->show();
    QApplication::setActiveWindow(m_form.get());
    m_paints->waitBeyond(0);
    // Years, months and days keep their Start for every row; the time moves on per row.
    // A leap year, as the year is set first, on each file's own day (29 February too).
    const std::pair<const char*, int> starts[] = {
        {"YearsStartSpinEdit", 2004}, {"MonthsStartSpinEdit", 1},  {"DaysStartSpinEdit", 1},
        {"HoursStartSpinEdit", 0},    {"MinutesStartSpinEdit", 0}, {"SecondsStartSpinEdit", 0}};
    for (const auto& [name, value] : starts)
        Control<ui::SpinEdit>(m_form.get(), name)->setValue(value);
    for (const char* name : {"DaysIncSpinEdit", "MonthsIncSpinEdit", "YearsIncSpinEdit"})
        Control<ui::SpinEdit>(m_form.get(), name)->setValue(0);
    // The three date boxes aren't set here; the check at the end warns when one of them is off.
    for (const char* name : {"HoursCheckBox", "MinutesCheckBox", "SecondsCheckBox"})
        Control<QCheckBox>(m_form.get(), name)->setChecked(true);
    m_form->control<ui::SpinEdit>("SecondsStartSpinEdit")->setFocus(Qt::OtherFocusReason);
    settle();
    const auto boxes = m_form->findChildren<QCheckBox*>(
        QRegularExpression(QStringLiteral("^(Years|Months|Days|Hours|Minutes|Seconds)CheckBox$")));
    // The size is tested as well, since all_of is true for an empty list and would hide boxes that
    // weren't found by name.
    if (boxes.size() != 6 ||
        !std::all_of(boxes.begin(), boxes.end(), [](QCheckBox* box) { return box->isChecked(); }))
        std::fprintf(stderr, "warning: not all six components are checked\n");
}

OpenWindow::~OpenWindow()
{
    // The handler refers to this object, so it is removed before the object goes, but last, so
    // that messages during the teardown still reach it.
    m_paints.reset();
    m_form.reset();
    DrainEvents();
    ui::SetMessageHandler({});
}

std::vector<std::string> OpenWindow::rowNames() const
{
    std::vector<std::string> names;
    for (int i = 0; i < m_form->rows().count(); ++i)
        names.push_back(m_form->rows().fileName(i));
    return names;
}

void OpenWindow::settle()
{
    m_paints->waitBeyond(m_paints->count() - 1);
    DrainEvents();
}

double OpenWindow::passSeconds()
{
    // The first step is odd and gives 20, the second gives 10, so each pass in a row brings a real
    // change. Keystrokes advance m_step too, so the alternation holds within an unbroken run of
    // passes.
    const int minute = ++m_step % 2 == 0 ? 10 : 20;
    ui::SpinEdit* field = m_form->control<ui::SpinEdit>("MinutesStartSpinEdit");
    const double seconds = Seconds([&] { field->setValue(minute); });
    settle();
    return seconds;
}

double OpenWindow::keystrokeSeconds()
{
    ui::SpinEdit* field = m_form->control<ui::SpinEdit>("SecondsStartSpinEdit");
    field->setFocus(Qt::OtherFocusReason);
    // With everything selected, the digit replaces the old value: the field goes from 2 to 1, not
    // to 21.
    field->selectAll();
    const char digit = ++m_step % 2 == 0 ? '1' : '2';
    // Read before the key is sent, so that a paint during keyClick itself already ends the wait.
    const int paintsBefore = m_paints->count();
    const double seconds = Seconds([&] {
        QTest::keyClick(field, digit);
        m_paints->waitBeyond(paintsBefore);
    });
    settle();
    return seconds;
}

double OpenWindow::startSeconds()
{
    auto* start = m_form->control<QPushButton>("StartButton");
    // click() runs directly connected slots before it returns, so their work is inside the figure;
    // events still queued are handled after it.
    const double seconds = Seconds([&] { start->click(); });
    settle();
    return seconds;
}

long ChildPeakMemoryKiB(const std::string& self, const std::string& mode,
                        const std::string& listFile)
{
    const std::string command = "'" + self + "' " + mode + " '" + listFile + "'";
    FILE* child = ::popen(command.c_str(), "r");
    if (child == nullptr)
        return -1;
    long kib = -1;
    char line[256];
    // Lines that don't match leave kib alone. Reading to the end also keeps the child from
    // blocking on a full pipe.
    while (std::fgets(line, sizeof line, child) != nullptr)
        std::sscanf(line, "VmHWM %ld", &kib);
    ::pclose(child);
    return kib;
}

int RunPeakMemoryChild(const std::string& mode, const std::string& programPath,
                       const std::string& listFile)
{
    // QApplication keeps referring to argc and argv, so they must live as long as app does.
    int argc = 1;
    char name[] = "kairon_bench";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    ui::SetMessageHandler([](const ui::Message&) {});
    std::unique_ptr<QWidget> window;
    std::vector<struct timespec> kept;
    if (mode == "--peak-memory") {
        std::unique_ptr<TForm1> form = ShowWindow(programPath, listFile);
        PaintCounter paints(ListViewport(*form));
        form->show();
        paints.waitBeyond(0);
        window = std::move(form);
    } else {
        std::ifstream list(listFile);
        std::vector<std::string> names;
        for (std::string line; std::getline(list, line);)
            names.push_back(line);
        // The times stay held while the empty window is shown, so the floor's peak covers both.
        kept = LastWriteTimes(names);
        window = std::make_unique<QWidget>();
        window->resize(665, 301);
        PaintCounter paints(window.get());
        window->show();
        paints.waitBeyond(0);
    }
    // ChildPeakMemoryKiB scans for exactly this form, without a colon, so the two must change
    // together.
    std::printf("VmHWM %ld\n", PeakResidentKiB());
    return 0;
}

} // namespace kairon::bench
