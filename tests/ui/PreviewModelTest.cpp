/*
 * Checks that a table model built over a PreviewRows object follows it: the rows are filled and
 * changed directly, and the model is then asked for texts, headers and column widths. The model is
 * made while the rows are still empty, so what it reports must come from later changes. Widths are
 * compared with QFontMetrics of the same font, not with fixed pixel numbers.
 */
#include <QFontMetrics>
#include <QSignalSpy>
#include <QtTest>

#include "core/PreviewRows.h"
#include "ui/PreviewModel.h"

using kairon::PreviewRow;
using kairon::PreviewRows;
using kairon::RowsUpdate;
using kairon::ui::PreviewModel;

class PreviewModelTest : public QObject {
    Q_OBJECT

  private slots:
    void showsTheRowsInThreeColumns()
    {
        PreviewRows rows;
        PreviewModel model(rows);
        rows.assign({{"a.jpg", "01/02/2020 03:04:05", "01/02/2020 03:04:05"},
                     {"Müller.jpg", "02/03/2021 04:05:06", "02/03/2021 04:05:06"}});
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.columnCount(), 3);
        QCOMPARE(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QString("Old date"));
        QCOMPARE(model.data(model.index(1, 0), Qt::DisplayRole).toString(), QString("Müller.jpg"));
        rows.setNewDate(0, "12/31/1999 23:59:59");
        QCOMPARE(model.data(model.index(0, 2), Qt::DisplayRole).toString(),
                 QString("12/31/1999 23:59:59"));
    }

    void columnsFollowTheirWidestText()
    {
        PreviewRows rows;
        PreviewModel model(rows);
        QFont font;
        font.setPixelSize(12);
        model.setFont(font);
        const QFontMetrics metrics(font);
        rows.assign({{"short", "1/2/2020 03:04:05", "1/2/2020 03:04:05"},
                     {"a much longer name.jpg", "1/2/2020 03:04:05", "1/2/2020 03:04:05"}});
        QCOMPARE(model.columnTextWidth(0), metrics.horizontalAdvance("a much longer name.jpg"));

        // Made after assign, so the spy counts just the changes below.
        QSignalSpy batches(&model, &PreviewModel::batchEnded);
        {
            // Holds both changes together until the end of its scope, so one batchEnded is
            // expected for two setNewDate calls. The inner braces matter: the count is read after
            // them.
            RowsUpdate update(rows);
            rows.setNewDate(0, "12/22/2020 03:04:05");
            rows.setNewDate(1, "1/2/2020 03:04:05");
        }
        QCOMPARE(batches.count(), 1);
        QCOMPARE(model.columnTextWidth(2), metrics.horizontalAdvance("12/22/2020 03:04:05"));
        QCOMPARE(model.columnTextWidth(1), metrics.horizontalAdvance("1/2/2020 03:04:05"));

        // The column shrinks again when its widest text goes.
        rows.setNewDate(0, "1/2/2020 03:04:05");
        QCOMPARE(model.columnTextWidth(2), metrics.horizontalAdvance("1/2/2020 03:04:05"));
    }
};

QTEST_MAIN(PreviewModelTest)
#include "PreviewModelTest.moc"
