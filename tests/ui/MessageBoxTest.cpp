#include <QMessageBox>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <sys/stat.h>

#include "FormFixture.h"

using namespace kairon;
using namespace kairon::testing;

namespace {

constexpr DateFields kA{2019, 5, 3, 10, 15, 42, 0};
constexpr DateFields kB{2019, 5, 7, 18, 2, 10, 0};
constexpr DateFields kC{2019, 5, 20, 7, 45, 0, 0};

// Shows every message as a real modal box that takes the focus from the window, as on the
// desktop, and closes it with Enter; the window system then gives the window its focus
// back. `whileShown` runs while each box is open.
class ModalBoxes {
  public:
    ModalBoxes(QWidget* window, std::function<void()> whileShown = {})
    {
        ui::SetMessageHandler([this, window, whileShown](const ui::Message& message) {
            texts << message.text;
            QMessageBox box(QMessageBox::NoIcon, message.caption, message.text, QMessageBox::Ok);
            QTimer::singleShot(0, &box, [&] {
                if (QTest::qWaitForWindowActive(&box))
                    ++activeBoxes;
                if (whileShown)
                    whileShown();
                QTest::keyClick(&box, Qt::Key_Return);
            });
            box.exec();
            window->activateWindow();
            (void)QTest::qWaitForWindowActive(window);
        });
    }
    ~ModalBoxes() { ui::SetMessageHandler({}); }

    QStringList texts;
    int activeBoxes = 0;
};

// A field's text, its selected text and where its caret is.
QString FieldState(const ui::SpinEdit* edit)
{
    return edit->text() + "[" + edit->selectedText() + "]" +
           QString::number(edit->cursorPosition());
}

} // namespace

// A message box takes the focus but is no leaving of the field: nothing is clamped and no
// pass runs behind it, and the field is as it was when the box closes.
class MessageBoxTest : public QObject, private FormSession {
    Q_OBJECT

  private slots:
    void init() { openSession(); }
    void cleanup() { closeSession(); }

    void aPassFailingOnAValueOutOfRange()
    {
        const std::vector<std::string> files = {
            m_folder->addFile("april.jpg", {2013, 4, 14, 14, 7, 22, 0}),
            m_folder->addFile("may.jpg", {2013, 5, 14, 14, 7, 22, 0})};
        auto form = ShowForm({m_folder->writeList(files)});
        ModalBoxes boxes(form.get());
        form->control<QCheckBox>("DaysCheckBox")->setChecked(true);
        QTest::keyClicks(form->control<ui::SpinEdit>("DaysStartSpinEdit"), "3");
        const QStringList shown = Column(*form, 2);
        QCOMPARE(shown, (QStringList{"04/03/2013 14:07:22", "05/04/2013 14:07:22"}));

        QTest::keyClicks(form->control<ui::SpinEdit>("DaysStartSpinEdit"), "2");

        QCOMPARE(boxes.texts, QStringList{"'2013/4/32 14:7:22.0' is not a valid date and time."});
        QCOMPARE(boxes.activeBoxes, 1);
        QCOMPARE(QApplication::focusWidget(), form->control<ui::SpinEdit>("DaysStartSpinEdit"));
        QCOMPARE(FieldState(form->control<ui::SpinEdit>("DaysStartSpinEdit")), QString("32[]2"));
        QCOMPARE(Column(*form, 2), shown);

        // Leaving the field for another control still clamps it, and the pass runs.
        QTest::keyClick(form->control<ui::SpinEdit>("DaysStartSpinEdit"), Qt::Key_Tab);
        QCOMPARE(form->control<ui::SpinEdit>("DaysStartSpinEdit")->text(), QString("31"));
        QCOMPARE(boxes.texts.size(), 2);
        QCOMPARE(boxes.texts.last(),
                 QString("'2013/4/31 14:7:22.0' is not a valid date and time."));
    }

    void startWithAFailingFirstFile_data()
    {
        QTest::addColumn<bool>("changeBehindTheBox");
        QTest::newRow("nothing else happens") << false;
        QTest::newRow("a field changed behind the box recomputes nothing") << true;
    }
    void startWithAFailingFirstFile()
    {
        QFETCH(bool, changeBehindTheBox);
        const std::vector<std::string> files = {m_folder->addFile("A.jpg", kA),
                                                m_folder->addFile("B.jpg", kB),
                                                m_folder->addFile("C.jpg", kC)};
        ::chmod(files[0].c_str(), 0444);
        auto form = ShowForm({m_folder->writeList(files)});
        ModalBoxes boxes(form.get(), [&] {
            if (changeBehindTheBox)
                form->control<ui::SpinEdit>("YearsIncSpinEdit")->setValue(7);
        });
        form->control<QCheckBox>("YearsCheckBox")->setChecked(true);
        QTest::keyClicks(form->control<ui::SpinEdit>("YearsStartSpinEdit"), "1975");
        const QStringList shown = Column(*form, 2);
        QCOMPARE(shown, (QStringList{"05/03/1975 10:15:42", "05/07/1976 18:02:10",
                                     "05/20/1977 07:45:00"}));

        // Alt+A presses Start and leaves the focus in the field.
        QTest::keyClick(form->control<ui::SpinEdit>("YearsStartSpinEdit"), Qt::Key_A,
                        Qt::AltModifier);

        QTRY_COMPARE(boxes.texts, (QStringList{"Error opening A.jpg", "Error opening A.jpg"}));
        QCOMPARE(boxes.activeBoxes, 2);
        QCOMPARE(LastWrite(files[0]), support::LocalSecond(kA));
        QCOMPARE(LastWrite(files[1]), support::LocalSecond({1976, 5, 7, 18, 2, 10, 0}));
        QCOMPARE(LastWrite(files[2]), support::LocalSecond({1977, 5, 20, 7, 45, 0, 0}));
        QCOMPARE(QApplication::focusWidget(), form->control<ui::SpinEdit>("YearsStartSpinEdit"));
        QCOMPARE(FieldState(form->control<ui::SpinEdit>("YearsStartSpinEdit")), QString("1975[]4"));
        QCOMPARE(Column(*form, 2), shown);
        QCOMPARE(Column(*form, 1), (QStringList{"05/03/2019 10:15:42", "05/07/1976 18:02:10",
                                                "05/20/1977 07:45:00"}));
    }
};

QTEST_MAIN(MessageBoxTest)
#include "MessageBoxTest.moc"
