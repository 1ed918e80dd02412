#include <QAccessible>
#include <QIcon>
#include <QToolButton>
#include <QtTest>

#include "FormFixture.h"
#include "behaviour/FormDesign.h"

using namespace kairon;
using namespace kairon::testing;

// How the window meets the desktop: screen readers, the icon, the user's font.
class DesktopPresenceTest : public QObject, private FormSession {
    Q_OBJECT

  private:
    std::unique_ptr<TForm1> showOneFile()
    {
        const std::string file = m_folder->addFile("A.jpg", {2019, 5, 3, 10, 15, 42, 0});
        return ShowForm({m_folder->writeList({file})});
    }

  private slots:
    void init() { openSession(); }
    void cleanup()
    {
        QApplication::setFont(QFont());
        closeSession();
    }

    void aScreenReaderFindsAWindowWithItsTitle()
    {
        auto form = showOneFile();
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(form.get());
        QVERIFY(window);
        QCOMPARE(window->role(), QAccessible::Window);
        QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Kairon Addon 1.1.2"));
    }

    void everyArrowOfASpinFieldIsNamed()
    {
        auto form = showOneFile();
        const auto arrows = form->findChildren<QToolButton*>();
        QCOMPARE(arrows.size(), 24); // two for each Start and Increment field of six components
        QStringList names;
        for (QToolButton* arrow : arrows) {
            QAccessibleInterface* button = QAccessible::queryAccessibleInterface(arrow);
            QVERIFY(button);
            QCOMPARE(button->role(), QAccessible::Button);
            names << button->text(QAccessible::Name);
        }
        QCOMPARE(names.count(QStringLiteral("Increase")), 12);
        QCOMPARE(names.count(QStringLiteral("Decrease")), 12);
    }

    void theWindowShowsKaironsIconWithoutAThemeThatHasIt()
    {
        QIcon::setThemeSearchPaths({m_folder->path("no-themes").c_str()});
        auto form = showOneFile();
        const QIcon icon = form->windowIcon();
        QVERIFY(!icon.isNull());
        QVERIFY(!icon.availableSizes().isEmpty());
        QCOMPARE(icon.pixmap(48, 48).size(), QSize(48, 48));
    }

    void theDesignScalesWithTheUsersFont_data()
    {
        QTest::addColumn<double>("points");
        QTest::addColumn<int>("percent");
        QTest::newRow("the design's own 10 points") << 10.0 << 100;
        QTest::newRow("a small 8-point font keeps the design") << 8.0 << 100;
        QTest::newRow("a large 18-point font") << 18.0 << 180;
    }
    void theDesignScalesWithTheUsersFont()
    {
        QFETCH(double, points);
        QFETCH(int, percent);
        QFont font = QApplication::font();
        font.setPointSizeF(points);
        QApplication::setFont(font);
        auto form = showOneFile();
        const auto at = [percent](int designPixels) {
            return behaviour::ScaledPixels(designPixels, percent);
        };
        const behaviour::Size client = behaviour::kDesignClientSize;
        QCOMPARE(form->minimumSize(), QSize(at(client.width), at(client.height)));
        // The Close button keeps its design edges, scaled, at the bottom left.
        const behaviour::Rect design = behaviour::FindControl("Close")->rect;
        const QRect close = form->control<QWidget>("Close")->geometry();
        QCOMPARE(close.left(), at(design.left));
        QCOMPARE(close.right() + 1, at(design.right()));
        QCOMPARE(form->height() - (close.bottom() + 1), at(client.height) - at(design.bottom()));
        QCOMPARE(close.height(), at(design.bottom()) - at(design.top));
        // The captions' face grows with the design (at least 11 px at 100 %, 8 at the least).
        QVERIFY2(form->font().pixelSize() >= at(8), qPrintable(QString::number(form->font().pixelSize())));
        QVERIFY(form->font().pixelSize() <= at(11));
    }
};

QTEST_MAIN(DesktopPresenceTest)
#include "DesktopPresenceTest.moc"
