#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <sys/stat.h>

#include "FormFixture.h"
#include "ui/CaptionLabel.h"
#include "ui/KeyPreview.h"

using namespace kairon;
using namespace kairon::testing;

namespace {

constexpr DateFields kA{2019, 5, 3, 10, 15, 42, 0};
constexpr DateFields kB{2019, 5, 7, 18, 2, 10, 0};

// Everything a stray key could change: every field's text and selection, the check
// boxes, the New date column, auto-updating and where the focus is.
QStringList WindowState(TForm1& form)
{
    QStringList state;
    for (ui::SpinEdit* edit : form.findChildren<ui::SpinEdit*>())
        state << edit->objectName() + "=" + edit->text() + "[" + edit->selectedText() + "]" +
                     QString::number(edit->cursorPosition());
    for (QCheckBox* box : form.findChildren<QCheckBox*>())
        state << box->objectName() + (box->isChecked() ? " checked" : " unchecked");
    state << Column(form, 2);
    state << form.control<ui::CaptionLabel>("AutoupdatingLabel")->caption();
    state << QApplication::focusWidget()->objectName();
    return state;
}

} // namespace

class KeyPreviewTest : public QObject, private FormSession {
    Q_OBJECT

  private:
    std::vector<std::string> m_files;

    // Two files with Days checked and a 2 typed over its Start value, so that a typed
    // character would show in the text and in the New dates.
    std::unique_ptr<TForm1> showWithDaysTyped()
    {
        m_files = {m_folder->addFile("A.jpg", kA), m_folder->addFile("B.jpg", kB)};
        auto form = ShowForm({m_folder->writeList(m_files)});
        form->control<QCheckBox>("DaysCheckBox")->setChecked(true);
        QTest::keyClicks(form->control<ui::SpinEdit>("DaysStartSpinEdit"), "2");
        form->control<QCheckBox>("HoursCheckBox")->setChecked(true);
        QTest::keyClicks(form->control<ui::SpinEdit>("HoursStartSpinEdit"), "12");
        return form;
    }

  private slots:
    void init() { openSession(); }
    void cleanup() { closeSession(); }

    void accessKeyNamingNoEnabledControlTypesNothingAndBeeps_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        const struct {
            const char* name;
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
        } kKeys[] = {
            {"Alt+A with Start disabled", Qt::Key_A, Qt::AltModifier},
            {"Alt+Q", Qt::Key_Q, Qt::AltModifier},
            {"Alt+Z", Qt::Key_Z, Qt::AltModifier},
            {"Alt+5", Qt::Key_5, Qt::AltModifier},
            {"Alt+R", Qt::Key_R, Qt::AltModifier},
            {"Alt+U", Qt::Key_U, Qt::AltModifier},
            {"Alt+Shift+Q", Qt::Key_Q, Qt::AltModifier | Qt::ShiftModifier},
            {"Meta+A", Qt::Key_A, Qt::MetaModifier},
            {"Meta+R", Qt::Key_R, Qt::MetaModifier},
            {"Meta+7", Qt::Key_7, Qt::MetaModifier},
        };
        const char* const kFocus[] = {"DaysStartSpinEdit", "HoursStartSpinEdit", "DaysIncSpinEdit",
                                      "PreviewListView",   "cbCreation",         "Close"};
        for (const char* focus : kFocus)
            for (const auto& k : kKeys)
                QTest::addRow("%s in %s", k.name, focus)
                    << QString::fromLatin1(focus) << int{k.key} << static_cast<int>(k.modifiers);
    }
    void accessKeyNamingNoEnabledControlTypesNothingAndBeeps()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        auto form = showWithDaysTyped();
        form->control<QCheckBox>("cbLastWrite")->setChecked(false);
        QVERIFY(!form->control<QPushButton>("StartButton")->isEnabled());
        auto* target = form->findChild<QWidget*>(focus);
        target->setFocus(Qt::MouseFocusReason);
        if (auto* edit = qobject_cast<ui::SpinEdit*>(target))
            edit->setCursorPosition(edit->text().size());
        const QStringList before = WindowState(*form);
        QCOMPARE(before.filter("DaysStartSpinEdit=").first(), QString("DaysStartSpinEdit=2[]1"));
        QSignalSpy beeps(form.get(), &TForm1::beeped);

        QTest::keyClick(target, static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers));

        QCOMPARE(WindowState(*form), before);
        QCOMPARE(beeps.count(), 1);
        QVERIFY(form->autoUpdate());
        QCOMPARE(LastWrite(m_files[0]), support::LocalSecond(kA));
        QVERIFY(m_messages->messages.empty());
    }

    // The access keys that name an enabled control act on it and do not beep.
    void accessKeyNamingAControlActsWithoutABeep()
    {
        auto form = showWithDaysTyped();
        QSignalSpy beeps(form.get(), &TForm1::beeped);
        form->control<ui::SpinEdit>("DaysStartSpinEdit")->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(form->control<ui::SpinEdit>("DaysStartSpinEdit"), Qt::Key_M,
                        Qt::AltModifier);
        QTRY_VERIFY(form->control<QCheckBox>("MinutesCheckBox")->isChecked());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
        QTRY_COMPARE(LastWrite(m_files[1]), support::LocalSecond({2019, 5, 3, 13, 16, 10, 0}));
        QCOMPARE(beeps.count(), 0);
        QCOMPARE(form->control<ui::SpinEdit>("DaysStartSpinEdit")->text(), QString("2"));
    }

    void enterPressesAFocusedButton_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        for (const char* button : {"StartButton", "Close"}) {
            QTest::addRow("Enter on %s", button)
                << QString::fromLatin1(button) << int{Qt::Key_Return} << int{Qt::NoModifier};
            QTest::addRow("keypad Enter on %s", button)
                << QString::fromLatin1(button) << int{Qt::Key_Enter} << int{Qt::KeypadModifier};
            QTest::addRow("Space on %s", button)
                << QString::fromLatin1(button) << int{Qt::Key_Space} << int{Qt::NoModifier};
        }
    }
    void enterPressesAFocusedButton()
    {
        QFETCH(QString, button);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        auto form = showWithDaysTyped();
        auto* target = form->findChild<QPushButton*>(button);
        target->setFocus(Qt::TabFocusReason);
        QSignalSpy clicked(target, &QPushButton::clicked);
        QTest::keyClick(target, static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(clicked.count(), 1);
        if (target == form->control<QPushButton>("Close")) {
            QVERIFY(!form->isVisible());
            QCOMPARE(LastWrite(m_files[1]), support::LocalSecond(kB));
        } else {
            QVERIFY(form->isVisible());
            QCOMPARE(LastWrite(m_files[1]), support::LocalSecond({2019, 5, 3, 13, 2, 10, 0}));
        }
        QVERIFY(m_messages->messages.empty());
    }
};

QTEST_MAIN(KeyPreviewTest)
#include "KeyPreviewTest.moc"
