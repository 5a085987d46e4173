// The default error report's caption and full stop, and the one guard around every handler of
// the window and its dialogs. No widgets: the guard reports through the Dialogs interface.
#include "ErrorReport.h"
#include "HandlerGuard.h"
#include "KurzError.h"
#include "RecordingDialogs.h"
#include "RemoteErrors.h"

#include <QtTest>
#include <new>
#include <stdexcept>

namespace {

// Throws a failure of the kind the guard tables name: 0 a KurzError, 1 one ending in ")", 2 a
// std::exception, 3 bad_alloc, else something that is no exception class.
[[noreturn]] void throwKind(int kind) {
    // Kinds 0 and 1 both throw KurzError subclasses; kind 1's message ends in ")", which keeps the
    // default report from adding a full stop.
    switch (kind) {
    case 0:
        throw kurz::FtpError(QStringLiteral("Verbindung abgelehnt"));
    case 1:
        throw kurz::IndexError(QStringLiteral("Listenindex außerhalb (0)"));
    case 2:
        throw std::runtime_error("kaputt");
    case 3:
        throw std::bad_alloc();
    default:
        throw 42;
    }
}

} // namespace

class TestErrorReport : public QObject {
    Q_OBJECT

  private slots:
    void applicationTitle_data();
    void applicationTitle();
    void fullStop_data();
    void fullStop();
    void guard_data();
    void guard();
    void dialogGuard_data();
    void dialogGuard();
    void failingReportEndsQuietly();
    void guardShowsNothingForSilentStop();
};

// The rows show the rule: the last path part up to its first dot, its first character kept and the
// rest lower-cased. For example "KURZ.EXE" becomes "Kurz", "kURZLINK" becomes "kurzlink", a dot in
// a folder is ignored, and "/x/.kurz" gives an empty title.
void TestErrorReport::applicationTitle_data() {
    QTest::addColumn<QString>("programFile");
    QTest::addColumn<QString>("title");
    QTest::newRow("plain") << "/opt/kurz/kurz"
                           << "kurz";
    QTest::newRow("extension") << "C:/Tools/kurz.exe"
                               << "kurz";
    QTest::newRow("capitals") << "C:/Tools/KURZ.EXE"
                              << "Kurz";
    QTest::newRow("first kept") << "/x/kURZLINK"
                                << "kurzlink";
    QTest::newRow("first full stop") << "/x/Kurz.Link.exe"
                                     << "Kurz";
    QTest::newRow("folder with dot") << "/x.y/Kurz"
                                     << "Kurz";
    QTest::newRow("umlaut") << "/x/ÜBER.exe"
                            << "Über";
    QTest::newRow("leading dot") << "/x/.kurz"
                                 << "";
}

void TestErrorReport::applicationTitle() {
    QFETCH(QString, programFile);
    QFETCH(QString, title);
    QCOMPARE(kurz::ApplicationTitle(programFile), title);
}

// A full stop is added unless the message is empty or ends in ".", "!", ")", a blank or "-".
// Messages ending in ":", "?", "/" or a quote beyond ASCII still get one, as in "Wieso?" becoming
// "Wieso?.".
void TestErrorReport::fullStop_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("letter") << "Fehler"
                            << "Fehler.";
    QTest::newRow("digit") << "Code 530"
                           << "Code 530.";
    QTest::newRow("colon") << "Grund:"
                           << "Grund:.";
    QTest::newRow("question") << "Wieso?"
                              << "Wieso?.";
    QTest::newRow("full stop") << "Ende."
                               << "Ende.";
    QTest::newRow("exclamation") << "Halt!"
                                 << "Halt!";
    QTest::newRow("parenthesis") << "Bereich (3)"
                                 << "Bereich (3)";
    QTest::newRow("blank") << "Ende "
                           << "Ende ";
    QTest::newRow("slash 47") << "a/"
                              << "a/.";
    QTest::newRow("hyphen 45") << "a-"
                               << "a-";
    QTest::newRow("quote beyond ASCII") << "„x“"
                                        << "„x“.";
}

void TestErrorReport::fullStop() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(kurz::WithFullStop(message), shown);
}

// The default report applies that rule: "kaputt" becomes "kaputt.", kind 1's text ending in ")"
// stays as thrown, and bad_alloc and a thrown int get fixed texts.
void TestErrorReport::guard_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("KurzError") << 0 << "Verbindung abgelehnt.";
    QTest::newRow("KurzError with parenthesis") << 1 << "Listenindex außerhalb (0)";
    QTest::newRow("std::exception") << 2 << "kaputt.";
    QTest::newRow("bad_alloc") << 3 << "Zu wenig Arbeitsspeicher.";
    QTest::newRow("anything else") << 4 << "Unbekannter Fehler.";
}

void TestErrorReport::guard() {
    QFETCH(int, kind);
    QFETCH(QString, text);
    RecordingDialogs dialogs;
    bool after = false;
    kurz::runGuarded(dialogs, QStringLiteral("kurz"), [&] {
        throwKind(kind);
        // Never reached: the guard catches the throw and does not run the rest of the body.
        after = true;
    });
    QVERIFY(!after);
    // The recorded report pairs the caption given to runGuarded with the text, so both must match.
    QCOMPARE(dialogs.single(), RecordingDialogs::report(QStringLiteral("kurz"), text));
}

// The dialogs' guard (link list, QR code): the same failures in an error box, their text as it
// is, without the full-stop rule of the default error report.
void TestErrorReport::dialogGuard_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("KurzError") << 0 << "Verbindung abgelehnt";
    QTest::newRow("std::exception") << 2 << "kaputt";
    QTest::newRow("bad_alloc") << 3 << "Zu wenig Arbeitsspeicher";
    QTest::newRow("anything else") << 4 << "Unbekannter Fehler";
}

void TestErrorReport::dialogGuard() {
    QFETCH(int, kind);
    QFETCH(QString, text);
    RecordingDialogs dialogs;
    // This overload, without a caption, shows the text unchanged in an Error box with an Ok
    // button.
    kurz::runGuarded(dialogs, [&] { throwKind(kind); });
    QCOMPARE(dialogs.single(),
             RecordingDialogs::box(kurz::MessageType::Error, kurz::MessageButton::Ok, text));
    // A SilentAbort on the same recorder must add no box, so shown still holds only the first one.
    kurz::runGuarded(dialogs, [] { throw kurz::SilentAbort{}; });
    QCOMPARE(dialogs.shown.size(), 1);
}

// A report that throws itself (a box that cannot be shown) ends there: nothing escapes.
void TestErrorReport::failingReportEndsQuietly() {
    bool reached = false;
    // This overload takes the body and a reporting function; reached proves that the report got
    // the original text before it threw itself.
    kurz::runGuarded([] { throw std::runtime_error("kaputt"); },
                     [&](const QString& text) {
                         reached = text == QStringLiteral("kaputt");
                         throw std::runtime_error("auch kaputt");
                     });
    // Getting here at all shows that the report's own throw was caught inside runGuarded.
    QVERIFY(reached);
}

void TestErrorReport::guardShowsNothingForSilentStop() {
    RecordingDialogs dialogs;
    int runs = 0;
    kurz::runGuarded(dialogs, QStringLiteral("kurz"), [&] {
        ++runs;
        throw kurz::SilentAbort{};
    });
    // A second run after a silent stop shows that the guard still runs bodies normally and still
    // reports nothing.
    kurz::runGuarded(dialogs, QStringLiteral("kurz"), [&] { ++runs; });
    QCOMPARE(runs, 2);
    QVERIFY(dialogs.shown.isEmpty());
}

// The guard reports through the recording dialogs, so a main without widgets is enough.
QTEST_GUILESS_MAIN(TestErrorReport)
#include "tst_errorreport.moc"
