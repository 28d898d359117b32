// SPDX-License-Identifier: GPL-3.0-or-later
// The Debian package, made by CPack from the build tree under test and unpacked into a
// temporary root: what it holds, that the installed programs run and find their files, and that
// the desktop files, the manual pages, the services and the completion pass their own tools.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Outcome of one child process: code stays -1 when the program could not start, did not finish in
// time or did not exit normally, so every check on code == 0 fails in each of those cases, and err
// then carries the reason.
struct Run {
    int code = -1;
    QString out;
    QString err;
};

// Starts program with args and waits up to timeoutMs, two minutes by default (the CPack and
// lintian calls pass four). Standard output and error are read only after the process has ended,
// and both are decoded as UTF-8.
Run run(const QString &program, const QStringList &args, const QProcessEnvironment &env = {},
        int timeoutMs = 120000)
{
    QProcess p;
    // Only a non-empty env replaces the inherited one; the default {} leaves the child with the
    // test's own variables.
    if (!env.isEmpty())
        p.setProcessEnvironment(env);
    p.start(program, args);
    Run r;
    if (!p.waitForStarted()) {
        r.err = program + QStringLiteral(": ") + p.errorString();
        return r;
    }
    // On timeout the child is killed and waited for before returning, so it does not outlive the
    // test; its output is dropped and code stays -1.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        r.err = program + QStringLiteral(": did not finish");
        return r;
    }
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    // A crash counts as -1 even when exitCode holds a number, so a crashed run can never pass as
    // exit 0.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

// Failure text for QVERIFY2: the exit code, then stdout, then stderr, each on its own line; a Run
// with code 2, empty out and err "bad" gives "exit 2", an empty line, then "bad".
QString describe(const Run &r)
{
    return QStringLiteral("exit %1\n%2\n%3").arg(r.code).arg(r.out, r.err);
}

} // namespace

// initTestCase builds and unpacks the package once; every later slot reads m_deb, m_root and
// m_listed, so each relies on it having passed. All scratch files go under m_work, which is
// removed with the test object.
class TestPackage : public QObject {
    Q_OBJECT

    QTemporaryDir m_work;
    // Full path of the single .deb that CPack wrote, set in initTestCase.
    QString m_deb;
    QString m_root;       // the package unpacked
    QStringList m_listed; // dpkg-deb -c, paths without the leading "."

    // Maps an absolute path, as it would be on an installed system, onto the unpacked copy; path
    // must begin with "/", e.g. "/usr/bin/lumora" becomes m_root + "/usr/bin/lumora".
    QString installed(const QString &path) const { return m_root + path; }

    /// An environment whose home and XDG folders are inside the work folder.
    QProcessEnvironment userEnvironment(const QString &name) const
    {
        // Starts from the test's own environment so PATH and the rest still apply; only the
        // folders the programs write to or look things up in are redirected.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // name picks a separate home per test, "clerk" or "nodisplay", so one test's files cannot
        // turn up in another's.
        const QString home = m_work.filePath(name);
        QDir().mkpath(home);
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        // XDG_DATA_DIRS names only the unpacked share folder, so the programs find the packaged
        // data files rather than copies elsewhere on the machine.
        env.insert(QStringLiteral("XDG_DATA_DIRS"), installed(QStringLiteral("/usr/share")));
        // offscreen lets the Qt programs start without any display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }

    // Fails the current test with a hint when tool is not found on PATH: a missing tool is a
    // failure, never a skip.
    static void requireTool(const QString &tool)
    {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            QFAIL(qPrintable(tool + QStringLiteral(" is not installed (scripts/setup installs it)")));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_work.isValid());
        // Checked before anything runs, so a missing tool fails with a hint instead of a less
        // clear CPack or dpkg-deb error.
        for (const char *tool : {"dpkg-deb", "dpkg-shlibdeps", "file"})
            requireTool(QString::fromLatin1(tool));
        // LUMORA_BUILD_DIR must name a configured build tree; the failure message is the
        // directory, which is empty when the variable is unset.
        const QString build = qEnvironmentVariable("LUMORA_BUILD_DIR");
        QVERIFY2(QFile::exists(build + QStringLiteral("/CPackConfig.cmake")), qPrintable(build));

        // CPack installs this build tree into its own staging root and packs it: the same path
        // as scripts/package, without building a second tree.
        const QString out = m_work.filePath(QStringLiteral("deb"));
        // LUMORA_CPACK names the cpack program; it runs with the DEB generator only, writes into
        // work/deb, and gets twice run's default timeout since it installs and packs the whole
        // tree.
        const Run pack = run(qEnvironmentVariable("LUMORA_CPACK"),
                             {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                              build + QStringLiteral("/CPackConfig.cmake"), QStringLiteral("-B"), out},
                             {}, 240000);
        QVERIFY2(pack.code == 0, qPrintable(describe(pack)));
        const QStringList debs = QDir(out).entryList({QStringLiteral("*.deb")}, QDir::Files);
        // Exactly one .deb is expected, so a second generator or a stale package in the folder
        // fails here.
        QCOMPARE(debs.size(), 1);
        m_deb = QDir(out).filePath(debs.first());

        const Run list = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), m_deb});
        QVERIFY2(list.code == 0, qPrintable(describe(list)));
        // Each dpkg-deb -c line is a tar-style listing ending in the path; the last
        // space-separated field is taken and its leading "." dropped, so "./usr/bin/lumora"
        // becomes "/usr/bin/lumora".
        for (const QString &line : list.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            QString path = line.section(QLatin1Char(' '), -1);
            if (path.startsWith(QLatin1Char('.')))
                path.remove(0, 1);
            m_listed << path;
        }

        // dpkg-deb -x only extracts the files; no maintainer scripts run and nothing touches the
        // real system.
        m_root = m_work.filePath(QStringLiteral("root"));
        const Run extract = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), m_deb, m_root});
        QVERIFY2(extract.code == 0, qPrintable(describe(extract)));
    }

    void shouldNameThePackageAfterTheVersionAndComputeItsDependencies()
    {
        const QString version = qEnvironmentVariable("LUMORA_VERSION");
        // The file name must begin with name, version and revision 1 joined as CPack names Debian
        // packages: version 2.3.0 gives "lumora_2.3.0-1_" followed by the architecture.
        QVERIFY2(QFileInfo(m_deb).fileName().startsWith(QStringLiteral("lumora_%1-1_").arg(version)), qPrintable(m_deb));
        // dpkg-deb -f prints just the requested control fields, one "Field: value" line each.
        const Run field = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), m_deb, QStringLiteral("Version"),
                                                           QStringLiteral("Depends")});
        QVERIFY2(field.code == 0, qPrintable(describe(field)));
        QVERIFY2(field.out.contains(QStringLiteral("Version: %1-1").arg(version)), qPrintable(field.out));
        // From the binaries, not written by hand.
        for (const char *lib : {"libqt6core6", "libqt6widgets6", "libsodium", "libqt6sql6-sqlite"})
            QVERIFY2(field.out.contains(QLatin1String(lib)), qPrintable(QLatin1String(lib) + field.out));
        // The conffiles member must list exactly one file, so dpkg keeps local edits to
        // /etc/default/lumora across upgrades.
        const Run conffiles = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-I"), m_deb, QStringLiteral("conffiles")});
        QCOMPARE(conffiles.out.trimmed(), QStringLiteral("/etc/default/lumora"));
    }

    // Each row is checked twice: dpkg-deb -c listed the path, and it unpacked as a regular file.
    void shouldHoldEveryInstalledFile_data()
    {
        QTest::addColumn<QString>("path");
        for (const char *p : {
                 "/usr/bin/lumora",
                 "/usr/bin/lumora-admin",
                 "/usr/share/applications/com.lumorasoftware.Lumora.desktop",
                 "/usr/share/applications/com.lumorasoftware.Lumora.Backup.desktop",
                 "/usr/share/icons/hicolor/scalable/apps/com.lumorasoftware.Lumora.svg",
                 "/usr/share/metainfo/com.lumorasoftware.Lumora.metainfo.xml",
                 "/usr/share/mime/packages/lumora.xml",
                 "/usr/share/man/man1/lumora.1.gz",
                 "/usr/share/man/man1/lumora-admin.1.gz",
                 "/usr/share/bash-completion/completions/lumora-admin",
                 "/usr/share/lumora/pictures/lumora.svg",
                 "/usr/share/doc/lumora/copyright",
                 "/usr/share/doc/lumora/changelog.Debian.gz",
                 "/usr/lib/systemd/system/lumora-databank.service",
                 "/usr/lib/systemd/system/lumora-backup.service",
                 "/usr/lib/systemd/system/lumora-backup.timer",
                 "/usr/lib/systemd/system/lumora-start-of-day.service",
                 "/usr/lib/systemd/system/lumora-start-of-day.timer",
                 "/usr/lib/sysusers.d/lumora.conf",
                 "/usr/lib/tmpfiles.d/lumora.conf",
                 "/etc/default/lumora",
             })
            QTest::newRow(p) << QString::fromLatin1(p);
    }
    void shouldHoldEveryInstalledFile()
    {
        QFETCH(QString, path);
        // The failure message prints the whole listing so a renamed or moved file is easy to spot.
        QVERIFY2(m_listed.contains(path), qPrintable(m_listed.join(QLatin1Char('\n'))));
        QVERIFY(QFileInfo(installed(path)).isFile());
    }

    void shouldRunTheInstalledAdminToolOnANewStore()
    {
        const QString admin = installed(QStringLiteral("/usr/bin/lumora-admin"));
        const QProcessEnvironment env = userEnvironment(QStringLiteral("clerk"));
        const Run version = run(admin, {QStringLiteral("--version")}, env);
        // The version line must read exactly "lumora-admin " and the version, once the trailing
        // newline is trimmed.
        QCOMPARE(version.out.trimmed(), QStringLiteral("lumora-admin ") + qEnvironmentVariable("LUMORA_VERSION"));

        const QString data = m_work.filePath(QStringLiteral("store"));
        const Run init = run(admin, {QStringLiteral("--data"), data, QStringLiteral("init")}, env);
        QVERIFY2(init.code == 0, qPrintable(describe(init)));
        // --data points the tool at a store folder; init must create lumora.db there.
        QVERIFY(QFile::exists(data + QStringLiteral("/lumora.db")));

        // The start-up makes the user's folders: under XDG, never inside the installed prefix.
        const Run start = run(admin, {QStringLiteral("--data"), data, QStringLiteral("startup-check")}, env);
        QVERIFY2(start.code == 0, qPrintable(describe(start)));
        // The output must name the Reports folder under the redirected XDG_DATA_HOME, i.e.
        // work/clerk/.local/share/lumora/Reports.
        QVERIFY2(start.out.contains(m_work.filePath(QStringLiteral("clerk/.local/share/lumora/Reports"))),
                 qPrintable(start.out));
        // After both runs the unpacked /usr must still hold only bin, lib and share; QDir sorts by
        // name by default, so the list compares in that order.
        const QStringList prefixEntries = QDir(installed(QStringLiteral("/usr"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        QCOMPARE(prefixEntries, (QStringList{QStringLiteral("bin"), QStringLiteral("lib"), QStringLiteral("share")}));
    }

    void shouldShowTheDesktopProgramsHelpWithoutADisplay()
    {
        // All three display variables are removed, so only commands that need no window system can
        // succeed here.
        QProcessEnvironment env = userEnvironment(QStringLiteral("nodisplay"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        const QString lumora = installed(QStringLiteral("/usr/bin/lumora"));
        const Run version = run(lumora, {QStringLiteral("--version")}, env);
        QVERIFY2(version.code == 0, qPrintable(describe(version)));
        QCOMPARE(version.out.trimmed(), QStringLiteral("Lumora ") + qEnvironmentVariable("LUMORA_VERSION"));
        const Run help = run(lumora, {QStringLiteral("--help")}, env);
        QVERIFY2(help.code == 0 && help.out.contains(QStringLiteral("--data <DIR>")), qPrintable(describe(help)));
    }

    // Each row names a gzipped page in man1 and phrases its rendered text must contain.
    void shouldRenderTheManualPages_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("lumora") << "lumora.1.gz"
                                << QStringList{"garage parts counter and workshop manager", "--data", "FILES",
                                               "lumora-admin(1)"};
        QTest::newRow("lumora-admin") << "lumora-admin.1.gz"
                                      << QStringList{"administration and automation", "init", "--today",
                                                     "EXIT STATUS", "lumora-backup.timer", "/etc/default/lumora"};
    }
    void shouldRenderTheManualPages()
    {
        QFETCH(QString, page);
        QFETCH(QStringList, expected);
        requireTool(QStringLiteral("man"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("100"));
        env.insert(QStringLiteral("MAN_KEEP_FORMATTING"), QString());
        // -l reads the given file instead of searching the installed manual, and -P cat prints it
        // without a pager.
        const Run man = run(QStringLiteral("man"), {QStringLiteral("-P"), QStringLiteral("cat"), QStringLiteral("-l"),
                                                    installed(QStringLiteral("/usr/share/man/man1/") + page)},
                            env);
        QVERIFY2(man.code == 0, qPrintable(describe(man)));
        // Any warning on stderr fails the page even when man exits 0.
        QVERIFY2(!man.err.contains(QStringLiteral("warning")), qPrintable(man.err));
        // Bold and underline arrive as a character, a backspace, then the character again;
        // removing each character-plus-backspace pair turns "F\bF" into "F", leaving plain text
        // for the phrase checks.
        const QString text = QString(man.out).remove(QRegularExpression(QStringLiteral(".\\x08")));
        for (const QString &e : expected)
            QVERIFY2(text.contains(e), qPrintable(e + QStringLiteral(" not in\n") + text));
    }

    // Arguments that are absolute paths name installed files; the test rewrites them into the
    // unpacked root.
    void shouldPassTheDesktopValidators_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("args");
        const QString apps = QStringLiteral("/usr/share/applications/");
        QTest::newRow("menu entry") << "desktop-file-validate"
                                    << QStringList{apps + "com.lumorasoftware.Lumora.desktop"};
        QTest::newRow("backup opener") << "desktop-file-validate"
                                       << QStringList{apps + "com.lumorasoftware.Lumora.Backup.desktop"};
        QTest::newRow("metainfo") << "appstreamcli"
                                  << QStringList{"validate", "--no-net", "--explain",
                                                 "/usr/share/metainfo/com.lumorasoftware.Lumora.metainfo.xml"};
    }
    void shouldPassTheDesktopValidators()
    {
        QFETCH(QString, tool);
        QFETCH(QStringList, args);
        requireTool(tool);
        // Only arguments starting with "/" are rewritten; "validate" and the flags pass unchanged.
        for (QString &a : args)
            if (a.startsWith(QLatin1Char('/')))
                a = installed(a);
        const Run r = run(tool, args);
        QVERIFY2(r.code == 0, qPrintable(describe(r)));
        // Besides the exit code, the word "error" anywhere in either stream fails the row.
        QVERIFY2(!r.out.contains(QStringLiteral("error")) && !r.err.contains(QStringLiteral("error")),
                 qPrintable(describe(r)));
    }

    void shouldRegisterTheBackupFileType()
    {
        requireTool(QStringLiteral("update-mime-database"));
        const QString mime = m_work.filePath(QStringLiteral("mime"));
        // update-mime-database reads the packages subfolder and writes globs2 and its other files
        // beside it, so the packaged XML is copied into a scratch tree first.
        QVERIFY(QDir().mkpath(mime + QStringLiteral("/packages")));
        QVERIFY(QFile::copy(installed(QStringLiteral("/usr/share/mime/packages/lumora.xml")),
                            mime + QStringLiteral("/packages/lumora.xml")));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_DIRS"), m_work.path());
        const Run r = run(QStringLiteral("update-mime-database"), {mime}, env);
        QVERIFY2(r.code == 0 && r.err.isEmpty(), qPrintable(describe(r)));
        QFile globs(mime + QStringLiteral("/globs2"));
        QVERIFY(globs.open(QIODevice::ReadOnly));
        // globs2 lines hold weight, type and pattern separated by colons; the check needs type and
        // pattern together, so a file such as lumora-backup-1.zip is recognised.
        QVERIFY(QString::fromUtf8(globs.readAll()).contains(QStringLiteral("application/x-lumora-backup:lumora-backup*.zip")));
        // The opener's command line, as a desktop runs it, checks the file it is given.
        QFile entry(installed(QStringLiteral("/usr/share/applications/com.lumorasoftware.Lumora.Backup.desktop")));
        QVERIFY(entry.open(QIODevice::ReadOnly));
        // The opener must declare the same MIME type that globs2 registered, or the desktop would
        // not offer it for backups.
        QVERIFY(QString::fromUtf8(entry.readAll()).contains(QStringLiteral("MimeType=application/x-lumora-backup;")));
    }

    void shouldPassTheServiceVerifier()
    {
        requireTool(QStringLiteral("systemd-analyze"));
        // The units name the installed lumora-admin; here it lives in the unpacked root, so a
        // copy of the units points there. The verifier checks that the program exists and can
        // be run, not which commands it knows: commands still to come are no failure here.
        const QString units = m_work.filePath(QStringLiteral("units"));
        QVERIFY(QDir().mkpath(units));
        QStringList files;
        // Every file in the packaged unit folder is copied, timers included.
        QDirIterator it(installed(QStringLiteral("/usr/lib/systemd/system")), QDir::Files);
        while (it.hasNext()) {
            const QString from = it.next();
            QFile in(from);
            QVERIFY(in.open(QIODevice::ReadOnly));
            QString text = QString::fromUtf8(in.readAll());
            // Services must start the installed admin tool; timers only name a service, so they
            // are excused from this and from the hardening checks.
            QVERIFY2(text.contains(QStringLiteral("/usr/bin/lumora-admin")) || from.endsWith(QStringLiteral(".timer")),
                     qPrintable(from));
            // Only ExecStart lines that begin with the installed path are rewritten; any other
            // mention of it stays as it is.
            text.replace(QStringLiteral("ExecStart=/usr/bin/lumora-admin"),
                         QStringLiteral("ExecStart=") + installed(QStringLiteral("/usr/bin/lumora-admin")));
            for (const char *hardening : {"ProtectSystem=strict", "NoNewPrivileges=yes", "PrivateTmp=yes",
                                          "ReadWritePaths=/var/lib/lumora", "EnvironmentFile=-/etc/default/lumora"})
                QVERIFY2(text.contains(QLatin1String(hardening)) || from.endsWith(QStringLiteral(".timer")),
                         qPrintable(from + QLatin1Char(' ') + QLatin1String(hardening)));
            // Copies keep their file names so each timer still finds its service by name beside it
            // in the units folder.
            QFile out(units + QLatin1Char('/') + QFileInfo(from).fileName());
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(text.toUtf8());
            files << out.fileName();
        }
        // Five files, the same three services and two timers as in the installed-file table.
        QCOMPARE(files.size(), 5);
        // --man=no stops the verifier from looking up the man pages the units list as
        // documentation.
        const Run r = run(QStringLiteral("systemd-analyze"), QStringList{QStringLiteral("verify"), QStringLiteral("--man=no")} + files);
        // Mistakes in a unit (unknown keys, bad values) are printed, not counted in the exit code.
        QVERIFY2(r.code == 0 && QString(r.out + r.err).trimmed().isEmpty(), qPrintable(describe(r)));
    }

    // words holds the arguments after "lumora-admin"; "@ROOT@" is replaced by the unpacked root
    // when the row runs.
    void shouldCompleteTheAdminCommandLine_data()
    {
        QTest::addColumn<QStringList>("words"); // the last word is the one being completed
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<QStringList>("notOffered");
        QTest::newRow("commands") << QStringList{"in"} << QStringList{"info", "init"} << QStringList{"log", "completion"};
        QTest::newRow("after global options")
            << QStringList{"--data", "/tmp", "--yes", "lo"} << QStringList{"lock", "log"} << QStringList{"init"};
        QTest::newRow("subcommands") << QStringList{"log", ""} << QStringList{"view", "rotate"} << QStringList{"init"};
        QTest::newRow("subcommands after a repeat of the name")
            << QStringList{"settings", ""} << QStringList{"list", "get", "set"} << QStringList{"this"};
        QTest::newRow("options") << QStringList{"info", "--da"} << QStringList{"--data"} << QStringList{"--store"};
        QTest::newRow("a command's own options")
            << QStringList{"startup-check", "--fu"} << QStringList{"--full-start"} << QStringList{};
        QTest::newRow("a folder for --data") << QStringList{"--data", "@ROOT@/us"} << QStringList{"@ROOT@/usr"}
                                             << QStringList{};
    }
    void shouldCompleteTheAdminCommandLine()
    {
        QFETCH(QStringList, words);
        QFETCH(QStringList, offered);
        QFETCH(QStringList, notOffered);
        // Only words and offered carry the placeholder; notOffered is left as it is.
        for (QStringList *list : {&words, &offered})
            list->replaceInStrings(QStringLiteral("@ROOT@"), m_root);
        // Each word is single-quoted so an empty word, as in "log" followed by "", stays an entry
        // of its own in the bash array.
        QStringList quoted{QStringLiteral("lumora-admin")};
        for (const QString &w : std::as_const(words))
            quoted << QLatin1Char('\'') + w + QLatin1Char('\'');
        // Fills COMP_WORDS and COMP_CWORD as bash does on Tab, calls _lumora_admin and prints
        // COMPREPLY one entry per line. COMP_CWORD is words.size() because index 0 is
        // "lumora-admin": for "log" and "" the array has three entries and COMP_CWORD=2 points at
        // the empty last word.
        const QString script =
            QStringLiteral("source '%1' && COMP_WORDS=(%2) && COMP_CWORD=%3 && _lumora_admin && printf '%s\\n' \"${COMPREPLY[@]}\"")
                .arg(installed(QStringLiteral("/usr/share/bash-completion/completions/lumora-admin")),
                     quoted.join(QLatin1Char(' ')))
                .arg(words.size());
        const Run r = run(QStringLiteral("bash"), {QStringLiteral("-c"), script});
        QVERIFY2(r.code == 0, qPrintable(describe(r)));
        const QStringList got = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString &o : std::as_const(offered))
            QVERIFY2(got.contains(o), qPrintable(o + QStringLiteral(" not in ") + got.join(QLatin1Char(' '))));
        for (const QString &o : std::as_const(notOffered))
            QVERIFY2(!got.contains(o), qPrintable(o + QStringLiteral(" in ") + got.join(QLatin1Char(' '))));
    }

    void shouldHaveNoLintianErrors()
    {
        requireTool(QStringLiteral("lintian"));
        // lintian's exit code is not checked; only lines beginning "E: " fail the test, so
        // warnings and notes pass.
        const Run r = run(QStringLiteral("lintian"), {QStringLiteral("--no-tag-display-limit"), m_deb}, {}, 240000);
        QStringList errors;
        for (const QString &line : QString(r.out + r.err).split(QLatin1Char('\n')))
            if (line.startsWith(QStringLiteral("E: ")))
                errors << line;
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
    }
};

// A GUI-less main is enough: the tests only start other programs and read files.
QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
