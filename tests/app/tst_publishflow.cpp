// "Hochladen" without a window: the publish job on the one worker against the in-memory web
// space (its steps, notes, trust question and outcome), and the one rule from every kind of
// failure to what the user is told.
#include "PublishFlow.h"
#include "RemoteErrors.h"
#include "TableEntry.h"
#include "WebSpaceFixture.h"

#include <QtTest>
#include <new>
#include <stdexcept>

using kurz::FailedPublish;
using kurz::MessageButton;
using kurz::MessageType;
using kurz::PublishStep;

// These declarations let QTest::addColumn and QFETCH carry the result enum, both message enums and
// std::exception_ptr as data columns; the data-driven tests below need them to compile.
Q_DECLARE_METATYPE(FailedPublish::Shown)
Q_DECLARE_METATYPE(MessageType)
Q_DECLARE_METATYPE(MessageButton)
Q_DECLARE_METATYPE(std::exception_ptr)

namespace {

// Every failure row compares the web space's table with these exact bytes afterwards, and
// tableWith repeats its first two lines, so the two must change together.
const QByteArray Table("<?php\r\n$conf['x1'] = \"/a\";\r\n?>\r\n");
const QString Base = QStringLiteral("https://k.example.de/");
// The link has spaces in it; tableWith builds its entry line through BuildTableLine, so the
// expected bytes follow whatever that function writes rather than a hand-written line.
const QString Link = QStringLiteral("https://www.example.de/Plan A neu.pdf");

// One publish of code → link through PublishRun::wait, with everything it reported recorded.
class PublishFixture : public kurz::test::WebSpaceFixture {
  public:
    PublishFixture() { web.setTable(Table); }

    // Builds the request, wires every report into the members below, runs the publish and returns
    // its failure, null on success, which callers test with QVERIFY(!...).
    std::exception_ptr publish(const QString& code, bool checkRedirect = true) {
        const kurz::PublishRequest request{.iniPath = {},
                                           .login = login(),
                                           .tableName = QStringLiteral("config.php"),
                                           .baseAddress = Base,
                                           .code = code,
                                           .link = Link,
                                           .checkRedirect = checkRedirect};
        // Set only once the run exists; the step report checks it, so a step reported while it is
        // still null cannot cancel.
        kurz::PublishRun* running = nullptr;
        kurz::PublishReports reports;
        // Records the steps in order and checks each report's thread; when the step equals
        // cancelAtStep it cancels from inside the report. The cancel row pairs this with hangAt
        // "download" so the worker is held in the download when the cancel comes.
        reports.step = [&](PublishStep step) {
            steps.append(step);
            reportsOnMainThread &= onMainThread();
            if (step == cancelAtStep && running) {
                running->cancel();
            }
        };
        reports.note = [&](const QString& text) { notes.append(text); };
        // Records which trust key was asked and answers with the member trust; the fake web space
        // asks only when its trustQuestion is set.
        reports.askTrust = [&](const kurz::TrustQuestion& question) {
            asked.append(question.trustKey);
            reportsOnMainThread &= onMainThread();
            return trust;
        };
        // The job writes its outcome into the shared result, so resolverFault can be read after
        // wait returns.
        kurz::PublishRun run(kurz::PublishJob(services(), request, result), reports);
        running = &run;
        return run.wait();
    }
    // The bytes expected after a successful publish: the new entry line comes after x1 and before
    // the closing ?>, with CRLF line ends. For "plan" that is x1's line, then
    // BuildTableLine("plan", Link), then "?>".
    QByteArray tableWith(const QString& code) const {
        return QByteArray("<?php\r\n$conf['x1'] = \"/a\";\r\n") +
               kurz::BuildTableLine(code, Link).toLatin1() + "\r\n?>\r\n";
    }

    std::shared_ptr<kurz::PublishResult> result = std::make_shared<kurz::PublishResult>();
    QList<PublishStep> steps;
    QStringList notes;
    QStringList asked;
    bool trust = true;
    bool reportsOnMainThread = true;
    // Empty means the publish is never cancelled.
    std::optional<PublishStep> cancelAtStep;
};

const FailedPublish::Shown errorReport = FailedPublish::Shown::ErrorReport;
const FailedPublish::Shown box = FailedPublish::Shown::Message;
const FailedPublish::Shown cancelled = FailedPublish::Shown::Cancelled;

// %1 takes the reason as given. It is used with the server's "550 Permission denied." and with
// "Grund" from a Download-step error, so the box wraps the reason without adding a period.
const QString DownloadBox =
    QStringLiteral("Beim Lesen der aktuellen Daten ist ein Fehler aufgetreten:\r\r%1\rAktion "
                   "abgebrochen.\rIst eine Firewall-Ausnahme eingetragen?\rSind die "
                   "Anmeldedaten für FTP vollständig/korrekt?");

// What the user is told, in one line: how, the box's type and button where there is a box,
// whether the code field opens again, and the text.
QString toldAs(FailedPublish::Shown shown, MessageType type, MessageButton button, bool codeTaken,
               const QString& text) {
    // Only a box prints its type and button. A cancel or error report drops them, so the expected
    // MessageType::Error and button matter only in box rows.
    const QString how = shown == cancelled ? QStringLiteral("cancelled")
                        : shown == box ? QStringLiteral("box %1 %2").arg(int(type)).arg(int(button))
                                       : QStringLiteral("error report");
    return how + (codeTaken ? QStringLiteral(", code taken: ") : QStringLiteral(": ")) + text;
}

QString toldAs(const FailedPublish& told) {
    return toldAs(told.shown, told.type, told.button, told.codeTaken, told.text);
}

} // namespace

class TestPublishFlow : public QObject {
    Q_OBJECT

  private slots:
    void publishAddsTheEntryStepByStep();
    void resolverThatDoesNotRedirectIsASuccessWithAFault();
    void withoutTheRedirectCheckTheResolverIsNotAsked();
    void trustQuestionOnTheFrontEndsThread_data();
    void trustQuestionOnTheFrontEndsThread();
    void failedPublishOnTheWebSpace_data();
    void failedPublishOnTheWebSpace();
    void describeFailedPublish_data();
    void describeFailedPublish();
};

void TestPublishFlow::publishAddsTheEntryStepByStep() {
    PublishFixture f;
    QVERIFY(!f.publish(QStringLiteral("plan")));
    QCOMPARE(f.web.table(), f.tableWith(QStringLiteral("plan")));
    QCOMPARE(f.web.login.username, QStringLiteral("webuser"));
    QCOMPARE(f.steps,
             (QList<PublishStep>{PublishStep::Connect, PublishStep::Lock, PublishStep::Download,
                                 PublishStep::Change, PublishStep::Upload, PublishStep::Done}));
    QVERIFY(f.reportsOnMainThread);
    QCOMPARE(f.notes.last(), kurz::CheckingRedirectText);
    QCOMPARE(f.web.resolved, QStringList{Base + QStringLiteral("plan")});
    QCOMPARE(f.result->resolverFault, std::nullopt);
    QVERIFY(!f.web.connected);
}

// A resolver answering 404 does not fail the publish. The entry stays uploaded, the failure is
// null, and the fault comes back as non-empty text in the result.
void TestPublishFlow::resolverThatDoesNotRedirectIsASuccessWithAFault() {
    PublishFixture f;
    f.web.resolverAnswer = kurz::WebAnswer{404, QString()};
    QVERIFY(!f.publish(QStringLiteral("plan")));
    QCOMPARE(f.web.table(), f.tableWith(QStringLiteral("plan")));
    QVERIFY(f.result->resolverFault.has_value());
    QVERIFY(!f.result->resolverFault->isEmpty());
}

// With checkRedirect false, the entry is still uploaded, but neither the resolver nor the checking
// note appears.
void TestPublishFlow::withoutTheRedirectCheckTheResolverIsNotAsked() {
    PublishFixture f;
    QVERIFY(!f.publish(QStringLiteral("plan"), false));
    QCOMPARE(f.web.table(), f.tableWith(QStringLiteral("plan")));
    QVERIFY(f.web.resolved.isEmpty());
    QVERIFY(!f.notes.contains(kurz::CheckingRedirectText));
}

void TestPublishFlow::trustQuestionOnTheFrontEndsThread_data() {
    QTest::addColumn<bool>("trust");
    QTest::newRow("trusted") << true;
    QTest::newRow("not trusted") << false;
}

// The worker waits for the answer, which the front end gives on its own thread; no answer, no
// login, nothing changed.
void TestPublishFlow::trustQuestionOnTheFrontEndsThread() {
    QFETCH(bool, trust);
    PublishFixture f;
    kurz::TrustQuestion question;
    question.trustKey = QStringLiteral("ftpes://ftp.example.de:21");
    f.web.trustQuestion = question;
    f.trust = trust;
    // When trusted, the publish succeeds; when not, it fails. Either way the key is asked exactly
    // once, on the front end's thread.
    const std::exception_ptr failure = f.publish(QStringLiteral("plan"));
    QCOMPARE(f.asked, QStringList{question.trustKey});
    QVERIFY(f.reportsOnMainThread);
    QCOMPARE(!failure, trust);
    // A refused trust leaves the table byte for byte as Table.
    QCOMPARE(f.web.table(), trust ? f.tableWith(QStringLiteral("plan")) : Table);
}

// The fault column picks the web space operation that fails. "replace" is the upload, and its row
// expects only "Hochladen ist gescheitert!", without the server's 553 text. The taken-code row
// needs no fault, because x1 is already in Table.
void TestPublishFlow::failedPublishOnTheWebSpace_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("code");
    QTest::addColumn<FailedPublish::Shown>("shown");
    QTest::addColumn<MessageButton>("button");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("codeTaken");
    const QString login = QStringLiteral("Anmeldung fehlgeschlagen: 530 Login incorrect.");
    QTest::newRow("connect") << "connect"
                             << "plan" << errorReport << MessageButton::Ok << login << false;
    QTest::newRow("download") << "download"
                              << "plan" << box << MessageButton::Abort
                              << DownloadBox.arg("550 Permission denied.") << false;
    QTest::newRow("upload") << "replace"
                            << "plan" << box << MessageButton::Abort << "Hochladen ist gescheitert!"
                            << false;
    QTest::newRow("cancel while downloading")
        << "cancel"
        << "plan" << cancelled << MessageButton::Ok << QString() << false;
    QTest::newRow("taken code") << ""
                                << "x1" << box << MessageButton::Ok
                                << "Der Kurzlink „x1“ ist bereits vergeben.\rAktion abgebrochen."
                                << true;
}

// What the user is told when a publish fails on the web space, and that the table stays as it
// was.
void TestPublishFlow::failedPublishOnTheWebSpace() {
    QFETCH(QString, fault);
    QFETCH(QString, code);
    QFETCH(FailedPublish::Shown, shown);
    QFETCH(MessageButton, button);
    QFETCH(QString, text);
    QFETCH(bool, codeTaken);
    PublishFixture f;
    if (fault == QStringLiteral("connect")) {
        f.web.connectFailure = QStringLiteral("Anmeldung fehlgeschlagen: 530 Login incorrect.");
    } else if (fault == QStringLiteral("download")) {
        f.web.downloadFailure = QStringLiteral("550 Permission denied.");
    } else if (fault == QStringLiteral("replace")) {
        f.web.replaceFailure = QStringLiteral("553 Could not create file.");
    } else if (fault == QStringLiteral("cancel")) {
        f.web.hangAt = QStringLiteral("download");
        f.cancelAtStep = PublishStep::Download;
    }
    // For every row, whatever stopped it, the publish fails, the table stays as it was, the
    // resolver is not asked, and the connection is closed again.
    const std::exception_ptr failure = f.publish(code);
    QVERIFY(failure);
    QCOMPARE(toldAs(kurz::DescribeFailedPublish(failure)),
             toldAs(shown, MessageType::Error, button, codeTaken, text));
    QCOMPARE(f.web.table(), Table);
    QVERIFY(f.web.resolved.isEmpty());
    QVERIFY(!f.web.connected);
}

// DescribeFailedPublish is checked on bare exceptions, without a web space, one row per kind.
void TestPublishFlow::describeFailedPublish_data() {
    QTest::addColumn<std::exception_ptr>("failure");
    QTest::addColumn<FailedPublish::Shown>("shown");
    QTest::addColumn<MessageButton>("button");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("codeTaken");
    // Gives every step row the same reason, "Grund", so the rows differ only by step. A
    // Connect-step error becomes an error report with a period added ("Grund."). Download and
    // Upload get their own box texts. Lock and Change show the reason unchanged in an Abort box.
    const auto step = [](PublishStep step) {
        return std::make_exception_ptr(kurz::RemoteTableError(step, QStringLiteral("Grund")));
    };
    QTest::newRow("cancelled") << std::make_exception_ptr(kurz::PublishCancelled{}) << cancelled
                               << MessageButton::Ok << QString() << false;
    QTest::newRow("taken code") << std::make_exception_ptr(
                                       kurz::TakenCodeError(QStringLiteral("ab")))
                                << box << MessageButton::Ok
                                << "Der Kurzlink „ab“ ist bereits vergeben.\rAktion abgebrochen."
                                << true;
    QTest::newRow("unreadable table")
        << std::make_exception_ptr(kurz::UnreadableTableError(QStringLiteral("Zeile 2 kaputt.")))
        << box << MessageButton::Ok << "Zeile 2 kaputt.\rAktion abgebrochen." << false;
    QTest::newRow("changed too often")
        << std::make_exception_ptr(kurz::TableChangedTooOftenError(QStringLiteral("Zu oft.")))
        << box << MessageButton::Ok << "Zu oft.\rAktion abgebrochen." << false;
    QTest::newRow("connect step") << step(PublishStep::Connect) << errorReport << MessageButton::Ok
                                  << "Grund." << false;
    QTest::newRow("download step") << step(PublishStep::Download) << box << MessageButton::Abort
                                   << DownloadBox.arg("Grund") << false;
    QTest::newRow("upload step") << step(PublishStep::Upload) << box << MessageButton::Abort
                                 << "Hochladen ist gescheitert!" << false;
    QTest::newRow("lock step") << step(PublishStep::Lock) << box << MessageButton::Abort << "Grund"
                               << false;
    QTest::newRow("change step") << step(PublishStep::Change) << box << MessageButton::Abort
                                 << "Grund" << false;
    // A KurzError of another kind keeps its message as it is, with no period added. A
    // std::exception gets a period, as in "kaputt.".
    QTest::newRow("other KurzError")
        << std::make_exception_ptr(kurz::IndexError(QStringLiteral("Listenindex außerhalb (0)")))
        << errorReport << MessageButton::Ok << "Listenindex außerhalb (0)" << false;
    QTest::newRow("std::exception") << std::make_exception_ptr(std::runtime_error("kaputt"))
                                    << errorReport << MessageButton::Ok << "kaputt." << false;
    QTest::newRow("bad_alloc") << std::make_exception_ptr(std::bad_alloc()) << errorReport
                               << MessageButton::Ok << "Zu wenig Arbeitsspeicher." << false;
    // An exception that is no std::exception at all, here an int, falls through to the fixed
    // unknown-error text.
    QTest::newRow("anything else") << std::make_exception_ptr(42) << errorReport
                                   << MessageButton::Ok << "Unbekannter Fehler." << false;
}

// Every kind of failure → what the user is told.
void TestPublishFlow::describeFailedPublish() {
    QFETCH(std::exception_ptr, failure);
    QFETCH(FailedPublish::Shown, shown);
    QFETCH(MessageButton, button);
    QFETCH(QString, text);
    QFETCH(bool, codeTaken);
    // Comparing whole toldAs lines makes a mismatch print both descriptions side by side.
    QCOMPARE(toldAs(kurz::DescribeFailedPublish(failure)),
             toldAs(shown, MessageType::Error, button, codeTaken, text));
}

QTEST_GUILESS_MAIN(TestPublishFlow)
#include "tst_publishflow.moc"
