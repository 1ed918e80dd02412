/*
 * Checks the number field from three sides: how text is read as a whole number, how setValue
 * limits a number to the bounds, and how focus and typing act on the text. Text that is typed or
 * set directly is read as it stands, even outside the bounds, whereas setValue clamps first and
 * signals a change only if the result differs.
 */
#include <QSignalSpy>
#include <QtTest>

#include "ui/SpinEdit.h"

using kairon::ui::ReadWholeNumber;
using kairon::ui::SpinEdit;

namespace {

void ShowActive(QWidget& widget)
{
    widget.show();
    QApplication::setActiveWindow(&widget);
    QVERIFY(QTest::qWaitForWindowActive(&widget));
}

} // namespace

class SpinEditTest : public QObject {
    Q_OBJECT

  private slots:
    void readsItsText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("plain number") << "2010" << 2010;
        QTest::newRow("negative") << "-11" << -11;
        QTest::newRow("explicit plus") << "+7" << 7;
        QTest::newRow("empty") << "" << -5;
        QTest::newRow("lone sign") << "-" << -5;
        QTest::newRow("decimal separator") << "1.5" << -5;
        QTest::newRow("letters") << "12a" << -5;
        QTest::newRow("largest") << "2147483647" << 2147483647;
        // Written as a subtraction because 2147483648 does not fit an int, so its negation would
        // have a wider type than the column.
        QTest::newRow("smallest") << "-2147483648" << int{-2147483647 - 1};
        QTest::newRow("too large") << "2147483648" << -5;
        QTest::newRow("far too large") << "99999999999999999999" << -5;
    }
    void readsItsText()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        QCOMPARE(ReadWholeNumber(text, -5), value);
        // The lower bound equals the fallback above, so one expected value serves both checks;
        // 2010 stays 2010 although the upper bound is 5.
        SpinEdit edit(-5, 5, 0);
        edit.setText(text);
        QCOMPARE(edit.value(), value);
    }

    void settingClampsAndReactsOnlyToChanges()
    {
        SpinEdit edit(1, 12, 1);
        QSignalSpy changed(&edit, &SpinEdit::changed);
        edit.setValue(40);
        QCOMPARE(edit.text(), QString("12"));
        edit.setValue(12);
        edit.setValue(13);
        QCOMPARE(changed.count(), 1);
        edit.setValue(-3);
        QCOMPARE(edit.text(), QString("1"));
        QCOMPARE(changed.count(), 2);
    }

    // Bounds 0 and 0 mean no limit, so 77 stays.
    void equalBoundsDoNotClamp()
    {
        SpinEdit edit(0, 0, 0);
        edit.setValue(77);
        QCOMPARE(edit.text(), QString("77"));
    }

    void typingReactsForEveryCharacter()
    {
        SpinEdit edit(1980, 2100, 2003);
        ShowActive(edit);
        // setFocus on a widget that already has the focus sends no focus event, and the text would
        // not get selected.
        edit.clearFocus();
        edit.setFocus(Qt::TabFocusReason);
        QCOMPARE(edit.selectedText(), QString("2003"));
        QList<int> seen;
        connect(&edit, &SpinEdit::changed, this, [&] { seen << edit.value(); });
        // The first key replaces the selected 2003; 2, 20 and 201 are reported although they lie
        // below 1980.
        QTest::keyClicks(&edit, "2010");
        QCOMPARE(seen, (QList<int>{2, 20, 201, 2010}));
    }

    void mouseFocusKeepsTheText()
    {
        QWidget window;
        auto* first = new SpinEdit(0, 59, 10, &window);
        auto* second = new SpinEdit(0, 59, 30, &window);
        second->move(0, 40);
        ShowActive(window);
        first->setFocus(Qt::TabFocusReason);
        QTest::mouseClick(second, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), second);
        QVERIFY(second->selectedText().isEmpty());
    }
};

QTEST_MAIN(SpinEditTest)
#include "SpinEditTest.moc"
