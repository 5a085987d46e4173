// "Prüfen" without a window: the settings check's steps on the one worker against the in-memory
// web space, what each step says, and the box the report is shown in. The check against real
// servers and the real resolver is tests/gui/tst_setupcheck.
#include "SetupCheck.h"
#include "WebSpaceFixture.h"

#include <QtTest>

using kurz::CheckedStep;
using kurz::MessageType;

// Lets the MessageType column below be declared and fetched.
Q_DECLARE_METATYPE(MessageType)

namespace {

// With TwoLinkTable, whose entries are a1 and b2, the redirect check asks the resolver for b2, as
// both tests expect.
const QString Base = kurz::test::TestBase;
const QByteArray Table = kurz::test::TwoLinkTable;

// The steps' outcomes in one word: P passed, F failed, N not checked.
QString outcomesOf(const std::vector<CheckedStep>& steps) {
    QString outcomes;
    for (const CheckedStep& step : steps) {
        // Any outcome that is neither Passed nor Failed counts as N.
        outcomes += step.outcome == CheckedStep::Outcome::Passed   ? QLatin1Char('P')
                    : step.outcome == CheckedStep::Outcome::Failed ? QLatin1Char('F')
                                                                   : QLatin1Char('N');
    }
    return outcomes;
}

} // namespace

class TestSetupCheckJob : public QObject {
    Q_OBJECT

  private slots:
    void steps_data();
    void steps();
    void nothingIsChangedOnTheServer();
};

// The host column covers a bare host name, an ftp address with a folder (its path, "web/k/", shows
// in the missing-table text) and a form in no known scheme. That last one fails the first step, so
// nothing after it is checked.
void TestSetupCheckJob::steps_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("base");
    // "-" clears every file of the fake web space, so there is no config.php.
    QTest::addColumn<QByteArray>("table"); // "-": there is none
    QTest::addColumn<QString>("fault");    // of the web space: "connect", "404" or none
    QTest::addColumn<QString>("outcomes");
    QTest::addColumn<QString>("report"); // a line the report holds
    QTest::addColumn<MessageType>("type");
    const QString host = QStringLiteral("ftp.example.de");
    QTest::newRow("all passed")
        << host << Base << Table << ""
        << "PPP"
        << "✓ Weiterleitung: „https://k.example.de/b2“ leitet auf „https://b.example.de/“ weiter."
        << MessageType::Information;
    QTest::newRow("login and count")
        << host << Base << Table << ""
        << "PPP"
        << "✓ Anmeldung: Angemeldet als „webuser“ bei ftp.example.de (FTP, aktiv)."
        << MessageType::Information;
    QTest::newRow("one link")
        << host << Base << QByteArray("<?php\r\n$conf['a1'] = \"https://a.example.de/\";\r\n") << ""
        << "PPP"
        << "✓ Link-Tabelle: config.php gelesen: 1 Link, für den Server lesbar."
        << MessageType::Information;
    QTest::newRow("Host setting in no known form")
        << "ftpx://ftp.example.de" << Base << Table << ""
        << "FNN"
        << "– Link-Tabelle: nicht geprüft." << MessageType::Warning;
    QTest::newRow("login refused")
        << host << Base << Table << "connect"
        << "FNN"
        << "✗ Anmeldung: Anmeldung fehlgeschlagen: 530 Login incorrect." << MessageType::Warning;
    QTest::newRow("no table")
        << host << Base << QByteArray("-") << ""
        << "PFN"
        << "✗ Link-Tabelle: config.php gibt es im Anmeldeordner nicht. Stimmt der Ordner in der "
           "Host-Einstellung? Sonst laden Sie die config.php aus dem Ordner „server“ von kurz "
           "dorthin hoch."
        << MessageType::Warning;
    QTest::newRow("no table in the folder")
        << "ftp://ftp.example.de/web/k/" << Base << QByteArray("-") << ""
        << "PFN"
        << "✗ Link-Tabelle: config.php gibt es im Ordner „web/k/“ nicht. Stimmt der Ordner in der "
           "Host-Einstellung? Sonst laden Sie die config.php aus dem Ordner „server“ von kurz "
           "dorthin hoch."
        << MessageType::Warning;
    // An empty table passes as read; the redirect is then not checked, and the box stays
    // Information.
    QTest::newRow("empty table")
        << host << Base << QByteArray("<?php\r\n?>\r\n") << ""
        << "PPN"
        << "– Weiterleitung: Die config.php enthält noch keinen Link; die Weiterleitung lässt "
           "sich nach dem ersten Hochladen prüfen."
        << MessageType::Information;
    // The table is readable, but its only entry is a javascript: link, which the resolver does not
    // redirect to, so there is nothing to test the redirect with.
    QTest::newRow("only links the resolver does not serve")
        << host << Base << QByteArray("<?php\r\n$conf['j1'] = \"javascript:alert(1)\";\r\n") << ""
        << "PPN"
        << "– Weiterleitung: Die config.php enthält keinen Link, auf den der Server weiterleitet; "
           "die Weiterleitung lässt sich nach dem ersten Hochladen prüfen."
        << MessageType::Information;
    QTest::newRow("resolver answers 404")
        << host << Base << Table << "404"
        << "PPF"
        << "✗ Weiterleitung: „https://k.example.de/b2“ gibt es nicht (404). Stimmt die "
           "Basisadresse? Liegen index.php, kurz-cache.php und .htaccess im Ordner der "
           "Link-Tabelle, und ist mod_rewrite eingeschaltet?"
        << MessageType::Warning;
    // A base address without a trailing slash fails the redirect step even though the table has no
    // link. Only the report line's opening is compared.
    QTest::newRow("base address without an end, empty table")
        << host << "https://k.example.de/k" << QByteArray("<?php\r\n?>\r\n") << ""
        << "PPF"
        << "✗ Weiterleitung: " << MessageType::Warning;
}

// The steps one after the other; a step after a failed one is not checked.
void TestSetupCheckJob::steps() {
    QFETCH(QString, host);
    QFETCH(QString, base);
    QFETCH(QByteArray, table);
    QFETCH(QString, fault);
    QFETCH(QString, outcomes);
    QFETCH(QString, report);
    QFETCH(MessageType, type);
    kurz::test::WebSpaceFixture f;
    if (table == "-") {
        f.web.files.clear();
    } else {
        f.web.setTable(table);
    }
    if (fault == QStringLiteral("connect")) {
        f.web.connectFailure = QStringLiteral("Anmeldung fehlgeschlagen: 530 Login incorrect.");
    } else if (fault == QStringLiteral("404")) {
        f.web.resolverAnswer = kurz::WebAnswer{404, QString()};
    }
    const kurz::Settings settings{.login = QStringLiteral("webuser"),
                                  .password = QStringLiteral("geheim"),
                                  .host = host,
                                  .baseAddress = base};
    auto steps = std::make_shared<std::vector<CheckedStep>>();
    // Empty reports: the check needs no progress, step or trust callbacks here.
    kurz::PublishRun run(
        kurz::SetupCheckJob(f.services(), settings, QStringLiteral("config.php"), steps), {});
    // The run itself succeeds even when a step failed, as in the login-refused row. Failures are
    // recorded in the steps, not thrown.
    QVERIFY(!run.wait());
    QCOMPARE(outcomesOf(*steps), outcomes);
    const QString shown = kurz::SetupCheckReport(*steps);
    // The report has one paragraph per step, separated by "\r\r". The row's expected line must
    // begin one of the three.
    const QStringList lines = shown.split(QStringLiteral("\r\r"));
    QCOMPARE(lines.size(), 3);
    QVERIFY2(std::any_of(lines.begin(), lines.end(),
                         [&](const QString& line) { return line.startsWith(report); }),
             qPrintable(shown));
    // In these rows, Warning goes with any F and Information otherwise, even when a step is N.
    QCOMPARE(kurz::SetupCheckMessageType(*steps), type);
    QCOMPARE(kurz::SetupCheckFailed(*steps), outcomes.contains(QLatin1Char('F')));
    // The connection is closed after every row, including the refused login.
    QVERIFY(!f.web.connected);
}

// No lock, no upload: the check only reads.
void TestSetupCheckJob::nothingIsChangedOnTheServer() {
    kurz::test::WebSpaceFixture f;
    f.web.setTable(Table);
    auto steps = std::make_shared<std::vector<CheckedStep>>();
    const kurz::Settings settings{.login = QStringLiteral("webuser"),
                                  .password = QStringLiteral("geheim"),
                                  .host = QStringLiteral("ftp.example.de"),
                                  .baseAddress = Base};
    kurz::PublishRun run(
        kurz::SetupCheckJob(f.services(), settings, QStringLiteral("config.php"), steps), {});
    QVERIFY(!run.wait());
    QCOMPARE(outcomesOf(*steps), QStringLiteral("PPP"));
    QCOMPARE(f.web.transfers(), QStringList({"connect", "download config.php", "disconnect"}));
    QCOMPARE(f.web.table(), Table);
    QVERIFY(f.web.folders.isEmpty());
    QCOMPARE(f.web.resolved, QStringList{Base + QStringLiteral("b2")});
}

QTEST_GUILESS_MAIN(TestSetupCheckJob)
#include "tst_setupcheckjob.moc"
