#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include "FormFixture.h"

using namespace kairon;
using namespace kairon::testing;

namespace {

constexpr DateFields kMay{2019, 5, 3, 10, 15, 42, 0};

// The real environment with a steady clock that moves on 400 ms at every reading: every
// action is long, whatever the machine.
class SlowClockEnvironment : public behaviour::SystemEnvironment {
  public:
    int64_t steadyMilliseconds() override { return m_now += 400; }

  private:
    int64_t m_now = 0;
};

// A click on the button, posted: it reaches the button when the window next handles its
// events, as a user's click would.
void PostClick(QWidget* button)
{
    const QPointF at(button->width() / 2.0, button->height() / 2.0);
    const QPointF global = button->mapToGlobal(at);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        QCoreApplication::postEvent(button, new QMouseEvent(type, at, global, Qt::LeftButton,
                                                            type == QEvent::MouseButtonPress
                                                                ? Qt::LeftButton
                                                                : Qt::NoButton,
                                                            Qt::NoModifier));
}

// Where the user's keys go: the focused control, else the window.
QWidget* FocusOf(QWidget& form)
{
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus : &form;
}

} // namespace

// A long Start in the Qt window: its progress in the title, and the window a view meanwhile.
class ProgressTest : public QObject, private FormSession {
    Q_OBJECT

  private slots:
    void init() { openSession(); }
    void cleanup() { closeSession(); }

  private:
    // count files IMG_1000.jpg, IMG_1001.jpg ..., each last written in May: their paths.
    std::vector<std::string> MakePhotos(int count)
    {
        std::vector<std::string> files;
        for (int i = 0; i < count; ++i)
            files.push_back(m_folder->addFile("IMG_" + std::to_string(1000 + i) + ".jpg", kMay));
        return files;
    }

  private slots:
    void aLongStartShowsItsProgressAndTakesNoInputMeanwhile()
    {
        const std::vector<std::string> files = MakePhotos(150);
        SlowClockEnvironment environment;
        TForm1 form(environment);
        QVERIFY(behaviour::OpenWindow(form, {"/nonexistent/kairon", {m_folder->writeList(files)}}));
        QApplication::setActiveWindow(&form);
        (void)QTest::qWaitForWindowActive(&form);
        form.control<QCheckBox>("DaysCheckBox")->setChecked(true);
        form.control<ui::SpinEdit>("DaysStartSpinEdit")->setValue(9);

        // At the first progress, a second Start, a Ctrl+Z and a close arrive.
        QStringList titles;
        connect(&form, &QWidget::windowTitleChanged, this, [&](const QString& title) {
            if (titles.isEmpty()) {
                PostClick(form.control<QPushButton>("StartButton"));
                QCoreApplication::postEvent(
                    FocusOf(form), new QKeyEvent(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier));
                QTimer::singleShot(0, &form, [&form] { form.close(); });
            }
            titles << title;
        });
        QTest::mouseClick(form.control<QPushButton>("StartButton"), Qt::LeftButton);
        QCoreApplication::processEvents();

        const QString progress = ui::ApplicationTitle() + " - Setting the dates: 150 of 150 files";
        QVERIFY2(titles.contains(progress), qPrintable(titles.join('\n')));
        QCOMPARE(titles.last(), ui::ApplicationTitle());
        QCOMPARE(form.windowTitle(), ui::ApplicationTitle());
        QVERIFY(form.isVisible());
        // One Start, not taken back: the files hold the days it gave (a day more each row).
        QCOMPARE(LocalLastWrite(files.front()), (DateFields{2019, 5, 9, 10, 15, 42, 0}));
        QCOMPARE(LocalLastWrite(files.back()), (DateFields{2019, 10, 5, 10, 15, 42, 0}));
        const QDir journals(QString::fromStdString(m_folder->path(".state/kairon")));
        QCOMPARE(journals.entryList({"*.journal"}, QDir::Files).size(), 1);
        QVERIFY(m_messages->messages.empty());

        // Over, the window takes the user's input again.
        QTest::keyClick(FocusOf(form), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(LocalLastWrite(files.front()), kMay);
        QCOMPARE(LocalLastWrite(files.back()), kMay);
    }

    void aLongFirstReadingShowsTheWindowWithItsProgressThenTheFilledList()
    {
        const std::vector<std::string> files = MakePhotos(150);
        SlowClockEnvironment environment;
        TForm1 form(environment);
        auto* list = form.control<ui::PreviewListView>("PreviewListView");
        const QAbstractItemModel* rows = list->model();
        const auto headersWhole = [list] {
            for (int column = 0; column < 3; ++column)
                if (list->columnWidth(column) < list->header()->sectionSizeHint(column))
                    return false;
            return true;
        };

        // The window at the first progress of the reading, where a close arrives.
        struct Seen {
            QString title;
            bool visible;
            QPoint place;
            int rows;
            bool headersWhole; // no column narrower than its header's caption
        };
        std::vector<Seen> seen;
        connect(&form, &QWidget::windowTitleChanged, this, [&](const QString& title) {
            if (seen.empty())
                QTimer::singleShot(0, &form, [&form] { form.close(); });
            seen.push_back({title, form.isVisible(), form.pos(), rows->rowCount(), headersWhole()});
        });
        QVERIFY(behaviour::OpenWindow(form, {"/nonexistent/kairon", {m_folder->writeList(files)}}));

        QVERIFY(!seen.empty());
        const QString reading = ui::ApplicationTitle() + " - Reading the dates: ";
        QVERIFY2(seen.front().title.startsWith(reading), qPrintable(seen.front().title));
        QVERIFY(seen.front().visible);
        QCOMPARE(seen.front().rows, 0);
        QVERIFY(seen.front().headersWhole);
        // Shown once, in its place: centred on the work area.
        const behaviour::Point centred = behaviour::CentredIn(form.workArea(), form.windowSize());
        QCOMPARE(seen.front().place, QPoint(centred.x, centred.y));
        QCOMPARE(form.pos(), seen.front().place);
        // Then the filled list, the plain title, and the window still open.
        QCOMPARE(seen.back().title, ui::ApplicationTitle());
        QCOMPARE(rows->rowCount(), 150);
        QVERIFY(form.isVisible());
        QVERIFY(!form.terminated());
        QVERIFY(m_messages->messages.empty());
    }
};

QTEST_MAIN(ProgressTest)
#include "ProgressTest.moc"
