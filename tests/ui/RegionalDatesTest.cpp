/*
 * Runs the window under three regional locales and checks the dates it shows, reads back and
 * writes. The locales are built into a temporary folder once, LOCPATH points the C library there,
 * and each data row then picks one through LC_ALL before its window is opened. The test goes from
 * the Old date column to a Days sequence in the New date column, presses Start, and compares the
 * last-write times of the files.
 */
#include <QPushButton>
#include <QtTest>
#include <cstdlib>
#include <sys/stat.h>

#include "FormFixture.h"

using namespace kairon;
using namespace kairon::testing;

namespace {

constexpr DateFields kA{2013, 5, 20, 9, 1, 2, 0};
constexpr DateFields kB{2013, 5, 21, 18, 30, 0, 0};

} // namespace

// The window in regions whose own date patterns name the weekday and the month (ar_SA) or
// carry units (ja_JP, ko_KR): the region's locales are made with localedef once.
class RegionalDatesTest : public QObject, private FormSession {
    Q_OBJECT

  private:
    // Must outlive all the data rows, which load their locales from it; QTemporaryDir removes the
    // folder when the test object goes.
    QTemporaryDir m_locales;
    QByteArray m_savedLcAll;

  private slots:
    void initTestCase()
    {
        QVERIFY(m_locales.isValid());
        for (const char* name : {"ar_SA", "ja_JP", "ko_KR"}) {
            // %1 fills both the source name and the output name, giving for example ar_SA.UTF-8 in
            // the folder, the very name that LC_ALL asks for later.
            const QString command = QStringLiteral("localedef -i %1 -f UTF-8 %2/%1.UTF-8 "
                                                   ">/dev/null 2>&1")
                                        .arg(QLatin1String(name), m_locales.path());
            QVERIFY2(std::system(command.toLocal8Bit().constData()) == 0,
                     qPrintable(QStringLiteral("localedef cannot make ") + name));
        }
        m_savedLcAll = qgetenv("LC_ALL");
        qputenv("LOCPATH", m_locales.path().toLocal8Bit());
    }
    void cleanupTestCase()
    {
        qunsetenv("LOCPATH");
        qputenv("LC_ALL", m_savedLcAll);
    }
    void init() { openSession(); }
    void cleanup() { closeSession(); }

    void startWritesTheSequence_data()
    {
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<QStringList>("oldDates");
        QTest::addColumn<QStringList>("newDates");
        // The new day is expected without a leading zero here, 7 05 2013, while the month keeps
        // its zero; the other two regions pad both.
        QTest::newRow("Saudi Arabic: weekday and month names")
            << QByteArray("ar_SA.UTF-8")
            << QStringList{"20 05 2013 09:01:02", "21 05 2013 18:30:00"}
            << QStringList{"7 05 2013 09:01:02", "8 05 2013 18:30:00"};
        QTest::newRow("Japanese: units")
            << QByteArray("ja_JP.UTF-8")
            << QStringList{"2013年05月20日 09時01分02秒", "2013年05月21日 18時30分00秒"}
            << QStringList{"2013年05月07日 09時01分02秒", "2013年05月08日 18時30分00秒"};
        QTest::newRow("Korean: units with blanks")
            << QByteArray("ko_KR.UTF-8")
            << QStringList{"2013년 05월 20일 09시 01분 02초", "2013년 05월 21일 18시 30분 00초"}
            << QStringList{"2013년 05월 07일 09시 01분 02초", "2013년 05월 08일 18시 30분 00초"};
    }

    void startWritesTheSequence()
    {
        QFETCH(QByteArray, locale);
        QFETCH(QStringList, oldDates);
        QFETCH(QStringList, newDates);
        qputenv("LC_ALL", locale);
        const std::vector<std::string> files = {m_folder->addFile("A.jpg", kA),
                                                m_folder->addFile("B.jpg", kB)};
        auto form = ShowForm({m_folder->writeList(files)});
        QCOMPARE(Column(*form, 1), oldDates);
        // The Old date of the selected row was read back into the Start fields.
        QCOMPARE(form->control<ui::SpinEdit>("DaysStartSpinEdit")->text(), QString("20"));

        // The click leaves the Start field focused with its text selected, so the typed 7 replaces
        // 20. With an increment of 1 the two rows get days 7 and 8.
        QTest::mouseClick(form->control<QCheckBox>("DaysCheckBox"), Qt::LeftButton);
        QTest::keyClicks(form->control<ui::SpinEdit>("DaysStartSpinEdit"), "7");
        QCOMPARE(Column(*form, 2), newDates);
        QTest::mouseClick(form->control<QPushButton>("StartButton"), Qt::LeftButton);

        QCOMPARE(m_messages->texts(), QStringList());
        QCOMPARE(LocalLastWrite(files[0]), (DateFields{2013, 5, 7, 9, 1, 2, 0}));
        QCOMPARE(LocalLastWrite(files[1]), (DateFields{2013, 5, 8, 18, 30, 0, 0}));
        QCOMPARE(Column(*form, 1), newDates);
    }
};

QTEST_MAIN(RegionalDatesTest)
#include "RegionalDatesTest.moc"
