// The real program started from outside: one instance per folder, and a lock
// left by a killed instance does not stop the next start.
#include "FakeDialogs.h"
#include "SettingsFiles.h"
#include "TestHttpServer.h"
#include "core/program/CommandLine.h"
#include "core/record/LogLine.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void secondInstanceEndsAtOnce();
    void lockOfAKilledInstanceIsTakenOver();
    void unwritableLockFolderDoesNotStopTheStart();
    void sessionEndDuringAStartUpWarningEnds();
    void reportsSayWhenTheyCannotBeWritten_data();
    void reportsSayWhenTheyCannotBeWritten();
    void todayCountsUpToNow();
    void aPeriodThatEndedIsNotSoFar();
    void aReportStatesWhatHeldOverItsDays();

private:
    // `talvor ARGUMENTS` on the test's folder, run to its end: the exit
    // code (-1 when it did not end) and what it said on stderr.
    std::pair<int, QByteArray> runTalvor(const QStringList &arguments);
    // The file a --report or --events of these days wrote in the folder;
    // empty when it failed.
    QByteArray written(const QString &option, const QDate &from, const QDate &to, const QString &name);
    QProcess *startTalvor(const QString &lockDir, const QString &folder = {});
    bool waitForLock(const QString &lockDir);

    std::unique_ptr<QTemporaryDir> home;
    std::unique_ptr<QTemporaryDir> locks;
    QList<QProcess *> processes;
};

void TestStartup::init()
{
    home = std::make_unique<QTemporaryDir>();
    locks = std::make_unique<QTemporaryDir>();
    // Polling off and the address on loopback: the program never leaves this machine.
    writeFile(QDir(home->path()).filePath(QStringLiteral("Talvor.ini")),
              settingsLine(QStringLiteral("http://127.0.0.1:%1/s.txt").arg(TestHttpServer::closedPort()), "50", 0));
}

void TestStartup::cleanup()
{
    for (QProcess *p : processes) {
        p->kill();
        p->waitForFinished(3000);
        delete p;
    }
    processes.clear();
}

QProcess *TestStartup::startTalvor(const QString &lockDir, const QString &folder)
{
    auto *p = new QProcess;
    processes << p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TALVOR_HOME"), folder.isEmpty() ? home->path() : folder);
    env.insert(QStringLiteral("TALVOR_LOCK_DIR"), lockDir);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(QStringLiteral(TALVOR_BINARY), {});
    p->waitForStarted(5000);
    return p;
}

std::pair<int, QByteArray> TestStartup::runTalvor(const QStringList &arguments)
{
    QProcess talvor;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TALVOR_HOME"), home->path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), locks->path());
    talvor.setProcessEnvironment(env);
    talvor.start(QStringLiteral(TALVOR_BINARY), arguments);
    const bool ended = talvor.waitForFinished(30000);
    return {ended ? talvor.exitCode() : -1, talvor.readAllStandardError()};
}

QByteArray TestStartup::written(const QString &option, const QDate &from, const QDate &to, const QString &name)
{
    const QString file = home->filePath(name);
    return runTalvor({option, from.toString(Qt::ISODate), to.toString(Qt::ISODate), file}).first == 0 ? readFile(file)
                                                                                                      : QByteArray();
}

bool TestStartup::waitForLock(const QString &lockDir)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000) {
        if (!QDir(lockDir).entryList({QStringLiteral("talvor-*.lock")}, QDir::Files).isEmpty())
            return true;
        QTest::qWait(50);
    }
    return false;
}

void TestStartup::secondInstanceEndsAtOnce()
{
    QProcess *first = startTalvor(locks->path());
    QVERIFY(waitForLock(locks->path()));
    // Started: its record is open.
    QTRY_VERIFY(QFile::exists(QDir(home->path()).filePath(QStringLiteral("Talvor.record-wal"))));
    const QStringList filesBefore = QDir(home->path()).entryList(QDir::Files);
    const QByteArray settingsBefore = readFile(QDir(home->path()).filePath(QStringLiteral("Talvor.ini")));

    QElapsedTimer t;
    t.start();
    QProcess *second = startTalvor(locks->path());
    QVERIFY(second->waitForFinished(5000));
    QVERIFY2(t.elapsed() < 1000, qPrintable(QString::number(t.elapsed())));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(first->state(), QProcess::Running);
    QCOMPARE(QDir(home->path()).entryList(QDir::Files), filesBefore);
    QCOMPARE(readFile(QDir(home->path()).filePath(QStringLiteral("Talvor.ini"))), settingsBefore);
}

void TestStartup::lockOfAKilledInstanceIsTakenOver()
{
    QProcess *first = startTalvor(locks->path());
    QVERIFY(waitForLock(locks->path()));
    first->kill(); // no chance to remove its lock
    QVERIFY(first->waitForFinished(5000));
    QVERIFY(!QDir(locks->path()).entryList({QStringLiteral("talvor-*.lock")}, QDir::Files).isEmpty());

    QProcess *next = startTalvor(locks->path());
    QVERIFY(!next->waitForFinished(1500));
    QCOMPARE(next->state(), QProcess::Running);
}

void TestStartup::unwritableLockFolderDoesNotStopTheStart()
{
    // A folder that cannot hold a lock file at all: its path runs through a file.
    const QString blocked = QDir(locks->path()).filePath(QStringLiteral("plain-file"));
    writeFile(blocked, "x");
    QProcess *p = startTalvor(blocked + QStringLiteral("/locks"));
    QVERIFY(!p->waitForFinished(1500));
    QCOMPARE(p->state(), QProcess::Running);
}

void TestStartup::sessionEndDuringAStartUpWarningEnds()
{
    // A first start whose settings cannot be written warns in a box; the
    // settings are then the defaults, whose address is a LAN modem, so this
    // runs only where no network but loopback exists.
    for (const QNetworkInterface &i : QNetworkInterface::allInterfaces()) {
        if (!i.flags().testFlag(QNetworkInterface::IsLoopBack) && i.flags().testFlag(QNetworkInterface::IsUp))
            QSKIP("needs a network namespace with loopback only (scripts/test makes one)");
    }
    const QString blocked = QDir(locks->path()).filePath(QStringLiteral("plain-file"));
    writeFile(blocked, "x");
    QProcess *p = startTalvor(locks->path(), blocked + QStringLiteral("/home"));
    QVERIFY(waitForLock(locks->path()));
    QTest::qWait(500);
    QCOMPARE(p->state(), QProcess::Running);
    p->terminate();
    QVERIFY2(p->waitForFinished(3000), "the program did not end on SIGTERM while its warning was open");
    QCOMPARE(p->exitStatus(), QProcess::NormalExit);
    QCOMPARE(p->exitCode(), 0);
}

void TestStartup::reportsSayWhenTheyCannotBeWritten_data()
{
    // {dir} a folder, {ro} a read-only one, {full} one on a full disk, {home} the settings folder
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("command");
    const QString days = QStringLiteral("--report 2026-12-07 2026-12-08");
    QTest::newRow("csv") << "{home}/days.csv" << 0 << days;
    // Bounded by the record: from its first day to today.
    QTest::newRow("csv over every year") << "{home}/days.csv" << 0 << "--report 0001-01-01 9999-12-31";
    QTest::newRow("png") << "{home}/days.png" << 0 << days;
    for (const char *ending : {"png", "svg", "pdf", "csv"})
        QTest::addRow("%s onto a folder", ending) << QStringLiteral("{dir}.%1").arg(QLatin1String(ending)) << 1 << days;
    QTest::newRow("pdf in a read-only folder") << "{ro}/days.pdf" << 1 << days;
    QTest::newRow("csv on a full disk") << "{full}/days.csv" << 1 << days;
    QTest::newRow("pdf on a full disk") << "{full}/days.pdf" << 1 << days;
    QTest::newRow("events on a full disk") << "{full}/days.csv" << 1 << "--events 2026-12-07 2026-12-08";
}

void TestStartup::reportsSayWhenTheyCannotBeWritten()
{
    QFETCH(QString, target);
    QFETCH(int, exitCode);
    QFETCH(QString, command);
    const QString readOnly = qEnvironmentVariable("TALVOR_TEST_RO_DIR");
    const QString full = qEnvironmentVariable("TALVOR_TEST_FILLED_DIR");
    if ((target.contains(u"{ro}") && readOnly.isEmpty()) || (target.contains(u"{full}") && full.isEmpty()))
        QSKIP("needs the folders scripts/test mounts");
    // A log with a minute whose readings add up to NaN, and a later one:
    // both go in but for that minute.
    const QDir folder(home->path());
    writeFile(folder.filePath(QStringLiteral("2026_12_07_talvor_log.csv")),
              "\"2026/12/07\",\"09:00:00 am\",61\r\n\"2026/12/07\",\"09:01:00 am\"," + QByteArray(400, '9')
                  + "\r\n\"2026/12/07\",\"09:01:01 am\",-" + QByteArray(400, '9')
                  + "\r\n\"2026/12/07\",\"09:02:00 am\",62\r\n");
    writeFile(folder.filePath(QStringLiteral("2026_12_08_talvor_log.csv")), "\"2026/12/08\",\"09:00:00 am\",63\r\n");
    QVERIFY(folder.mkpath(QStringLiteral("a-folder.png")) && folder.mkpath(QStringLiteral("a-folder.svg"))
            && folder.mkpath(QStringLiteral("a-folder.pdf")) && folder.mkpath(QStringLiteral("a-folder.csv")));
    target.replace(QStringLiteral("{dir}"), folder.filePath(QStringLiteral("a-folder")))
        .replace(QStringLiteral("{ro}"), readOnly)
        .replace(QStringLiteral("{full}"), full)
        .replace(QStringLiteral("{home}"), home->path());

    const auto [ended, errors] = runTalvor(command.split(u' ') << target);
    QCOMPARE(ended, exitCode);
    if (exitCode != 0) {
        // One line that names the file, and nothing else.
        QCOMPARE(errors.count('\n'), 1);
        QVERIFY2(errors.contains(target.toUtf8()), errors.constData());
        return;
    }
    QVERIFY2(errors.isEmpty(), errors.constData());
    if (target.endsWith(u".csv")) {
        const QList<QByteArray> lines = readFile(target).split('\n');
        QCOMPARE(lines.mid(1, 2),
                 QList<QByteArray>(
                     {"2026-12-07,2,61,61.50,62,0.0,0,50,0.1,0\r", "2026-12-08,1,63,63.00,63,0.0,0,50,0.1,0\r"}));
        // A header, a row a day up to today, the end of the last line.
        QVERIFY(lines.size() <= 2 + QDate(2026, 12, 7).daysTo(QDate::currentDate()) + 1);
    } else {
        QVERIFY(readFile(target).startsWith("\x89PNG"));
    }
    // Nothing left beside it.
    QCOMPARE(folder.entryList({QStringLiteral("days*")}, QDir::Files), QStringList(QFileInfo(target).fileName()));
}

// A day that is not over: its coverage and its spells end now, not at midnight.
void TestStartup::todayCountsUpToNow()
{
    const QDateTime now = QDateTime::currentDateTime();
    if (now.time() < QTime(0, 10) || now.time() > QTime(23, 55))
        QSKIP("too close to midnight for a day with readings up to now");
    QByteArray log;
    for (QDateTime minute = now.date().startOfDay().addSecs(30); minute < now.addSecs(-60); minute = minute.addSecs(60))
        log += talvor::logLine(minute, QStringLiteral("57"));
    writeFile(QDir(home->path()).filePath(talvor::logFileName(now.date())), log);
    const QDate day = now.date();
    const QList<QByteArray> rows =
        written(QStringLiteral("--report"), day, day, QStringLiteral("today.csv")).split('\n');
    QVERIFY(rows.size() >= 2);
    // Coverage is the ninth column.
    const double coverage = rows[1].split(',').value(8).toDouble();
    QVERIFY2(coverage >= 95, rows[1].constData());
    const QByteArray events = written(QStringLiteral("--events"), day, day, QStringLiteral("events.csv"));
    QVERIFY2(!events.contains("not_running"), events.constData());
}

// A report of days gone by says what held then, with its date of making and
// the version; one that includes today says "so far".
void TestStartup::aPeriodThatEndedIsNotSoFar()
{
    const QDate today = QDate::currentDate();
    writeFile(QDir(home->path()).filePath(talvor::logFileName(today.addDays(-3))),
              talvor::logLine(today.addDays(-3).startOfDay().addSecs(9 * 3600), QStringLiteral("57")));
    const auto header = [this](const QDate &from, const QDate &to) {
        return written(QStringLiteral("--report"), from, to, QStringLiteral("days.svg"));
    };
    const QByteArray ended = header(today.addDays(-3), today.addDays(-2));
    QVERIFY(ended.contains("of the period<") || ended.contains("of the period\n"));
    QVERIFY(!ended.contains("so far"));
    QVERIFY(ended.contains("by Talvor " + talvor::version().toUtf8()));
    QVERIFY(header(today.addDays(-3), today).contains("of the period so far"));
    // The PDF: a line a day before the spells, and every page's date of making.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("needs pdftotext");
    QVERIFY(!written(QStringLiteral("--report"), today.addDays(-3), today.addDays(-2), QStringLiteral("days.pdf"))
                 .isEmpty());
    QProcess text;
    text.start(QStringLiteral("pdftotext"),
               {QStringLiteral("-layout"), home->filePath(QStringLiteral("days.pdf")), QStringLiteral("-")});
    QVERIFY(text.waitForFinished(30000));
    const QString page = QString::fromUtf8(text.readAllStandardOutput());
    const QRegularExpression day(
        QStringLiteral("\\n%1 +1 +0\\.1 % +0\\.0 % +0 +0\\n").arg(today.addDays(-3).toString(Qt::ISODate)));
    QVERIFY2(day.match(page).hasMatch(), qPrintable(page));
    QVERIFY(page.contains(QStringLiteral("by Talvor %1 \u00b7 page 1").arg(talvor::version())));
}

// Logs from before the record kept settings show their spacing, whatever
// Talvor.ini says now; the window's polls from then on are stated with the
// minute each change came, and never with the login.
void TestStartup::aReportStatesWhatHeldOverItsDays()
{
    const QDate today = QDate::currentDate();
    const QDate earlier = today.addDays(-3);
    QByteArray log;
    for (int s = 0; s < 3600; s += 30)
        log += talvor::logLine(earlier.startOfDay().addSecs(9 * 3600 + s), QStringLiteral("57"));
    writeFile(home->filePath(talvor::logFileName(earlier)), log);
    TestHttpServer modem;
    modem.setBehaviour(TestHttpServer::reply(modemPage("61")));
    const QString address = QStringLiteral("http://127.0.0.1:%1/s.txt").arg(modem.port());
    writeFile(home->filePath(QStringLiteral("Talvor.ini")),
              settingsLine(QStringLiteral("http://admin:secret@127.0.0.1:%1/s.txt").arg(modem.port()), "5", 1));
    qputenv("TALVOR_HOME", home->path().toUtf8());
    {
        TestWindow test;
        test.window->Form_Load();
        QTRY_VERIFY_WITH_TIMEOUT(modem.requestCount() >= 2, 5000);
        test.window->c.HScroll1->setValue(7);
        const int asked = modem.requestCount();
        QTRY_VERIFY_WITH_TIMEOUT(modem.requestCount() >= asked + 2, 5000);
    }
    const QByteArray before = written(QStringLiteral("--report"), earlier, earlier, QStringLiteral("before.svg"));
    QVERIFY(before.contains("Polling: readings about every 30 s<"));
    QVERIFY(before.contains("Modem: not recorded<"));
    const QString all =
        QString::fromUtf8(written(QStringLiteral("--report"), earlier, today, QStringLiteral("all.svg")));
    const QString minute = QStringLiteral(" from \\d+ [A-Z][a-z]{2} \\d\\d:\\d\\d");
    QVERIFY2(QRegularExpression(
                 QStringLiteral("Polling: readings about every 30 s; every 0.5 s%1; every 0.7 s%1<").arg(minute))
                 .match(all)
                 .hasMatch(),
             qPrintable(all));
    QVERIFY(QRegularExpression(
                QStringLiteral("Modem: not recorded; %1%2<").arg(QRegularExpression::escape(address), minute))
                .match(all)
                .hasMatch());
    QVERIFY(!all.contains(QStringLiteral("secret")));
}

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
