/*
 * Checks what the window makes of its command line: the first argument names a list file, the
 * second a file to preselect. Each test builds files and a list in the session's folder, opens the
 * form through ShowForm, and then compares the recorded messages, the columns and the loaded Start
 * fields. A start that cannot go on is expected to leave a form that is terminated and not
 * visible, with its reason among the messages.
 */
#include <QtTest>

#include "FormFixture.h"

using namespace kairon;
using namespace kairon::testing;

namespace {

// What the no-list-file messages say on Linux about starting Kairon.
const QString kHint =
    " Start Kairon from your file manager (select the files and choose Kairon in the menu "
    "of the selection) or in a terminal with kairon-files FILE...; the "
    "README and man kairon say more. Exiting.";

} // namespace

class StartupTest : public QObject, private FormSession {
    Q_OBJECT

  private slots:
    void init() { openSession(); }
    void cleanup() { closeSession(); }

    void commandLineChecks_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("message");
        // A null QString stands for no argument at all: the test leaves it out of the arguments
        // instead of passing an empty one.
        QTest::newRow("no argument") << QString() << "List file not specified." + kHint;
        QTest::newRow("missing list file") << "no such list.txt"
                                           << "List file \"no such list.txt\" not found." + kHint;
        QTest::newRow("a folder") << "."
                                  << "List file \".\" not found." + kHint;
    }
    void commandLineChecks()
    {
        QFETCH(QString, argument);
        QFETCH(QString, message);
        std::vector<std::string> arguments;
        if (!argument.isNull())
            arguments.push_back(argument.toStdString());
        // A form comes back even when the start fails, so the outcome is read from terminated()
        // and the messages.
        auto form = ShowForm(arguments);
        QVERIFY(form->terminated());
        QVERIFY(!form->isVisible());
        QCOMPARE(m_messages->texts(), QStringList{message});
        QCOMPARE(m_messages->messages.front().caption, QString("Kairon Addon 1.1.2"));
    }

    void unreadableEntriesAreReportedAndDropped()
    {
        const std::string present = m_folder->addFile("present.jpg", {2020, 1, 2, 3, 4, 5, 0});
        const std::string accented =
            m_folder->addFile("Müller café.jpg", {2021, 6, 7, 8, 9, 10, 0});
        // mkpath(".") creates the folder sub itself.
        QDir(QString::fromStdString(m_folder->path("sub"))).mkpath(".");
        // One list with a byte order mark, CRLF line ends, a missing file, a folder written with
        // and without its final slash, and a name outside ASCII.
        std::string text = "\xEF\xBB\xBF" + present + "\r\n" + m_folder->path("missing.jpg") +
                           "\r\n" + m_folder->path("sub") + "/\r\n" + m_folder->path("sub") +
                           "\r\n" + accented + "\r\n";
        QFile list(QString::fromStdString(m_folder->path("list.txt")));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write(text.data(), static_cast<qint64>(text.size()));
        list.close();

        auto form = ShowForm({m_folder->path("list.txt")});
        QVERIFY(!form->terminated());
        // The messages run from the end of the list to its start, while the rows keep the list's
        // order. Two entries name sub, yet one message about it is expected.
        QCOMPARE(m_messages->texts(),
                 (QStringList{"Error opening sub", "Error opening missing.jpg"}));
        QCOMPARE(Column(*form, 0), (QStringList{"present.jpg", "Müller café.jpg"}));
        QCOMPARE(Column(*form, 1), (QStringList{"01/02/2020 03:04:05", "06/07/2021 08:09:10"}));
        QCOMPARE(Column(*form, 2), Column(*form, 1));
    }

    void noReadableFileEndsTheProgram()
    {
        const std::string list =
            m_folder->writeList({m_folder->path("gone1.jpg"), m_folder->path("gone2.jpg")});
        auto form = ShowForm({list});
        QVERIFY(form->terminated());
        // Again the last entry is reported first; the closing message follows once no row is left.
        QCOMPARE(m_messages->texts(),
                 (QStringList{"Error opening gone2.jpg", "Error opening gone1.jpg",
                              "No file could be added. Exiting."}));
    }

    void preselectedFileIsSelectedAndLoaded()
    {
        const std::string a = m_folder->addFile("a.jpg", {2020, 1, 2, 3, 4, 6, 0});
        const std::string b = m_folder->addFile("b.jpg", {2011, 12, 13, 14, 15, 16, 0});
        // b is the second entry, so row 1 is selected and the Start fields hold its date, not that
        // of row 0.
        auto form = ShowForm({m_folder->writeList({a, b}), b, "ignored third"});
        QCOMPARE(form->control<ui::PreviewListView>("PreviewListView")->selectedIndex(), 1);
        QCOMPARE(form->control<ui::SpinEdit>("YearsStartSpinEdit")->text(), QString("2011"));
        QCOMPARE(form->control<ui::SpinEdit>("SecondsStartSpinEdit")->text(), QString("16"));
    }

    void preselectComparesExactly()
    {
        const std::string a = m_folder->addFile("a.jpg", {2020, 1, 2, 3, 4, 6, 0});
        const std::string b = m_folder->addFile("b.jpg", {2011, 12, 13, 14, 15, 16, 0});
        // B.jpg differs from b.jpg in case alone, which is no match, so the selection falls back
        // to row 0.
        auto form = ShowForm({m_folder->writeList({a, b}), m_folder->path("B.jpg")});
        QCOMPARE(form->control<ui::PreviewListView>("PreviewListView")->selectedIndex(), 0);
    }

    void oldFileLoadsTheLowestYear()
    {
        const std::string old = m_folder->addFile("old.jpg", {1975, 8, 9, 10, 11, 12, 0});
        auto form = ShowForm({m_folder->writeList({old})});
        // 1975 lies below the lowest year of the field and is raised to 1980 without a message;
        // the month is loaded unchanged.
        QCOMPARE(form->control<ui::SpinEdit>("YearsStartSpinEdit")->text(), QString("1980"));
        QCOMPARE(form->control<ui::SpinEdit>("MonthsStartSpinEdit")->text(), QString("8"));
        QVERIFY(m_messages->messages.empty());
    }
};

QTEST_MAIN(StartupTest)
#include "StartupTest.moc"
