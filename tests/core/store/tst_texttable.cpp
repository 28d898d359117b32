// SPDX-License-Identifier: GPL-3.0-or-later
// Delimited text tables: the .sch description and the quoted, comma-separated rows.
#include "store/TextTable.h"

#include <QTemporaryDir>
#include <QTest>

using namespace lumora::store;

// TestTextTable checks four things: a schema serialises to exact .sch bytes, it parses back from
// CR LF or LF text, bad schema lines are refused, and rows survive a write and read through a file
// with quoting and empty values.
class TestTextTable : public QObject {
    Q_OBJECT

    static TextTableSchema orderSheet()
    {
        // Every test uses this three-field schema. Each field gives name, type, width, decimals
        // and offset, in the order they appear in the written Field lines.
        TextTableSchema s;
        s.tableName = QStringLiteral("OrdLast");
        s.fields = {{QStringLiteral("PartNo"), TextTableField::Type::Char, 16, 0, 16},
                    {QStringLiteral("Order"), TextTableField::Type::Float, 10, 2, 17},
                    {QStringLiteral("Price"), TextTableField::Type::Float, 10, 2, 28}};
        return s;
    }

private Q_SLOTS:
    void shouldWriteTheSchemaFileExactly()
    {
        const QByteArray expected = "[ORDLAST]\r\nFiletype=Delimited\r\nDelimiter=\"\r\nSeparator=,\r\nCharSet=ascii\r\n"
                                    "Field1=PartNo,Char,16,00,16\r\nField2=Order,Float,10,02,17\r\nField3=Price,Float,10,02,28\r\n";
        // The mixed-case table name "OrdLast" comes out as the section "[ORDLAST]". Every line
        // ends in CR LF, and width and decimals are padded to two digits, so 2 decimals is written
        // "02".
        QCOMPARE(orderSheet().toSch(), expected);

        TextTableSchema dead;
        dead.tableName = QStringLiteral("DEAD202612");
        // With varying set, Filetype becomes Varying and each Field line ends in 0, whatever
        // offset was given (99 and 7 here).
        dead.varying = true;
        dead.fields = {{QStringLiteral("Branch"), TextTableField::Type::Char, 3, 0, 99},
                       {QStringLiteral("Qty"), TextTableField::Type::Number, 10, 0, 7}};
        QCOMPARE(dead.toSch(), QByteArray("[DEAD202612]\r\nFiletype=Varying\r\nDelimiter=\"\r\nSeparator=,\r\nCharSet=ascii\r\n"
                                          "Field1=Branch,Char,03,00,0\r\nField2=Qty,Number,10,00,0\r\n"));
    }

    void shouldReadTheSchemaBack_data()
    {
        QTest::addColumn<bool>("crlf");
        QTest::newRow("CR LF") << true;
        QTest::newRow("LF") << false;
    }
    void shouldReadTheSchemaBack()
    {
        QFETCH(bool, crlf);
        QByteArray text = orderSheet().toSch();
        // The LF row checks that fromSch accepts bare line feeds as well as CR LF.
        if (!crlf)
            text.replace("\r\n", "\n");
        QString error;
        const auto s = TextTableSchema::fromSch(text, &error);
        QVERIFY2(s, qPrintable(error));
        QCOMPARE(s->tableName, QStringLiteral("ORDLAST"));
        QCOMPARE(s->fields.size(), 3);
        QCOMPARE(s->fields.at(1).name, QStringLiteral("Order"));
        QCOMPARE(s->fields.at(1).decimals, 2);
        QCOMPARE(s->fields.at(2).offset, 28);
        // Writing the parsed schema again must give the same bytes, so nothing is lost or
        // reordered in the round trip.
        QCOMPARE(s->toSch(), orderSheet().toSch().replace("[ORDLAST]", "[ORDLAST]"));
    }

    void shouldRefuseAMalformedSchema()
    {
        QString error;
        QVERIFY(!TextTableSchema::fromSch("[X]\nField1=PartNo,Char,sixteen,00,0\n", &error));
        QVERIFY(error.contains(QLatin1String("Line 2")));
        // Text without a [name] section header is refused as well; its error text is not checked
        // here.
        QVERIFY(!TextTableSchema::fromSch("Filetype=Varying\n", &error));
    }

    void shouldRoundTripRows()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("OrdLast.txt"));
        // The first part number holds a quote and a comma, which forces quoting. The second row's
        // price is a null QVariant.
        const QList<QVariantList> rows = {{QStringLiteral("AB\"12,3"), 2.0, 10.5}, {QStringLiteral("X1"), 1.25, QVariant()}};
        QVERIFY(WriteTextTable(path, orderSheet(), rows));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Text fields are quoted with the inner quote doubled. Floats use the schema's 2 decimals,
        // so 2.0 becomes 2.00. The null price is written as nothing after the last comma, and
        // every row ends in CR LF.
        QCOMPARE(f.readAll(), QByteArray("\"AB\"\"12,3\",2.00,10.50\r\n\"X1\",1.25,\r\n"));
        QString error;
        const auto back = ReadTextTable(path, orderSheet(), &error);
        QVERIFY2(back, qPrintable(error));
        QCOMPARE(back->size(), 2);
        QCOMPARE(back->at(0).at(0).toString(), QStringLiteral("AB\"12,3"));
        QCOMPARE(back->at(0).at(2).toDouble(), 10.5);
        // An empty field reads back as an invalid QVariant, not as 0.
        QVERIFY(!back->at(1).at(2).isValid());
    }

    void shouldNameTheLineOfABadRow()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.txt"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("\"A1\",1,2\n\"A2\",one,2\n");
        f.close();
        QString error;
        QVERIFY(!ReadTextTable(path, orderSheet(), &error));
        QVERIFY2(error.contains(QLatin1String("line 2")), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TestTextTable)
#include "tst_texttable.moc"
