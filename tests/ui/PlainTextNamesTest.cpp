// File names come from whoever made the files: every box and the list show them as the
// characters they are. A name such as <img src=fifo> beside a FIFO "fifo" would block the
// program for good if any text were taken for markup, so each test runs under an alarm.
#include <QAccessible>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>
#include <csignal>
#include <sys/stat.h>

#include "FormFixture.h"
#include "ui/PreviewModel.h"

using namespace kairon;
using namespace kairon::testing;

namespace {

// What the box that the message seam would show makes of a message.
struct ShownBox {
    QString text;
    Qt::TextFormat boxFormat;
    Qt::TextFormat labelFormat;
    QString labelText;
};

// Replaces the message seam by building the real box for each message, showing it, laying it
// out and drawing it, then closing it; what the box shows is recorded.
class RealBoxes {
  public:
    RealBoxes()
    {
        ui::SetMessageHandler([this](const ui::Message& m) { show(m); });
    }
    ~RealBoxes() { ui::SetMessageHandler({}); }

    QStringList texts() const
    {
        QStringList result;
        for (const auto& box : boxes)
            result << box.text;
        return result;
    }

    std::vector<ShownBox> boxes;

  private:
    void show(const ui::Message& message)
    {
        const std::unique_ptr<QMessageBox> box = ui::MakeMessageBox(message);
        box->show();
        (void)box->grab(); // lays out and paints the text as the user would see it
        const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        boxes.push_back({message.text, box->textFormat(),
                         label ? label->textFormat() : Qt::AutoText,
                         label ? label->text() : QString()});
        box->close();
    }
};

} // namespace

class PlainTextNamesTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<FileFolder> m_folder;
    std::unique_ptr<RealBoxes> m_boxes;

    // Each shown box holds the message as plain text, character for character.
    void verifyPlainBoxes(const QStringList& expected)
    {
        QCOMPARE(m_boxes->texts(), expected);
        for (const ShownBox& box : m_boxes->boxes) {
            QCOMPARE(box.boxFormat, Qt::PlainText);
            QCOMPARE(box.labelFormat, Qt::PlainText);
            QCOMPARE(box.labelText, box.text);
        }
    }

  private slots:
    void init()
    {
        m_folder = std::make_unique<FileFolder>();
        // A name that is taken for markup opens this FIFO and blocks until the alarm ends
        // the test run.
        QCOMPARE(::mkfifo(m_folder->path("fifo").c_str(), 0644), 0);
        m_boxes = std::make_unique<RealBoxes>();
        alarm(60);
    }
    void cleanup()
    {
        alarm(0);
        m_boxes.reset();
        m_folder.reset();
    }

    // Names of files that can be made in one folder.
    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("an image of a FIFO") << "<img src=fifo>";
        QTest::newRow("an image of a FIFO, quoted") << "x<img src=\"fifo\" width=9>";
        QTest::newRow("bold") << "<b>bold";
        QTest::newRow("an entity") << "a &amp; b";
        QTest::newRow("an entity that makes text rich") << "&lt;i&gt;x";
    }

    // Names of missing files, which may hold a slash.
    void missingNames_data()
    {
        names_data();
        QTest::newRow("bold, closed") << "<b>missing</b>";
    }

    void startupErrorOpening_data() { missingNames_data(); }
    void startupErrorOpening()
    {
        QFETCH(QString, name);
        const std::string list = m_folder->writeList({m_folder->path(name.toStdString())});
        auto form = ShowForm({list});
        QVERIFY(form->terminated());
        verifyPlainBoxes({"Error opening " + name, "No file could be added. Exiting."});
    }

    void listFileNotFound_data() { missingNames_data(); }
    void listFileNotFound()
    {
        QFETCH(QString, name);
        auto form = ShowForm({name.toStdString()});
        QVERIFY(form->terminated());
        verifyPlainBoxes({"List file \"" + name +
                          "\" not found. Start Kairon from your file manager (select the "
                          "files and choose Kairon in the menu of the selection) or in a "
                          "terminal with kairon-files FILE...; the README and man kairon say "
                          "more. Exiting."});
    }

    void startAndRefreshBoxes_data() { names_data(); }
    void startAndRefreshBoxes()
    {
        QFETCH(QString, name);
        const std::string file = m_folder->addFile(name.toStdString(), {2020, 1, 2, 3, 4, 5, 0});
        auto form = ShowForm({m_folder->writeList({file})});
        QVERIFY(!form->terminated());
        QVERIFY(m_boxes->boxes.empty());
        // Read-only: the write pass and then the refresh each report the file.
        QCOMPARE(::chmod(file.c_str(), 0444), 0);
        QTest::mouseClick(form->control<QPushButton>("StartButton"), Qt::LeftButton);
        verifyPlainBoxes({"Error opening " + name, "Error opening " + name});
    }

    void defaultErrorBox_data() { names_data(); }
    void defaultErrorBox()
    {
        QFETCH(QString, name);
        // A list file that is a FIFO itself exists but cannot be read as a list.
        const std::string list = m_folder->path(name.toStdString());
        QCOMPARE(::mkfifo(list.c_str(), 0644), 0);
        auto form = ShowForm({list});
        QVERIFY(!form->terminated());
        verifyPlainBoxes(
            {"Cannot open file \"" + QString::fromStdString(list) + "\". Invalid argument."});
    }

    void nameTooLongForAPathIsShortened()
    {
        // Laying out ten million characters would take minutes; the box shows the two ends of
        // the name and its length instead.
        const std::string longName = m_folder->path(std::string(10 << 20, 'x') + "<b>end");
        auto form = ShowForm({m_folder->writeList({longName})});
        QVERIFY(form->terminated());
        const QString shown = QString::fromStdString(longName.substr(0, 120)) + u'\u2026' +
                              QString(114, u'x') + "<b>end (" + QString::number(longName.size()) +
                              " characters)";
        verifyPlainBoxes({"Error opening " + shown, "No file could be added. Exiting."});
    }

    void listShowsNamesAsText_data() { names_data(); }
    void listShowsNamesAsText()
    {
        QFETCH(QString, name);
        const std::string file = m_folder->addFile(name.toStdString(), {2020, 1, 2, 3, 4, 5, 0});
        auto form = ShowForm({m_folder->writeList({file})});
        (void)form->grab(); // paints the rows
        QAbstractItemModel* model = form->control<ui::PreviewListView>("PreviewListView")->model();
        const QModelIndex cell = model->index(0, 0);
        QCOMPARE(model->data(cell, Qt::DisplayRole).toString(), name);
        QVERIFY(!model->data(cell, Qt::ToolTipRole).isValid());
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(
            form->control<ui::PreviewListView>("PreviewListView"));
        QVERIFY(list && list->tableInterface());
        QAccessibleInterface* accessibleCell = list->tableInterface()->cellAt(0, 0);
        QVERIFY(accessibleCell);
        QCOMPARE(accessibleCell->text(QAccessible::Name), name);
        QVERIFY(m_boxes->boxes.empty());
    }
};

QTEST_MAIN(PlainTextNamesTest)
#include "PlainTextNamesTest.moc"
