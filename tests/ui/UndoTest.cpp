#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <sys/stat.h>

#include "FormFixture.h"

using namespace kairon;
using namespace kairon::testing;

namespace {

constexpr DateFields kA{2019, 5, 3, 10, 15, 42, 0};
constexpr DateFields kB{2019, 5, 7, 18, 2, 10, 0};

// A file's last access and last write, to the nanosecond.
std::vector<long long> Times(const std::string& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return {st.st_atim.tv_sec, st.st_atim.tv_nsec, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

void SetNanoseconds(const std::string& path, long nanoseconds)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    const struct timespec times[2] = {{st.st_atim.tv_sec, nanoseconds},
                                      {st.st_mtim.tv_sec, nanoseconds}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

void PressCtrlZ(QWidget* form)
{
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : form, Qt::Key_Z, Qt::ControlModifier);
}

} // namespace

// Ctrl+Z in the window: each press takes back the last Start not yet taken back.
class UndoTest : public QObject, private FormSession {
    Q_OBJECT

  private:
    std::vector<std::string> m_files;

    std::unique_ptr<TForm1> showTwoFiles()
    {
        m_files = {m_folder->addFile("A.jpg", kA), m_folder->addFile("B.jpg", kB)};
        SetNanoseconds(m_files[0], 123456789);
        SetNanoseconds(m_files[1], 987654321);
        return ShowForm({m_folder->writeList(m_files)});
    }

    static void startWithDay(TForm1& form, int day)
    {
        form.control<QCheckBox>("DaysCheckBox")->setChecked(true);
        form.control<ui::SpinEdit>("DaysStartSpinEdit")->setValue(day);
        QTest::mouseClick(form.control<QPushButton>("StartButton"), Qt::LeftButton);
    }

  private slots:
    void init() { openSession(); }
    void cleanup() { closeSession(); }

    void twoStartsTakenBackOneByOne()
    {
        auto form = showTwoFiles();
        form->control<QCheckBox>("cbLastAccess")->setChecked(true);
        const auto original = std::vector{Times(m_files[0]), Times(m_files[1])};
        const QStringList originalOld = Column(*form, 1);
        startWithDay(*form, 9);
        const auto afterFirst = std::vector{Times(m_files[0]), Times(m_files[1])};
        const QStringList firstOld = Column(*form, 1);
        QCOMPARE(firstOld, (QStringList{"05/09/2019 10:15:42", "05/10/2019 18:02:10"}));
        startWithDay(*form, 20);
        QCOMPARE(Column(*form, 1), (QStringList{"05/20/2019 10:15:42", "05/21/2019 18:02:10"}));

        QSignalSpy beeps(form.get(), &TForm1::beeped);
        PressCtrlZ(form.get());
        QCOMPARE((std::vector{Times(m_files[0]), Times(m_files[1])}), afterFirst);
        QCOMPARE(Column(*form, 1), firstOld);
        PressCtrlZ(form.get());
        QCOMPARE((std::vector{Times(m_files[0]), Times(m_files[1])}), original);
        QCOMPARE(Column(*form, 1), originalOld);
        QCOMPARE(beeps.count(), 0);
        PressCtrlZ(form.get());
        QCOMPARE(beeps.count(), 1);
        QVERIFY(m_messages->messages.empty());
    }

    void fileChangedSinceIsLeftAndReported()
    {
        auto form = showTwoFiles();
        const auto original = Times(m_files[0]);
        startWithDay(*form, 9);
        m_folder->setLastWrite("B.jpg", {2021, 1, 1, 0, 0, 0, 0});
        const auto touched = Times(m_files[1]);
        PressCtrlZ(form.get());
        QCOMPARE(m_messages->texts(), QStringList{"Changed since Start, left as it is (last write): B.jpg"});
        QCOMPARE(Times(m_files[0]), original);
        QCOMPARE(Times(m_files[1]), touched);
        QCOMPARE(Column(*form, 1), (QStringList{"05/03/2019 10:15:42", "01/01/2021 00:00:00"}));
    }

    void fieldsAndKeyPreviewNeverSeeCtrlZ()
    {
        auto form = showTwoFiles();
        QSignalSpy beeps(form.get(), &TForm1::beeped);
        form->control<ui::SpinEdit>("HoursStartSpinEdit")->setFocus(Qt::MouseFocusReason);
        form->control<ui::SpinEdit>("HoursStartSpinEdit")->selectAll();
        QTest::keyClicks(form->control<ui::SpinEdit>("HoursStartSpinEdit"), "7");
        QCOMPARE(form->control<ui::SpinEdit>("HoursStartSpinEdit")->text(), QString("7"));
        // A field of its own would undo the typing; the window has no Start to take back.
        QTest::keyClick(form->control<ui::SpinEdit>("HoursStartSpinEdit"), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(form->control<ui::SpinEdit>("HoursStartSpinEdit")->text(), QString("7"));
        QCOMPARE(beeps.count(), 1);
        QVERIFY(form->autoUpdate());
        QVERIFY(m_messages->messages.empty());
    }
};

QTEST_MAIN(UndoTest)
#include "UndoTest.moc"
