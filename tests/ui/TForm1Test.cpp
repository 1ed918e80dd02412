/*
 * Drives the main window as a user would, by clicks, keys and focus changes, and compares the
 * preview columns, the Start fields and the last-write times on disk. Each test opens a session,
 * puts files in its folder, shows the form on a list of them and works on the controls by object
 * name. Row n of the New date column takes a checked component from start plus n times increment
 * and keeps the rest of the file's own date. Where the number of recomputations matters, the
 * model's batches are counted around a single action.
 */
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <sys/stat.h>

#include "FormFixture.h"
#include "ui/CaptionLabel.h"
#include "ui/PreviewModel.h"
#include "ui/ShiftEdit.h"

using namespace kairon;
using namespace kairon::testing;

namespace {

// The three dates share year and month but differ in day and time. A day sequence such as 3, 4, 5
// can thus be told from the old days 3, 7, 20, and the time of day shows which file a row belongs
// to.
constexpr DateFields kA{2019, 5, 3, 10, 15, 42, 0};
constexpr DateFields kB{2019, 5, 7, 18, 2, 10, 0};
constexpr DateFields kC{2019, 5, 20, 7, 45, 0, 0};

// Reads the texts, not the values, so an emptied field shows as empty instead of as its minimum.
// The order is years to seconds.
QStringList StartValues(QWidget* form)
{
    QStringList values;
    for (const char* name : {"YearsStartSpinEdit", "MonthsStartSpinEdit", "DaysStartSpinEdit",
                             "HoursStartSpinEdit", "MinutesStartSpinEdit", "SecondsStartSpinEdit"})
        values << Control<ui::SpinEdit>(form, name)->text();
    return values;
}

// Counts the passes that reached the rows: each ends one batch of the model.
int BatchesDuring(QWidget* form, const std::function<void()>& action)
{
    auto* model = form->findChild<ui::PreviewModel*>();
    // Starts counting here, so passes caused by the test's preparation are left out.
    QSignalSpy spy(model, &ui::PreviewModel::batchEnded);
    action();
    return static_cast<int>(spy.count());
}

} // namespace

class TForm1Test : public QObject, private FormSession {
    Q_OBJECT

  private:
    // Paths in the order of the list file. They do not follow the rows: once the user reorders,
    // m_files[2] is still C.jpg, whatever row it stands in.
    std::vector<std::string> m_files;

    std::unique_ptr<TForm1> showThreeFiles()
    {
        m_files = {m_folder->addFile("A.jpg", kA), m_folder->addFile("B.jpg", kB),
                   m_folder->addFile("C.jpg", kC)};
        return ShowForm({m_folder->writeList(m_files)});
    }

  private slots:
    void init() { openSession(); }
    void cleanup() { closeSession(); }

    void typicalUse()
    {
        auto form = showThreeFiles();
        QCOMPARE(Column(*form, 0), (QStringList{"A.jpg", "B.jpg", "C.jpg"}));
        QCOMPARE(Column(*form, 1), (QStringList{"05/03/2019 10:15:42", "05/07/2019 18:02:10",
                                                "05/20/2019 07:45:00"}));
        QCOMPARE(Column(*form, 2), Column(*form, 1));
        // Row 0 is selected at the start and its old date has been loaded into the Start fields.
        QCOMPARE(StartValues(form.get()), (QStringList{"2019", "5", "3", "10", "15", "42"}));
        QCOMPARE(QApplication::focusWidget(), form->control<ui::PreviewListView>("PreviewListView"));

        // Checking the box moves the focus to the Start field with its text selected. The start is
        // 3 and the increment 1, so the rows get days 3, 4 and 5 and keep their own times.
        QTest::mouseClick(form->control<QCheckBox>("DaysCheckBox"), Qt::LeftButton);
        QVERIFY(form->control<QCheckBox>("DaysCheckBox")->isChecked());
        QCOMPARE(QApplication::focusWidget(), form->control<ui::SpinEdit>("DaysStartSpinEdit"));
        QCOMPARE(form->control<ui::SpinEdit>("DaysStartSpinEdit")->selectedText(), QString("3"));
        QCOMPARE(Column(*form, 2), (QStringList{"05/03/2019 10:15:42", "05/04/2019 18:02:10",
                                                "05/05/2019 07:45:00"}));

        // The digit replaces the selected 3, which gives days 1, 2 and 3 at once, without Start.
        QTest::keyClicks(form->control<ui::SpinEdit>("DaysStartSpinEdit"), "1");
        QCOMPARE(Column(*form, 2), (QStringList{"05/01/2019 10:15:42", "05/02/2019 18:02:10",
                                                "05/03/2019 07:45:00"}));

        form->control<ui::PreviewListView>("PreviewListView")->setFocus();
        form->control<ui::PreviewListView>("PreviewListView")->selectRow(2);
        // Moves C.jpg from row 2 to row 1. Its name, old date and time of day go with it, but the
        // day belongs to the position: row 1 still gets day 2, now at 07:45:00. The selection
        // follows the moved file.
        QTest::keyClick(form->control<ui::PreviewListView>("PreviewListView"), Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(Column(*form, 0), (QStringList{"A.jpg", "C.jpg", "B.jpg"}));
        QCOMPARE(Column(*form, 1), (QStringList{"05/03/2019 10:15:42", "05/20/2019 07:45:00",
                                                "05/07/2019 18:02:10"}));
        QCOMPARE(Column(*form, 2), (QStringList{"05/01/2019 10:15:42", "05/02/2019 18:02:10",
                                                "05/03/2019 07:45:00"}));
        QCOMPARE(form->control<ui::PreviewListView>("PreviewListView")->selectedIndex(), 1);

        form->control<ui::SpinEdit>("DaysIncSpinEdit")->setFocus();
        // setFocus() without a Tab reason is not relied on to select the text, so it is selected
        // here; otherwise the 2 might join the old increment instead of replacing it.
        form->control<ui::SpinEdit>("DaysIncSpinEdit")->selectAll();
        QTest::keyClicks(form->control<ui::SpinEdit>("DaysIncSpinEdit"), "2");
        QCOMPARE(Column(*form, 2), (QStringList{"05/01/2019 10:15:42", "05/03/2019 07:45:00",
                                                "05/05/2019 18:02:10"}));

        QTest::mouseClick(form->control<QPushButton>("StartButton"), Qt::LeftButton);
        QVERIFY(m_messages->messages.empty());
        // The rows now stand as A, C, B with days 1, 3 and 5, hence the order of the indexes 0, 2,
        // 1.
        QCOMPARE(LocalLastWrite(m_files[0]), (DateFields{2019, 5, 1, 10, 15, 42, 0}));
        QCOMPARE(LocalLastWrite(m_files[2]), (DateFields{2019, 5, 3, 7, 45, 0, 0}));
        QCOMPARE(LocalLastWrite(m_files[1]), (DateFields{2019, 5, 5, 18, 2, 10, 0}));
        // After Start the Old date column shows the dates just written.
        QCOMPARE(Column(*form, 1), Column(*form, 2));

        QTest::mouseClick(form->control<QPushButton>("Close"), Qt::LeftButton);
        // Closing hides the form and also empties its rows, though the form object still lives
        // here.
        QVERIFY(!form->isVisible());
        QCOMPARE(form->rows().count(), 0);
    }

    void tabOrderPassesOverFieldsUntilChecked()
    {
        auto form = showThreeFiles();
        // Returns the names of the controls that the given number of Tabs reaches. It puts the
        // focus on YearsCheckBox first, so each call starts from the same place whatever the last
        // one left behind.
        const auto tabChain = [&](int steps) {
            QStringList names;
            form->control<QCheckBox>("YearsCheckBox")->setFocus(Qt::TabFocusReason);
            for (int i = 0; i < steps; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                names << QApplication::focusWidget()->objectName();
            }
            return names;
        };
        QCOMPARE(tabChain(10),
                 (QStringList{"MonthsCheckBox", "DaysCheckBox", "HoursCheckBox", "MinutesCheckBox",
                              "SecondsCheckBox", "StartButton", "Close", "PreviewListView",
                              "cbCreation", "cbLastWrite"}));
        // Both fields of the checked component join the chain, after the last check box and before
        // StartButton, not next to their own box.
        form->control<QCheckBox>("DaysCheckBox")->setChecked(true);
        QCOMPARE(tabChain(8), (QStringList{"MonthsCheckBox", "DaysCheckBox", "HoursCheckBox",
                                           "MinutesCheckBox", "SecondsCheckBox",
                                           "DaysStartSpinEdit", "DaysIncSpinEdit", "StartButton"}));
    }

    void uncheckingKeepsFocusAndRecomputesWithout()
    {
        auto form = showThreeFiles();
        QTest::mouseClick(form->control<QCheckBox>("MonthsCheckBox"), Qt::LeftButton);
        QTest::keyClicks(form->control<ui::SpinEdit>("MonthsStartSpinEdit"), "1");
        QCOMPARE(Column(*form, 2).first(), QString("01/03/2019 10:15:42"));
        // The focus is in the Start field at this point, put there by checking the box. Unchecking
        // must leave it there, and a single pass has to bring the old dates back.
        const int passes =
            BatchesDuring(form.get(), [&] { form->control<QCheckBox>("MonthsCheckBox")->setChecked(false); });
        QCOMPARE(passes, 1);
        QCOMPARE(QApplication::focusWidget(), form->control<ui::SpinEdit>("MonthsStartSpinEdit"));
        QCOMPARE(Column(*form, 2), Column(*form, 1));
    }

    void startFieldOfUncheckedComponentWaitsForItsBox()
    {
        auto form = showThreeFiles();
        form->control<ui::SpinEdit>("HoursStartSpinEdit")->setFocus(Qt::MouseFocusReason);
        form->control<ui::SpinEdit>("HoursStartSpinEdit")->selectAll();
        const int passes =
            BatchesDuring(form.get(), [&] { QTest::keyClicks(form->control<ui::SpinEdit>("HoursStartSpinEdit"), "5"); });
        // Typing into the field of an unchecked component reaches no row. The 5 is kept, though,
        // and takes effect as soon as the box is checked: 10:15:42 becomes 05:15:42.
        QCOMPARE(passes, 0);
        QCOMPARE(Column(*form, 2), Column(*form, 1));
        form->control<QCheckBox>("HoursCheckBox")->setChecked(true);
        QCOMPARE(Column(*form, 2).first(), QString("05/03/2019 05:15:42"));
    }

    void digitInUncheckedIncrementChecksAndMovesFocus()
    {
        auto form = showThreeFiles();
        form->control<ui::SpinEdit>("MinutesIncSpinEdit")->setFocus(Qt::MouseFocusReason);
        form->control<ui::SpinEdit>("MinutesIncSpinEdit")->selectAll();
        const int passes =
            BatchesDuring(form.get(), [&] { QTest::keyClicks(form->control<ui::SpinEdit>("MinutesIncSpinEdit"), "3"); });
        // One key costs two passes here, against one when the component is checked already,
        // because the box gets checked along the way. The focus also leaves the increment for the
        // Start field, as with a click on the box.
        QCOMPARE(passes, 2);
        QVERIFY(form->control<QCheckBox>("MinutesCheckBox")->isChecked());
        QCOMPARE(QApplication::focusWidget(), form->control<ui::SpinEdit>("MinutesStartSpinEdit"));
        QCOMPARE(form->control<ui::SpinEdit>("MinutesStartSpinEdit")->selectedText(), QString("15"));
        // Replaces the selected 15. With start 0 and the typed increment 3 the minutes are 0, 3
        // and 6.
        QTest::keyClicks(QApplication::focusWidget(), "0");
        QCOMPARE(form->control<ui::SpinEdit>("MinutesStartSpinEdit")->text(), QString("0"));
        QCOMPARE(Column(*form, 2), (QStringList{"05/03/2019 10:00:42", "05/07/2019 18:03:10",
                                                "05/20/2019 07:06:00"}));
    }

    void incrementOfCheckedComponentRecomputesOnce()
    {
        auto form = showThreeFiles();
        form->control<QCheckBox>("SecondsCheckBox")->setChecked(true);
        form->control<ui::SpinEdit>("SecondsIncSpinEdit")->setFocus(Qt::MouseFocusReason);
        // The arrow key raises the increment from 1 to 2, so the seconds run 42, 44, 46. With the
        // box checked beforehand, the focus stays in the increment field.
        const int passes = BatchesDuring(
            form.get(), [&] { QTest::keyClick(form->control<ui::SpinEdit>("SecondsIncSpinEdit"), Qt::Key_Up); });
        QCOMPARE(passes, 1);
        QCOMPARE(QApplication::focusWidget(), form->control<ui::SpinEdit>("SecondsIncSpinEdit"));
        QCOMPARE(Column(*form, 2).last(), QString("05/20/2019 07:45:46"));
    }

    void emptiedFieldReadsItsMinimum()
    {
        auto form = showThreeFiles();
        form->control<QCheckBox>("YearsCheckBox")->setChecked(true);
        form->control<ui::SpinEdit>("YearsStartSpinEdit")->selectAll();
        // The text stays empty while the field has the focus, but the pass computes with the
        // lowest year, 1980.
        QTest::keyClick(form->control<ui::SpinEdit>("YearsStartSpinEdit"), Qt::Key_Backspace);
        QCOMPARE(form->control<ui::SpinEdit>("YearsStartSpinEdit")->text(), QString());
        QCOMPARE(Column(*form, 2).first(), QString("05/03/1980 10:15:42"));

        form->control<ui::SpinEdit>("MonthsIncSpinEdit")->setFocus(Qt::MouseFocusReason);
        form->control<ui::SpinEdit>("MonthsIncSpinEdit")->selectAll();
        QTest::keyClick(form->control<ui::SpinEdit>("MonthsIncSpinEdit"), Qt::Key_Backspace);
        // The minimum of an increment can be negative: the emptied months increment reads -11, not
        // 0.
        QCOMPARE(form->control<ui::SpinEdit>("MonthsIncSpinEdit")->value(), -11);
    }

    void typedValueBeyondRangeIsClampedOnLeaving()
    {
        auto form = showThreeFiles();
        form->control<QCheckBox>("YearsCheckBox")->setChecked(true);
        // While it is being typed, the year is used as it stands, even beyond the field's range.
        // The clamp to 2100 waits until the focus leaves, and it changes the value, so it brings a
        // pass of its own.
        QTest::keyClicks(form->control<ui::SpinEdit>("YearsStartSpinEdit"), "5000");
        QCOMPARE(Column(*form, 2).first(), QString("05/03/5000 10:15:42"));
        const int passes = BatchesDuring(form.get(), [&] { form->control<QCheckBox>("DaysCheckBox")->setFocus(); });
        QCOMPARE(passes, 1);
        QCOMPARE(form->control<ui::SpinEdit>("YearsStartSpinEdit")->text(), QString("2100"));
        QCOMPARE(Column(*form, 2).first(), QString("05/03/2100 10:15:42"));
    }

    void upArrowAtMaximumDoesNothing()
    {
        auto form = showThreeFiles();
        form->control<QCheckBox>("HoursCheckBox")->setChecked(true);
        form->control<ui::SpinEdit>("HoursStartSpinEdit")->setValue(23);
        // 23 is the highest hour. The key leaves the value as it is, so no pass may follow.
        const int passes = BatchesDuring(
            form.get(), [&] { QTest::keyClick(form->control<ui::SpinEdit>("HoursStartSpinEdit"), Qt::Key_Up); });
        QCOMPARE(passes, 0);
        QCOMPARE(form->control<ui::SpinEdit>("HoursStartSpinEdit")->text(), QString("23"));
    }

    void lettersAndEnterAreRefusedWithABeep()
    {
        auto form = showThreeFiles();
        form->control<ui::SpinEdit>("DaysStartSpinEdit")->setFocus(Qt::MouseFocusReason);
        QSignalSpy refused(form->control<ui::SpinEdit>("DaysStartSpinEdit"), &ui::SpinEdit::refused);
        QTest::keyClicks(form->control<ui::SpinEdit>("DaysStartSpinEdit"), "x");
        QTest::keyClick(form->control<ui::SpinEdit>("DaysStartSpinEdit"), Qt::Key_Return);
        // One refusal for the letter and one for Enter; neither alters the text.
        QCOMPARE(refused.count(), 2);
        QCOMPARE(form->control<ui::SpinEdit>("DaysStartSpinEdit")->text(), QString("3"));
    }

    void startNeedsATimeKind()
    {
        auto form = showThreeFiles();
        // Last write is the kind checked at the start. Without it no kind is left, and Start is
        // disabled until another one is checked.
        form->control<QCheckBox>("cbLastWrite")->setChecked(false);
        QVERIFY(!form->control<QPushButton>("StartButton")->isEnabled());
        form->control<QCheckBox>("DaysCheckBox")->setChecked(true);
        form->control<QCheckBox>("cbCreation")->setFocus();
        // A is the plain access letter of Start, pressed here while the button is disabled.
        QTest::keyClick(form->control<QCheckBox>("cbCreation"), Qt::Key_A);
        QVERIFY(m_messages->messages.empty());
        QCOMPARE(LocalLastWrite(m_files[0]), kA);
        form->control<QCheckBox>("cbLastAccess")->setChecked(true);
        QVERIFY(form->control<QPushButton>("StartButton")->isEnabled());
    }

    void plainAccessLettersOnACheckBox()
    {
        auto form = showThreeFiles();
        form->control<QCheckBox>("DaysCheckBox")->setChecked(true);
        form->control<ui::SpinEdit>("DaysStartSpinEdit")->setValue(9);
        form->control<QCheckBox>("cbLastWrite")->setFocus();
        // On a check box a letter without Alt works as an access key: H checks Hours.
        QTest::keyClick(form->control<QCheckBox>("cbLastWrite"), Qt::Key_H);
        QVERIFY(form->control<QCheckBox>("HoursCheckBox")->isChecked());
        // The box's click reaction has moved the focus on to its Start field.
        QCOMPARE(QApplication::focusWidget(), form->control<ui::SpinEdit>("HoursStartSpinEdit"));
        QSignalSpy refused(form->control<ui::SpinEdit>("HoursStartSpinEdit"), &ui::SpinEdit::refused);
        // In a number field the same letter is refused input, not an access key, so nothing is
        // written. Back on a check box it runs Start and sets day 9.
        QTest::keyClick(form->control<ui::SpinEdit>("HoursStartSpinEdit"), Qt::Key_A);
        QCOMPARE(refused.count(), 1);
        QCOMPARE(LocalLastWrite(m_files[0]), kA);
        form->control<QCheckBox>("cbLastWrite")->setFocus();
        QTest::keyClick(form->control<QCheckBox>("cbLastWrite"), Qt::Key_A);
        QCOMPARE(LocalLastWrite(m_files[0]).day, uint16_t{9});
        // E is the access letter that closes the window.
        QTest::keyClick(form->control<QCheckBox>("cbLastWrite"), Qt::Key_E);
        QVERIFY(!form->isVisible());
    }

    void altAccessKeys()
    {
        auto form = showThreeFiles();
        form->control<QCheckBox>("cbLastWrite")->setFocus();
        QTest::keyClick(form->control<QCheckBox>("cbLastWrite"), Qt::Key_D, Qt::AltModifier);
        // Polled, because the box may change only after events have been handled, not within the
        // key press itself.
        QTRY_VERIFY(form->control<QCheckBox>("DaysCheckBox")->isChecked());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), form->control<ui::PreviewListView>("PreviewListView"));
        // The plain letters U and R switch auto updating and draw random dates. With Alt or Ctrl
        // they must do neither, so auto updating stays on and row 0 keeps its date.
        QTest::keyClick(form->control<ui::PreviewListView>("PreviewListView"), Qt::Key_U, Qt::AltModifier);
        QTest::keyClick(form->control<ui::PreviewListView>("PreviewListView"), Qt::Key_R, Qt::ControlModifier);
        QVERIFY(form->autoUpdate());
        QCOMPARE(Column(*form, 2).first(), QString("05/03/2019 10:15:42"));
    }

    void reorderingAtTheEnds()
    {
        auto form = showThreeFiles();
        form->control<ui::PreviewListView>("PreviewListView")->setFocus();
        const QStringList names = Column(*form, 0);
        form->control<ui::PreviewListView>("PreviewListView")->selectRow(0);
        // No wrapping round: moving the first row up or the last row down leaves the order as it
        // was. The move at the end, down from row 0, shows that the key does work elsewhere.
        QTest::keyClick(form->control<ui::PreviewListView>("PreviewListView"), Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(Column(*form, 0), names);
        form->control<ui::PreviewListView>("PreviewListView")->selectRow(2);
        QTest::keyClick(form->control<ui::PreviewListView>("PreviewListView"), Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(Column(*form, 0), names);
        form->control<ui::PreviewListView>("PreviewListView")->selectRow(0);
        QTest::keyClick(form->control<ui::PreviewListView>("PreviewListView"), Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(Column(*form, 0), (QStringList{"B.jpg", "A.jpg", "C.jpg"}));
    }

    void reorderingOneFileChangesNothing()
    {
        m_files = {m_folder->addFile("only.jpg", kA)};
        auto form = ShowForm({m_folder->writeList(m_files)});
        // The single row is first and last at once, so both keys meet an end of the list; it also
        // stays selected.
        QTest::keyClick(form->control<ui::PreviewListView>("PreviewListView"), Qt::Key_Up, Qt::ControlModifier);
        QTest::keyClick(form->control<ui::PreviewListView>("PreviewListView"), Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(Column(*form, 0), QStringList{"only.jpg"});
        QCOMPARE(form->control<ui::PreviewListView>("PreviewListView")->selectedIndex(), 0);
    }

    void downLoadsTheRowJustLeft()
    {
        auto form = showThreeFiles();
        form->control<ui::PreviewListView>("PreviewListView")->selectRow(1);
        // The key moves the selection from row 1 to row 2, but the fields take the date of row 1,
        // the 7th at 18:02:10, not that of the newly selected row. The click further down differs:
        // it loads the row that was clicked.
        QTest::keyClick(form->control<ui::PreviewListView>("PreviewListView"), Qt::Key_Down);
        QCOMPARE(form->control<ui::PreviewListView>("PreviewListView")->selectedIndex(), 2);
        QCOMPARE(StartValues(form.get()), (QStringList{"2019", "5", "7", "18", "2", "10"}));
        const QStringList newDates = Column(*form, 2);
        // The click goes to the viewport, which is where an item view takes its mouse events and
        // whose coordinates visualRect uses.
        QTest::mouseClick(
            form->control<ui::PreviewListView>("PreviewListView")->viewport(), Qt::LeftButton, {},
            form->control<ui::PreviewListView>("PreviewListView")->visualRect(form->findChild<ui::PreviewModel*>()->index(0, 0))
                .center());
        QCOMPARE(StartValues(form.get()), (QStringList{"2019", "5", "3", "10", "15", "42"}));
        // Loading the Start fields with no box checked must not change the New dates.
        QCOMPARE(Column(*form, 2), newDates);
    }

    void clickBelowTheRowsChangesNothing()
    {
        auto form = showThreeFiles();
        form->control<ui::PreviewListView>("PreviewListView")->selectRow(1);
        // Three pixels above the lower edge of the viewport, below the three rows.
        const QPoint below(10, form->control<ui::PreviewListView>("PreviewListView")->viewport()->height() - 3);
        QTest::mouseClick(form->control<ui::PreviewListView>("PreviewListView")->viewport(), Qt::LeftButton, {}, below);
        QCOMPARE(form->control<ui::PreviewListView>("PreviewListView")->selectedIndex(), -1);
        // The selection is gone, yet the fields still hold the date of row 0 loaded at the start:
        // neither selectRow(1) nor the click on the empty area loads anything.
        QCOMPARE(StartValues(form.get()), (QStringList{"2019", "5", "3", "10", "15", "42"}));
    }

    void checkedComponentKeepsStartValues()
    {
        auto form = showThreeFiles();
        // One checked box is enough to stop the loading of all six fields. Without it, Down would
        // bring in the date of row 1, as in downLoadsTheRowJustLeft.
        form->control<QCheckBox>("SecondsCheckBox")->setChecked(true);
        form->control<ui::PreviewListView>("PreviewListView")->setFocus();
        form->control<ui::PreviewListView>("PreviewListView")->selectRow(1);
        QTest::keyClick(form->control<ui::PreviewListView>("PreviewListView"), Qt::Key_Down);
        QCOMPARE(StartValues(form.get()), (QStringList{"2019", "5", "3", "10", "15", "42"}));
    }

    void autoUpdatingSwitch()
    {
        auto form = showThreeFiles();
        form->control<QCheckBox>("DaysCheckBox")->setChecked(true);
        const QStringList before = Column(*form, 2);
        // U typed in a number field switches auto updating and does not enter the text, which
        // remains 3.
        QTest::keyClick(form->control<ui::SpinEdit>("DaysStartSpinEdit"), Qt::Key_U);
        QCOMPARE(form->control<ui::CaptionLabel>("AutoupdatingLabel")->caption(), QString("Auto &updating: OFF"));
        QCOMPARE(form->control<ui::SpinEdit>("DaysStartSpinEdit")->text(), QString("3"));
        // With updating off the new start value waits: the column keeps the dates computed for 3.
        form->control<ui::SpinEdit>("DaysStartSpinEdit")->setValue(10);
        QCOMPARE(Column(*form, 2), before);
        // Shift+U is not the switch, so updating stays off.
        QTest::keyClick(form->control<ui::SpinEdit>("DaysStartSpinEdit"), 'U', Qt::ShiftModifier);
        QVERIFY(!form->autoUpdate());
        // Switching on again brings one pass, which catches up with the 10 set meanwhile.
        const int passes =
            BatchesDuring(form.get(), [&] { QTest::keyClick(form->control<ui::SpinEdit>("DaysStartSpinEdit"), Qt::Key_U); });
        QCOMPARE(passes, 1);
        QCOMPARE(form->control<ui::CaptionLabel>("AutoupdatingLabel")->caption(), QString("Auto &updating: ON"));
        QCOMPARE(Column(*form, 2).first(), QString("05/10/2019 10:15:42"));
    }

    void randomSpread()
    {
        auto form = showThreeFiles();
        form->control<QCheckBox>("MonthsCheckBox")->setChecked(true);
        // A random draw takes the two fields as the ends of a range, months 3 to 6, not as start
        // and step. The days 3, 7 and 20 exist in all those months, so no draw can give an
        // impossible date.
        form->control<ui::SpinEdit>("MonthsStartSpinEdit")->setValue(3);
        form->control<ui::SpinEdit>("MonthsIncSpinEdit")->setValue(6);
        form->control<ui::PreviewListView>("PreviewListView")->setFocus();
        QTest::keyClick(form->control<ui::PreviewListView>("PreviewListView"), Qt::Key_U);
        QVERIFY(!form->autoUpdate());
        for (int round = 0; round < 20; ++round) {
            // R draws even though auto updating is off. Twenty rounds over three rows give sixty
            // dates to check against the range.
            QTest::keyClick(form->control<ui::PreviewListView>("PreviewListView"), Qt::Key_R);
            for (const QString& text : Column(*form, 2)) {
                // The month comes first in the shown date, as in 05/03/2019.
                const int month = text.left(2).toInt();
                QVERIFY2(month >= 3 && month <= 6, qPrintable(text));
            }
        }
        const QStringList drawn = Column(*form, 2);
        // Shift+R does not draw, so the last dates remain.
        QTest::keyClick(form->control<ui::PreviewListView>("PreviewListView"), 'R', Qt::ShiftModifier);
        QCOMPARE(Column(*form, 2), drawn);
    }

    void impossibleDateStopsThePass()
    {
        m_files = {m_folder->addFile("march.jpg", {2013, 3, 14, 14, 7, 22, 0}),
                   m_folder->addFile("april.jpg", {2013, 4, 14, 14, 7, 22, 0}),
                   m_folder->addFile("may.jpg", {2013, 5, 14, 14, 7, 22, 0})};
        auto form = ShowForm({m_folder->writeList(m_files)});
        form->control<ui::SpinEdit>("DaysStartSpinEdit")->setValue(31);
        // Changing the increment of an unchecked component checks its box, and so sets off the
        // computation with day 31 in every row.
        form->control<ui::SpinEdit>("DaysIncSpinEdit")->setValue(0);
        QCOMPARE(m_messages->messages.size(), size_t{1});
        const ui::Message& box = m_messages->messages.front();
        QCOMPARE(box.text, QString("'2013/4/31 14:7:22.0' is not a valid date and time."));
        QCOMPARE(box.caption, QString("Kairon Addon 1.1.2"));
        QVERIFY(box.icon == ui::MessageIcon::Error);
        // March has a 31st and gets it; April has none, and the pass stops there. May would have
        // one but keeps the 14th, which shows that the rows after the failure are not tried.
        QCOMPARE(Column(*form, 2), (QStringList{"03/31/2013 14:07:22", "04/14/2013 14:07:22",
                                                "05/14/2013 14:07:22"}));
        QVERIFY(form->control<QCheckBox>("DaysCheckBox")->isChecked());
    }

    void anchorsFollowTheWindow()
    {
        auto form = showThreeFiles();
        form->resize(900, 500);
        // Left and top stay at 223 and 15 while the size follows the window: 223 + 670 and 15 +
        // 478 both end 7 pixels before the edges of 900 by 500.
        QCOMPARE(form->control<ui::PreviewListView>("PreviewListView")->geometry(), QRect(223, 15, 900 - 230, 500 - 22));
        // QRect::bottom() and right() give the last pixel inside, hence the + 1 to get the edge
        // itself.
        QCOMPARE(form->control<QPushButton>("Close")->geometry().bottom() + 1, 500 - 7);
        QCOMPARE(form->control<ui::CaptionLabel>("AutoupdatingLabel")->geometry().right() + 1, 900 - 21);
    }

    void datesFromAndShiftByByKeys()
    {
        // The first name carries a date, 2019-07-04 12:34:56, that differs from the file's last
        // write; the second carries none.
        m_files = {m_folder->addFile("IMG_20190704_123456.jpg", kA), m_folder->addFile("B.jpg", kB)};
        auto form = ShowForm({m_folder->writeList(m_files)});
        auto* sources = form->control<QComboBox>("DatesfromComboBox");
        auto* shift = form->control<ui::ShiftEdit>("ShiftbyEdit");
        QVERIFY(sources && shift);
        QCOMPARE(sources->accessibleName(), QString("Dates from"));
        QCOMPARE(shift->accessibleName(), QString("Shift by"));
        QCOMPARE(sources->count(), 5);
        QCOMPARE(sources->itemText(4), QString("Date in the name"));
        QCOMPARE(sources->currentIndex(), 0);
        QVERIFY(shift->text().isEmpty());

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), sources);
        // Four steps lead from entry 0 to entry 4, the date in the name.
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(sources, Qt::Key_Down);
        QCOMPARE(sources->currentIndex(), 4);
        // A file without such a date shows the reason in its New date cell instead of raising a
        // message.
        QCOMPARE(Column(*form, 2), (QStringList{"07/04/2019 12:34:56", "no date in the name"}));
        QTest::keyClick(sources, Qt::Key_Up);
        QCOMPARE(Column(*form, 2).last(), QString("no date taken"));
        QTest::keyClick(sources, Qt::Key_Home);
        QCOMPARE(sources->currentIndex(), 0);
        // Entry 0 takes the files' own dates again, so New equals Old with no box checked.
        QCOMPARE(Column(*form, 2), Column(*form, 1));

        QTest::keyClick(sources, Qt::Key_T, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), shift);
        QSignalSpy refused(shift, &ui::ShiftEdit::refused);
        // The x is refused and the other characters enter, leaving -1:00:00. One hour less turns
        // 10:15:42 into 09:15:42 and 18:02:10 into 17:02:10.
        QTest::keyClicks(shift, "-1:x00:00");
        QCOMPARE(refused.count(), 1);
        QCOMPARE(shift->text(), QString("-1:00:00"));
        QCOMPARE(Column(*form, 2), (QStringList{"05/03/2019 09:15:42", "05/07/2019 17:02:10"}));
        QVERIFY(m_messages->messages.empty());
    }

    void datesFromAndShiftByComeLastInTheTabOrder()
    {
        auto form = showThreeFiles();
        form->control<QCheckBox>("cbLastAccess")->setFocus(Qt::TabFocusReason);
        QStringList names;
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            names << QApplication::focusWidget()->objectName();
        }
        // The third Tab reaches YearsCheckBox, so the two controls sit between the time kinds and
        // the component boxes.
        QCOMPARE(names, (QStringList{"DatesfromComboBox", "ShiftbyEdit", "YearsCheckBox"}));
        // Below the time kinds, inside the window at its least size.
        const QRect box = form->control<QComboBox>("DatesfromComboBox")->geometry();
        QVERIFY(box.top() > form->control<QCheckBox>("cbLastAccess")->geometry().bottom());
        QVERIFY(form->control<ui::ShiftEdit>("ShiftbyEdit")->geometry().bottom() <
                form->control<QPushButton>("StartButton")->geometry().top());
        QCOMPARE(form->minimumSize(), QSize(665, 353));
    }

    void accessibleNames()
    {
        auto form = showThreeFiles();
        // A number field has no caption of its own, so its name tells the component and which of
        // the two fields it is. A check box is named by its caption, colon included.
        QCOMPARE(form->control<ui::SpinEdit>("YearsIncSpinEdit")->accessibleName(), QString("Years increment"));
        QCOMPARE(form->control<ui::SpinEdit>("SecondsStartSpinEdit")->accessibleName(), QString("Seconds start"));
        QCOMPARE(form->control<ui::PreviewListView>("PreviewListView")->accessibleName(), QString("Preview"));
        QCOMPARE(form->control<QPushButton>("StartButton")->accessibleName(), QString("Start"));
        QCOMPARE(form->control<QCheckBox>("MonthsCheckBox")->accessibleName(), QString("Months:"));
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// here, after the class.
QTEST_MAIN(TForm1Test)
#include "TForm1Test.moc"
