// SPDX-License-Identifier: GPL-3.0-or-later
// The picture the main window shows.
#include "TestStore.h"

#include "app/Logos.h"
#include "app/ReferenceData.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace lumora;

// Checks how the open-invoice logo is picked from the stock directory and kept in the Graphics
// record.
class TestLogos : public QObject {
    Q_OBJECT

    static void touch(const QString &path)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

private Q_SLOTS:
    void shouldDefaultAnEmptyLogoToTheFirstPictureFound_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("stored");
        // With both pictures present, Varnwell wins over Lumora, and the stored name is
        // Varnwell.bmp whatever case the file on disk has.
        QTest::newRow("both") << QStringList{"varnwell.BMP", "Lumora.bmp"} << "Varnwell.bmp";
        QTest::newRow("only ours") << QStringList{"lumora.bmp"} << "Lumora.bmp";
        // With no picture present, the field stays empty and no path comes back.
        QTest::newRow("none") << QStringList{} << "";
    }
    void shouldDefaultAnEmptyLogoToTheFirstPictureFound()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, stored);
        test::TestStore ts(test::TestStore::Backend::SQLite);
        auto s = ts.open();
        InitializeStore(*s);
        QTemporaryDir stock;
        for (const QString &f : files)
            touch(stock.filePath(f));
        // One call both fills the empty OpenInvLogo field and returns the picture's path.
        const QString path = OpenInvoiceLogo(*s, stock.path());
        QCOMPARE(s->first(QStringLiteral("Graphics"))->text(QStringLiteral("OpenInvLogo")), stored);
        QCOMPARE(path.isEmpty(), stored.isEmpty());
    }

    void shouldTakeOnlyABareNameInsideTheStockDirectory()
    {
        test::TestStore ts(test::TestStore::Backend::SQLite);
        auto s = ts.open();
        InitializeStore(*s);
        QTemporaryDir stock;
        touch(stock.filePath(QStringLiteral("shop.bmp")));
        // A stored name with a path part such as ../ gives no picture, even though the file
        // exists.
        s->update(QStringLiteral("Graphics"), store::Row{{QStringLiteral("OpenInvLogo"), QStringLiteral("../shop.bmp")}}, {});
        QVERIFY(OpenInvoiceLogo(*s, stock.path()).isEmpty());
        // SHOP.bmp finds shop.bmp, and the returned path uses the name the file actually has.
        s->update(QStringLiteral("Graphics"), store::Row{{QStringLiteral("OpenInvLogo"), QStringLiteral("SHOP.bmp")}}, {});
        QCOMPARE(QFileInfo(OpenInvoiceLogo(*s, stock.path())).fileName(), QStringLiteral("shop.bmp"));
    }
};

QTEST_GUILESS_MAIN(TestLogos)
#include "tst_logos.moc"
