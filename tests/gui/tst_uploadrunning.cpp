// The window while "Hochladen" runs, over the fake web space whose transfers wait on the worker
// thread: the event loop goes on (timers, meter, status line), the other buttons refuse input,
// the trust question and the cancel question come on the window's thread, and a cancel leaves
// the table old and whole and the clipboard untouched.
#include "PublishProbe.h"
#include "WindowFixture.h"
#include "WindowTexts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <atomic>

using kurz::MessageButton;
using kurz::MessageType;
using namespace kurz::test;

namespace {

// The table the fake web space starts with. Tests compare `f.web.table()` with it byte for byte to
// show that a cancelled or declined publish left the table as it was.
const QByteArray Table("<?php\r\n$conf['x1'] = \"/a\";\r\n?>\r\n");
// The prefix of the short link. After a successful publish the clipboard must hold `Base` followed
// by the code.
const QString Base = QStringLiteral("https://k.example.de/");
const QString Link = QStringLiteral("https://www.example.de/neu");
// This is the recorded form of the cancel question. Each cancel test expects `dialogs.asked` to
// hold exactly this one entry, so the question is asked once per cancel and never twice.
const QString CancelQuestion =
    QStringLiteral("Hochladen abbrechen: Hochladen abbrechen? [&Ja|&Nein]");

// The window after an accepted "Verkürzen", over the fake web space, with a probe that looks at
// the window every 20 ms while "Hochladen" runs. The window's own timer ticks every 20 ms too, so
// the meter moves during the publish.
class PublishFixture : public ShortenedWindowFixture {
  public:
    PublishFixture() : ShortenedWindowFixture(Table, Link, Base) {
        // Only the child named Timer changes; the probe's own 20 ms looks are set up separately.
        // With both at 20 ms the meter changes between the probe's looks, and `windowStaysAlive`
        // relies on that to compare the first and the last meter value seen.
        child<QTimer>("Timer")->setInterval(20);
    }

    // This is declared after the base is built, so the window it looks at already exists when the
    // probe is constructed.
    PublishProbe probe{*this};
};

// These are the status texts of the three steps. `sawInOrder` matches the probe's looks against
// them, and `onTick` handlers compare `f.status()` with them to pick the moment to act.
const QString ConnectText = QStringLiteral("Verbinde mit ftp.example.de …");
const QString DownloadText = QStringLiteral("Lade Link-Tabelle …");
const QString UploadText = QStringLiteral("Lade hoch …");

} // namespace

class TestUploadRunning : public QObject {
    Q_OBJECT

  private slots:
    void windowStaysAlive();
    void percentageForBigTables_data();
    void percentageForBigTables();
    void cancel_data();
    void cancel();
    void declinedCancelGoesOn();
    void closeDuringHungTransfer();
    void trustQuestion_data();
    void trustQuestion();
    void redirectCheckCancelled();
    void focusReturnsToTheStarter_data();
    void focusReturnsToTheStarter();
};

void TestUploadRunning::windowStaysAlive() {
    PublishFixture f;
    // `frozen` is atomic because the `before` hook runs with the transfer on the worker thread,
    // while the checks read it on the window's thread.
    std::atomic<bool> frozen = false;
    // Each transfer lasts until the window's thread has gone round its loop five times.
    f.web.before = [&](const QString&) {
        if (!f.probe.windowTicks(5)) {
            frozen = true;
        }
    };
    // The checks below run once `click` has returned and expect the finished state: no dialog, the
    // uploaded status and the link in the clipboard.
    f.click("btupload");
    QVERIFY(!frozen);
    QVERIFY(f.dialogs.shown.isEmpty());
    QCOMPARE(f.status(), UploadedStatus);
    QCOMPARE(f.clipboard.text, Base + f.code);
    QVERIFY(f.probe.sawInOrder({ConnectText, DownloadText, UploadText}));
    // Every look the probe took during the run must find the other controls disabled. The status
    // is printed with a failure to show at which step it happened.
    for (const Seen& one : f.probe.seen) {
        QVERIFY2(!one.othersEnabled, qPrintable(one.status));
    }
    // A larger meter value at the first look than at the last shows that the meter moved during
    // the publish.
    QVERIFY(f.probe.seen.first().meter > f.probe.seen.last().meter);
    // After the run the three buttons and the second card must be usable again.
    for (const char* name : {"btKuerzen", "btupload", "btKonfig"}) {
        QVERIFY(f.button(name)->isEnabled());
    }
    QVERIFY(f.child<QWidget>("Card2")->isEnabled());
    // The longest gap is only logged, not checked, because it depends on the machine.
    qInfo("longest gap between two ticks of a 20 ms timer during the publish: %lld ms",
          f.probe.maxGapMs);
}

void TestUploadRunning::percentageForBigTables_data() {
    QTest::addColumn<int>("entries");
    QTest::addColumn<bool>("percentage");
    // Each generated line has 49 bytes plus the digits of its number. 100 entries give about 5,090
    // bytes, under 64 KiB. 5000 entries give about 264,000 bytes (245,000 plus 18,890 digits),
    // well over 65,536.
    QTest::newRow("64 KiB or less") << 100 << false;
    QTest::newRow("over 64 KiB") << 5000 << true;
}

void TestUploadRunning::percentageForBigTables() {
    QFETCH(int, entries);
    QFETCH(bool, percentage);
    PublishFixture f;
    QByteArray table = "<?php\r\n";
    for (int i = 0; i < entries; ++i) {
        table +=
            "$conf['c" + QByteArray::number(i) + "'] = \"https://example.org/a/long/path\";\r\n";
    }
    f.web.setTable(table + "?>\r\n");
    std::atomic<bool> frozen = false;
    // `frozen || …` keeps the first failure. Both the start of a transfer and each progress report
    // wait three ticks, so the probe can catch the percentage text while it is shown.
    f.web.before = [&](const QString&) { frozen = frozen || !f.probe.windowTicks(3); };
    f.web.progressed = [&] { frozen = frozen || !f.probe.windowTicks(3); };
    f.click("btupload");
    QVERIFY(!frozen);
    QCOMPARE(f.status(), UploadedStatus);
    // The transfers report halfway: 49 or 50 per cent, as the size rounds.
    const auto sawPercentage = [&](const QString& step) {
        // The step text is escaped so that its characters are matched literally, followed by a
        // space and 49 or 50 and " %".
        const QRegularExpression shown(QRegularExpression::escape(step) +
                                       QStringLiteral(" (49|50) %"));
        return std::any_of(f.probe.seen.begin(), f.probe.seen.end(),
                           [&](const Seen& one) { return shown.match(one.status).hasMatch(); });
    };
    // A percentage is expected on the download and on the upload only in the big-table row.
    QCOMPARE(sawPercentage(DownloadText), percentage);
    QCOMPARE(sawPercentage(UploadText), percentage);
    QVERIFY(f.probe.sawInOrder({DownloadText, UploadText}));
}

void TestUploadRunning::cancel_data() {
    QTest::addColumn<QString>("hangAt");
    QTest::addColumn<QString>("stepText");
    QTest::addColumn<QString>("how");
    // This gives six rows: each of the three steps where the transfer hangs, reached by Escape and
    // by the "Fertig!" button. The upload row hangs at "replace".
    for (const char* how : {"Esc", "Fertig!"}) {
        QTest::addRow("connect, %s", how) << "connect" << ConnectText << how;
        QTest::addRow("download, %s", how) << "download" << DownloadText << how;
        QTest::addRow("upload, %s", how) << "replace" << UploadText << how;
    }
}

void TestUploadRunning::cancel() {
    QFETCH(QString, hangAt);
    QFETCH(QString, stepText);
    QFETCH(QString, how);
    PublishFixture f;
    // With the transfer named `hangAt` not finishing by itself, the run is still on `stepText`
    // when the probe acts.
    f.web.hangAt = hangAt;
    f.dialogs.questionAnswer = true;
    bool asked = false;
    QString linkWhileAsking;
    // The handler acts once, at the first look whose status is the step text. `asked` keeps later
    // ticks from pressing again while the question or the cancel is under way.
    f.probe.onTick = [&] {
        if (asked || f.status() != stepText) {
            return;
        }
        asked = true;
        if (how == "Esc") {
            QTest::keyClick(f.window.get(), Qt::Key_Escape);
        } else {
            f.click("btExit");
        }
    };
    f.click("btupload");
    QVERIFY(asked);
    QCOMPARE(f.dialogs.asked, QStringList{CancelQuestion});
    QVERIFY(f.dialogs.shown.isEmpty());
    QCOMPARE(f.status(), QStringLiteral("Hochladen abgebrochen."));
    // A cancel at any of the three steps leaves the table as it was, makes no replace, ends the
    // connection and never writes the clipboard. The code field stays closed while "Hochladen" is
    // enabled again.
    QCOMPARE(f.web.table(), Table);
    QCOMPARE(f.web.replaces, 0);
    QVERIFY(!f.web.connected);
    QCOMPARE(f.clipboard.writes, 0);
    QVERIFY(!f.edit("edkurz")->isEnabled());
    QVERIFY(f.button("btupload")->isEnabled());
}

void TestUploadRunning::declinedCancelGoesOn() {
    PublishFixture f;
    std::atomic<bool> frozen = false;
    // A declined cancel must not stall the window either: each transfer still waits three ticks,
    // and any timeout marks it frozen.
    f.web.before = [&](const QString&) { frozen = frozen || !f.probe.windowTicks(3); };
    f.dialogs.questionAnswer = false;
    bool asked = false;
    f.probe.onTick = [&] {
        if (!asked && f.status() == DownloadText) {
            asked = true;
            QTest::keyClick(f.window.get(), Qt::Key_Escape); // answered "Nein"
        }
    };
    f.click("btupload");
    QVERIFY(!frozen);
    QVERIFY(asked);
    QCOMPARE(f.dialogs.asked, QStringList{CancelQuestion});
    QVERIFY(f.dialogs.shown.isEmpty());
    // After "Nein" the publish goes on to the end: uploaded status, the link in the clipboard and
    // exactly one replace.
    QCOMPARE(f.status(), UploadedStatus);
    QCOMPARE(f.clipboard.text, Base + f.code);
    QCOMPARE(f.web.replaces, 1);
}

void TestUploadRunning::closeDuringHungTransfer() {
    PublishFixture f;
    // The window is shown so that `close()` acts on a real top-level window. A true result means
    // the close was accepted.
    f.window->show();
    f.web.hangAt = QStringLiteral("replace");
    f.dialogs.questionAnswer = true;
    QElapsedTimer sinceClose;
    bool closed = false;
    f.probe.onTick = [&] {
        // `sinceClose` is started only once, at the first look during the upload. Its validity
        // also guards against closing a second time.
        if (!sinceClose.isValid() && f.status() == UploadText) {
            sinceClose.start();
            closed = f.window->close();
        }
    };
    f.click("btupload");
    // The window is destroyed before the time is read, so `ms` covers both the close and the
    // destruction of the window while the upload hangs.
    f.window.reset();
    const qint64 ms = sinceClose.elapsed();
    QVERIFY(closed);
    QVERIFY2(ms < 10000, qPrintable(QString::number(ms)));
    qInfo("closed during a hung upload: the window was gone %lld ms after the close", ms);
    QCOMPARE(f.web.table(), Table);
    QVERIFY(!f.web.connected);
    QCOMPARE(f.clipboard.writes, 0);
}

void TestUploadRunning::trustQuestion_data() {
    QTest::addColumn<bool>("trusted");
    QTest::newRow("Vertrauen") << true;
    QTest::newRow("Abbrechen") << false;
}

// The fake web space puts a trust question for an unknown SFTP key. The test checks that it is
// asked once on the application's main thread, shows the fingerprint and offers "Vertrauen" and
// "Abbrechen".
void TestUploadRunning::trustQuestion() {
    QFETCH(bool, trusted);
    PublishFixture f;
    kurz::TrustQuestion question;
    question.kind = kurz::ConnectionKind::Sftp;
    question.trustKey = QStringLiteral("sftp://ftp.example.de:22");
    question.reason = QStringLiteral("unbekannter Schlüssel");
    question.keyType = QStringLiteral("ssh-ed25519");
    question.fingerprint = QStringLiteral("SHA256:abc");
    f.web.trustQuestion = question;
    bool onWindowThread = false;
    // `whenAsked` runs inside the dialog call, so comparing with `qApp`'s thread there tells on
    // which thread the question came.
    f.dialogs.whenAsked = [&] { onWindowThread = QThread::currentThread() == qApp->thread(); };
    f.dialogs.questionAnswer = trusted;
    f.click("btupload");
    QVERIFY(onWindowThread);
    QCOMPARE(f.dialogs.asked.size(), 1);
    QVERIFY(f.dialogs.asked.first().contains(QStringLiteral("SHA256:abc")));
    QVERIFY(f.dialogs.asked.first().endsWith(QStringLiteral("[&Vertrauen|Abbrechen]")));
    if (trusted) {
        QVERIFY(f.dialogs.shown.isEmpty());
        QCOMPARE(f.status(), UploadedStatus);
    } else {
        // Declining the trust question ends the publish with one report, an unchanged table and no
        // clipboard write.
        QCOMPARE(f.dialogs.single(),
                 RecordingDialogs::report(QStringLiteral("kurz"),
                                          QStringLiteral("Dem Server wird nicht vertraut.")));
        QCOMPARE(f.web.table(), Table);
        QCOMPARE(f.clipboard.writes, 0);
    }
}

// The table is up when the resolver is asked: a cancel then stops only the question, and the
// publish ends as a success.
void TestUploadRunning::redirectCheckCancelled() {
    PublishFixture f;
    // The hang is at "resolve", the step after the upload, so the replace has already happened
    // when the cancel comes.
    f.web.hangAt = QStringLiteral("resolve");
    f.dialogs.questionAnswer = true;
    bool asked = false;
    QString linkWhileAsking;
    f.probe.onTick = [&] {
        if (!asked && f.status() == QStringLiteral("Prüfe die Weiterleitung …")) {
            asked = true;
            // The table is up: the short link is in the clipboard while the resolver is asked.
            linkWhileAsking = f.clipboard.text;
            QTest::keyClick(f.window.get(), Qt::Key_Escape);
        }
    };
    f.click("btupload");
    QVERIFY(asked);
    QCOMPARE(f.dialogs.asked, QStringList{CancelQuestion});
    QVERIFY(f.dialogs.shown.isEmpty());
    // The resolver was asked exactly once, with the full short link, before the cancel stopped
    // waiting for it.
    QCOMPARE(f.web.resolved, QStringList{Base + f.code});
    QCOMPARE(f.web.replaces, 1);
    QCOMPARE(f.status(), UploadedStatus);
    QCOMPARE(f.clipboard.text, Base + f.code);
    QCOMPARE(linkWhileAsking, Base + f.code);
    // The clipboard is written once, before the check, and the cancel does not undo or repeat that
    // write.
    QCOMPARE(f.clipboard.writes, 1);
}

void TestUploadRunning::focusReturnsToTheStarter_data() {
    QTest::addColumn<QString>("starter");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("expected"); // where the focus is after the run
    // In every publish outcome the focus returns to "Hochladen". Only in the row where the user
    // clicked into the link field meanwhile does it stay on `edmachkurz`.
    QTest::newRow("Hochladen, uploaded") << "btupload"
                                         << "success"
                                         << "btupload";
    QTest::newRow("Hochladen, failed") << "btupload"
                                       << "failure"
                                       << "btupload";
    QTest::newRow("Hochladen, cancelled") << "btupload"
                                          << "cancel"
                                          << "btupload";
    QTest::newRow("Hochladen, focus moved meanwhile") << "btupload"
                                                      << "moved"
                                                      << "edmachkurz";
    QTest::newRow("Prüfen") << "btPruefen"
                            << "check"
                            << "btPruefen";
    QTest::newRow("Prüfen, cancelled") << "btPruefen"
                                       << "cancel"
                                       << "btPruefen";
}

// Space on a button starts the run; the controls it disables give Qt's focus to another one
// ("Fertig!" for a publish). Once the run is over, Space goes to the starter again, unless the
// user put the focus elsewhere meanwhile.
void TestUploadRunning::focusReturnsToTheStarter() {
    QFETCH(QString, starter);
    QFETCH(QString, outcome);
    QFETCH(QString, expected);
    PublishFixture f;
    // The window is shown and made active so that `setFocus` and `QApplication::focusWidget`
    // reflect real keyboard focus.
    f.window->show();
    QApplication::setActiveWindow(f.window.get());
    QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
    // "Prüfen" lives on the configuration card, which "btKonfig" brings up first.
    if (starter == "btPruefen") {
        f.click("btKonfig");
    }
    QPushButton* button = f.button(starter.toLatin1().constData());
    button->setFocus();
    QCOMPARE(QApplication::focusWidget(), button);
    if (outcome == "failure") {
        f.web.replaceFailure = QStringLiteral("553 Could not create file.");
    }
    if (outcome == "cancel") {
        // A publish is cancelled while hanging at "replace" and a settings check at "download", so
        // each is still running when Escape comes.
        f.web.hangAt =
            starter == "btupload" ? QStringLiteral("replace") : QStringLiteral("download");
        f.dialogs.questionAnswer = true;
    }
    QWidget* focusDuringRun = nullptr;
    bool acted = false;
    f.probe.onTick = [&] {
        // The handler acts only at the first look while a publish or a settings check is running.
        // It records where the focus went at that moment.
        if (acted || !(f.window->isPublishing() || f.window->isCheckingSettings())) {
            return;
        }
        acted = true;
        focusDuringRun = QApplication::focusWidget();
        if (outcome == "cancel") {
            QTest::keyClick(f.window.get(), Qt::Key_Escape);
        } else if (outcome == "moved") {
            f.edit("edmachkurz")->setFocus();
        }
    };
    // In a cancel row the hang keeps the run alive. Otherwise each transfer waits two ticks so the
    // probe gets at least one look during the run.
    if (outcome != "cancel") {
        // Each transfer waits for the window to go round its loop, so the probe sees the run.
        f.web.before = [&](const QString&) { f.probe.windowTicks(2); };
    }
    // The run is started with Space on the focused button, as a keyboard user would.
    QTest::keyClick(button, Qt::Key_Space);
    QVERIFY(acted);
    // During the run the focus must have left the starter, which is disabled. This makes the final
    // check test a real return of the focus.
    QVERIFY(focusDuringRun != button);
    QWidget* after = QApplication::focusWidget();
    QVERIFY2(after, "no focus");
    QCOMPARE(after->objectName(), expected);
}

QTEST_MAIN(TestUploadRunning)
#include "tst_uploadrunning.moc"
