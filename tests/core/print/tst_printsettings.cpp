// SPDX-License-Identifier: GPL-3.0-or-later
#include "AdminRun.h"
#include "print/PrintSettings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace lumora::print;
using namespace Qt::StringLiterals;

namespace {

// Walks the name and value pairs that PrintSettingsEntries lists and returns the text of the first
// pair whose key matches exactly, so the tests compare settings as they are shown rather than as
// typed fields.
QString valueOf(const PrintSettings &s, const QString &key)
{
    for (const auto &[k, v] : PrintSettingsEntries(s))
        if (k == key)
            return v;
    // A key that is not listed gives this marker text, which no expected value in these tests
    // equals, so a misspelt key fails the comparison instead of matching an empty expectation.
    return u"<no such key>"_s;
}

} // namespace

// Data-driven checks of LoadPrintSettings and PrintSettingsEntries, plus one run of the admin tool
// that must resolve the same text the same way.
class TestPrintSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shouldResolveDefaultsThenGlobalThenSection_data();
    void shouldResolveDefaultsThenGlobalThenSection();
    void shouldSwitchThePartNumberColumnOffOnlyForFalseOrOff_data();
    void shouldSwitchThePartNumberColumnOffOnlyForFalseOrOff();
    void shouldStopWithTheConversionErrorOfANumberThatIsNotWhole_data();
    void shouldStopWithTheConversionErrorOfANumberThatIsNotWhole();
    void shouldListEveryKeyWithItsDefault();
    void shouldShowResolvedSettingsFromLumoraAdmin();
};

void TestPrintSettings::shouldResolveDefaultsThenGlobalThenSection_data()
{
    // Each row holds a settings text, the printout's section to load, a key to read back and the
    // listed value expected for it; BODYFONTSIZE defaults to 10, so rows expecting 10 show that a
    // line was not applied.
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    // The row that uses this value traces the cut: "HEADFONT1=" is 10 characters, so 10 + 120 A's
    // reach exactly 130 and the four B's after them are dropped, leaving the 120 A's as the value.
    const QString longFont = QString(120, u'A');
    QTest::newRow("default without any text") << QString() << u"INVOICE"_s << u"BODYFONTSIZE"_s << u"10"_s;
    QTest::newRow("default font is System") << QString() << u"INVOICE"_s << u"HEADFONT1"_s << u"System"_s;
    QTest::newRow("section named in lower case applies") << u"[Invoice]\nBODYFONTSIZE=12"_s << u"INVOICE"_s
                                                         << u"BODYFONTSIZE"_s << u"12"_s;
    // A trailing space after the bracket stops the line from naming INVOICE, so the setting under
    // it never applies and the default 10 stays.
    QTest::newRow("section line with a trailing space does not")
        << u"[INVOICE] \nBODYFONTSIZE=12"_s << u"INVOICE"_s << u"BODYFONTSIZE"_s << u"10"_s;
    // The indented " [ORDER]" is not taken as a header, so the reader stays in INVOICE and the
    // later BODYFONTSIZE=14 overrides 12.
    QTest::newRow("section line with a leading space is no section")
        << u"[INVOICE]\nBODYFONTSIZE=12\n [ORDER]\nBODYFONTSIZE=14"_s << u"INVOICE"_s << u"BODYFONTSIZE"_s << u"14"_s;
    QTest::newRow("GLOBAL applies to every printout") << u"[GLOBAL]\nBODYFONTSIZE=11"_s << u"ORDER"_s
                                                      << u"BODYFONTSIZE"_s << u"11"_s;
    // Resolution is layered rather than by line order: a section value wins over GLOBAL even when
    // GLOBAL comes later in the text.
    QTest::newRow("own section overrides GLOBAL even when written first")
        << u"[INVOICE]\nBODYFONTSIZE=12\n[GLOBAL]\nBODYFONTSIZE=11"_s << u"INVOICE"_s << u"BODYFONTSIZE"_s << u"12"_s;
    QTest::newRow("later line of a section overrides an earlier one")
        << u"[INVOICE]\nSTYLE=1\nSTYLE=0"_s << u"INVOICE"_s << u"STYLE"_s << u"0"_s;
    QTest::newRow("lines before the first section are ignored")
        << u"BODYFONTSIZE=14\n[INVOICE]"_s << u"INVOICE"_s << u"BODYFONTSIZE"_s << u"10"_s;
    QTest::newRow("other sections are ignored") << u"[ORDER]\nBODYFONTSIZE=14"_s << u"INVOICE"_s << u"BODYFONTSIZE"_s
                                                << u"10"_s;
    // Both sides of the = are trimmed and the value is upper-cased, so " Arial Narrow " reads back
    // as "ARIAL NARROW".
    QTest::newRow("key and value trimmed and upper-cased")
        << u"[INVOICE]\n  bodyfont = Arial Narrow "_s << u"INVOICE"_s << u"BODYFONT"_s << u"ARIAL NARROW"_s;
    QTest::newRow("Windows line breaks") << u"[GLOBAL]\r\nINHTOPMARGIN=5\r\n"_s << u"INVOICE"_s << u"INHTOPMARGIN"_s
                                         << u"5"_s;
    // With = in first place there is no key, so the line is dropped and STYLE keeps its default 0.
    QTest::newRow("= as first character is no setting")
        << u"[INVOICE]\n=STYLE=1"_s << u"INVOICE"_s << u"STYLE"_s << u"0"_s;
    // Together with the "only spaces after =" error row, this pins that "STYLE=" is skipped while
    // "STYLE=  " reports an empty value, so the end-of-line test looks at the untrimmed line.
    QTest::newRow("= as last character is no setting, and no error")
        << u"[INVOICE]\nSTYLE="_s << u"INVOICE"_s << u"STYLE"_s << u"0"_s;
    QTest::newRow("= as second character is a setting") << u"[INVOICE]\nSTYLE =1"_s << u"INVOICE"_s << u"STYLE"_s
                                                         << u"1"_s;
    QTest::newRow("value keeps a later =") << u"[INVOICE]\nHEADFONT1=A=B"_s << u"INVOICE"_s << u"HEADFONT1"_s
                                           << u"A=B"_s;
    // The 130-character limit counts the whole line, key and = included.
    QTest::newRow("long line is cut to 130 characters")
        << (u"[INVOICE]\nHEADFONT1="_s + longFont + u"BBBB"_s) << u"INVOICE"_s << u"HEADFONT1"_s << longFont;
    // "BODYFONTSIZE=" is 13 characters and 116 spaces bring it to 129, so only the 1 of 1234 lands
    // at character 130; after trimming the value is 1.
    QTest::newRow("digits beyond the 130th character are lost")
        << (u"[INVOICE]\nBODYFONTSIZE="_s + QString(116, u' ') + u"1234"_s) << u"INVOICE"_s << u"BODYFONTSIZE"_s
        << u"1"_s;
    // After 126 spaces, STYLE fills characters 127 to 131 and the = would be the 132nd, so the cut
    // line has no = and STYLE stays 0.
    QTest::newRow("= beyond the 130th character is no setting")
        << (u"[INVOICE]\n"_s + QString(126, u' ') + u"STYLE=1"_s) << u"INVOICE"_s << u"STYLE"_s << u"0"_s;
    // An unknown key is dropped before any number conversion, so a text value on it raises no
    // error.
    QTest::newRow("unknown key is ignored, even with a text value")
        << u"[INVOICE]\nFOO=abc\nSTYLE=1"_s << u"INVOICE"_s << u"STYLE"_s << u"1"_s;
    QTest::newRow("tab position") << u"[INVOICE]\nINHTAB3=15"_s << u"INVOICE"_s << u"INHTAB3"_s << u"15"_s;
    // INHTAB8 is not a listed key, so it changes nothing; reading INHTAB3 shows its default 0 is
    // untouched.
    QTest::newRow("INHTAB8 is unknown") << u"[INVOICE]\nINHTAB8=15"_s << u"INVOICE"_s << u"INHTAB3"_s << u"0"_s;
    QTest::newRow("signed number") << u"[INVOICE]\nINHLINESPACE=-1"_s << u"INVOICE"_s << u"INHLINESPACE"_s
                                   << u"-1"_s;
    // Section names are matched ignoring case, so a job-template title in mixed case finds its
    // upper-case header.
    QTest::newRow("job-template title as section")
        << u"[PROFORMA INVOICE - (NOT A VAT INVOICE)]\nSTYLE=1"_s << u"Proforma Invoice - (NOT a VAT invoice)"_s
        << u"STYLE"_s << u"1"_s;
}

void TestPrintSettings::shouldResolveDefaultsThenGlobalThenSection()
{
    QFETCH(QString, ini);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    // GIVEN a settings text WHEN a printout loads its section THEN the key has the expected value
    const PrintSettingsResult r = LoadPrintSettings(ini, section);
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(valueOf(r.settings, key), expected);
}

void TestPrintSettings::shouldSwitchThePartNumberColumnOffOnlyForFalseOrOff_data()
{
    // Each row is one PRINTPARTNUMBER line under INVOICE and whether part numbers are still
    // printed; only off and false, in any case, switch them off, while no and 0 leave them on.
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("printed");
    QTest::newRow("no setting") << QString() << true;
    QTest::newRow("off") << u"PRINTPARTNUMBER=off"_s << false;
    QTest::newRow("Off") << u"PRINTPARTNUMBER=Off"_s << false;
    // Key case and padding do not matter here either.
    QTest::newRow("OFF with spaces") << u" printpartnumber = OFF "_s << false;
    QTest::newRow("false") << u"PRINTPARTNUMBER=false"_s << false;
    QTest::newRow("no") << u"PRINTPARTNUMBER=no"_s << true;
    QTest::newRow("0") << u"PRINTPARTNUMBER=0"_s << true;
}

void TestPrintSettings::shouldSwitchThePartNumberColumnOffOnlyForFalseOrOff()
{
    QFETCH(QString, line);
    QFETCH(bool, printed);
    // The INVOICE header is prefixed so that the row's line belongs to the section being loaded.
    const PrintSettingsResult r = LoadPrintSettings(u"[INVOICE]\n"_s + line, u"INVOICE"_s);
    QVERIFY(r.ok());
    QCOMPARE(r.settings.printPartNumbers(), printed);
}

void TestPrintSettings::shouldStopWithTheConversionErrorOfANumberThatIsNotWhole_data()
{
    // Each row gives a text, the error the load must stop with and the key it names; the message
    // quotes the value after trimming and upper-casing, so ten is reported as 'TEN'.
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("key");
    QTest::newRow("word") << u"[GLOBAL]\nBODYFONTSIZE=ten"_s << u"'TEN' is not a valid integer value"_s
                          << u"BODYFONTSIZE"_s;
    QTest::newRow("decimal") << u"[INVOICE]\nINHLHSMARGIN=2.5"_s << u"'2.5' is not a valid integer value"_s
                             << u"INHLHSMARGIN"_s;
    QTest::newRow("only spaces after =") << u"[INVOICE]\nSTYLE=  "_s << u"'' is not a valid integer value"_s
                                         << u"STYLE"_s;
    QTest::newRow("tab") << u"[INVOICE]\nINHTAB7=x1"_s << u"'X1' is not a valid integer value"_s << u"INHTAB7"_s;
    // A whole number past the 32-bit int range must fail with the same message as a word.
    QTest::newRow("too large") << u"[INVOICE]\nTERMSCALE=99999999999"_s
                               << u"'99999999999' is not a valid integer value"_s << u"TERMSCALE"_s;
    // A bad value in a section that is not loaded is never converted, so both error and key stay
    // empty and the load succeeds.
    QTest::newRow("error in another section does not count") << u"[ORDER]\nSTYLE=x"_s << QString() << QString();
}

void TestPrintSettings::shouldStopWithTheConversionErrorOfANumberThatIsNotWhole()
{
    QFETCH(QString, ini);
    QFETCH(QString, error);
    QFETCH(QString, key);
    const PrintSettingsResult r = LoadPrintSettings(ini, u"INVOICE"_s);
    // All rows load INVOICE, and ok() must be true exactly when no error is expected.
    QCOMPARE(r.error, error);
    QCOMPARE(r.key, key);
    QCOMPARE(r.ok(), error.isEmpty());
}

void TestPrintSettings::shouldListEveryKeyWithItsDefault()
{
    const auto entries = PrintSettingsEntries(PrintSettings{});
    // The listing has one entry per key, 28 in all, each carrying its default here.
    QCOMPARE(entries.size(), 28);
    const PrintSettings d;
    QCOMPARE(d.headFontSize1, 20);
    QCOMPARE(d.headFontSize2, 10);
    QCOMPARE(d.headFontSize3, 12);
    QCOMPARE(d.termScale, 100);
    QCOMPARE(d.tabPos, 10);
    // Defaults are checked both as typed fields and as the listed text, e.g. INHBOTMARGIN as "2".
    QCOMPARE(valueOf(d, u"INHBOTMARGIN"_s), u"2"_s);
    QVERIFY(d.letterheadAsText());
    QVERIFY(d.printPartNumbers());
}

void TestPrintSettings::shouldShowResolvedSettingsFromLumoraAdmin()
{
    // The admin binary's path comes from the environment, so the test is skipped when run on its
    // own.
    const QString admin = qEnvironmentVariable("LUMORA_ADMIN");
    if (admin.isEmpty())
        QSKIP("LUMORA_ADMIN is not set (run through ctest)");
    QTemporaryDir dir;
    // Writes the text to print.ini in the temporary directory, truncating so each call replaces
    // the last text, runs the print-settings command on it with JSON output and returns the exit
    // code; -1 means the file could not be opened and out is left as it was.
    auto run = [&](const QString &ini, QJsonObject *out) {
        QFile f(dir.filePath(u"print.ini"_s));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return -1;
        f.write(ini.toUtf8());
        f.close();
        const lumora::test::AdminRun r =
            lumora::test::runAdmin({u"print-settings"_s, u"invoice"_s, u"--ini"_s, f.fileName(), u"--json"_s});
        *out = r.json();
        return r.code;
    };
    // GIVEN a GLOBAL value and a section value WHEN the installer checks the INVOICE section
    QJsonObject out;
    // CRLF line breaks and lower-case [Invoice] and key must resolve as LoadPrintSettings does,
    // and the run must exit with 0.
    QCOMPARE(run(u"[GLOBAL]\r\nBODYFONTSIZE=11\r\nHEADPRINT=No\r\n[Invoice]\r\nprintpartnumber=off\r\n"_s, &out), 0);
    // THEN each key shows its value and where it comes from
    const QJsonObject settings = out.value(u"settings"_s).toObject();
    // "from" names the layer each value came from: GLOBAL, section or default.
    const QJsonObject from = out.value(u"from"_s).toObject();
    QCOMPARE(settings.value(u"BODYFONTSIZE"_s).toString(), u"11"_s);
    QCOMPARE(from.value(u"BODYFONTSIZE"_s).toString(), u"GLOBAL"_s);
    // The section value appears upper-cased, as the loader stores it.
    QCOMPARE(settings.value(u"PRINTPARTNUMBER"_s).toString(), u"OFF"_s);
    QCOMPARE(from.value(u"PRINTPARTNUMBER"_s).toString(), u"section"_s);
    QCOMPARE(from.value(u"INHTABPOS"_s).toString(), u"default"_s);
    // Every one of the 28 keys is listed, not only those set in the text.
    QCOMPARE(settings.size(), 28);

    // A number that is not whole fails with the error the printout would stop with.
    QCOMPARE(run(u"[INVOICE]\nINHTOPMARGIN=1.5\n"_s, &out), 1);
    // A value that is not whole gives exit code 1, and the reported error must contain the
    // loader's conversion message; it is checked by containment, not equality.
    QVERIFY2(out.value(u"error"_s).toString().contains(u"'1.5' is not a valid integer value"_s),
             qPrintable(out.value(u"error"_s).toString()));
    QCOMPARE(out.value(u"key"_s).toString(), u"INHTOPMARGIN"_s);
}

QTEST_GUILESS_MAIN(TestPrintSettings)
#include "tst_printsettings.moc"
