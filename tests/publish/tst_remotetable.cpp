#include "FakeRemote.h"
#include "RemoteTable.h"
#include "TableChangeTexts.h"
#include "TableEntry.h"
#include "TextLineList.h"

#include <QTest>

using kurz::PublishStep;
using kurz::test::FakeRemote;

Q_DECLARE_METATYPE(kurz::PublishStep)

namespace {

const QString Table = QStringLiteral("config.php");
const QString Lock = QStringLiteral("config.php.lock");
const QByteArray StartTable = "<?php\r\n$conf['a'] = \"/a\";\r\n?>\r\n";
const QString NewLine = QStringLiteral("$conf['neu'] = \"https://example.org/neu\";");

QString text(const char16_t* message) {
    return QString::fromUtf16(message);
}

// One run of ChangeRemoteTable that inserts NewLine, with what it reported.
struct Run {
    QList<PublishStep> steps;
    QStringList notes;
    int changes = 0;
    kurz::TableChangeOptions options;
    // tableUp: how often it came, the Remote's log and the steps at that moment, and what the
    // test does then.
    int tablesUp = 0;
    QStringList logAtTableUp;
    QList<PublishStep> stepsAtTableUp;
    std::function<void()> atTableUp;

    Run() {
        options.lockWait = std::chrono::milliseconds(200);
        options.lockRetry = std::chrono::milliseconds(10);
    }

    void operator()(FakeRemote& remote) {
        kurz::TableChangeEvents events;
        events.step = [this](PublishStep step) { steps.append(step); };
        events.note = [this](const QString& note) { notes.append(note); };
        events.tableUp = [this, &remote] {
            ++tablesUp;
            logAtTableUp = remote.log;
            stepsAtTableUp = steps;
            if (atTableUp) {
                atTableUp();
            }
        };
        kurz::ChangeRemoteTable(
            remote,
            [this](const QByteArray&, kurz::TextLineList& table) {
                ++changes;
                kurz::InsertEntry(table, NewLine);
            },
            events, options);
    }
};

FakeRemote remoteWithTable() {
    FakeRemote remote;
    remote.putFile(Table, StartTable);
    return remote;
}

QByteArray withNewLine(const QByteArray& table) {
    kurz::TextLineList lines;
    lines.loadFromBytes(table);
    kurz::InsertEntry(lines, NewLine);
    return lines.saveToBytes();
}

} // namespace

class TestRemoteTable : public QObject {
    Q_OBJECT

  private slots:
    void publishes();
    void tableUpBeforeUnlock_data();
    void tableUpBeforeUnlock();
    void failingStep_data();
    void failingStep();
    void changeRefuses();
    void cancel_data();
    void cancel();
    void lockStaysTaken();
    void lockReleasedWhileWaiting();
    void oldLock_data();
    void oldLock();
    void rivalAtStaleLock_data();
    void rivalAtStaleLock();
    void lockMovedAsideAtRelease();
    void noFolderPermission();
    void lockGoneBeforeLook();
    void tableChangedUnderUs_data();
    void tableChangedUnderUs();
    void tableChangesEveryTime();
    void lockReleasedOverNewConnection();
    void cancelWhileWaiting();
    void withoutLock();
    void keep_data();
    void keep();
    void keepRefuses();
};

// The whole order: lock before the download, the check right before the replace, the unlock
// after it, and the connection closed last.
void TestRemoteTable::publishes() {
    FakeRemote remote = remoteWithTable();
    Run run;
    run(remote);

    QCOMPARE(remote.bytes(Table), withNewLine(StartTable));
    QCOMPARE(remote.log,
             QStringList({"connect", "makeFolder config.php.lock", "stamp config.php",
                          "download config.php", "stamp config.php", "replace config.php",
                          "removeFolder config.php.lock", "disconnect"}));
    QCOMPARE(run.steps,
             QList<PublishStep>({PublishStep::Connect, PublishStep::Lock, PublishStep::Download,
                                 PublishStep::Change, PublishStep::Upload, PublishStep::Done}));
    QVERIFY(run.notes.isEmpty());
    QVERIFY(remote.folders().isEmpty());
    QVERIFY(!remote.connected);
}

void TestRemoteTable::tableUpBeforeUnlock_data() {
    QTest::addColumn<bool>("cancelAtTableUp");
    QTest::newRow("publish goes on") << false;
    // The window says "Fertig" at tableUp; a cancel from then on (the window closed) still
    // releases the lock and is no failure: the table is up.
    QTest::newRow("cancel at tableUp") << true;
}

// The new table is reported once, right after the replace, while the lock is still held and the
// connection open; the unlock and disconnect follow, and Done after them.
void TestRemoteTable::tableUpBeforeUnlock() {
    QFETCH(bool, cancelAtTableUp);
    FakeRemote remote = remoteWithTable();
    Run run;
    if (cancelAtTableUp) {
        run.atTableUp = [&remote] { remote.cancelled->store(true); };
    }
    run(remote);

    QCOMPARE(run.tablesUp, 1);
    QCOMPARE(run.logAtTableUp.last(), QStringLiteral("replace config.php"));
    QCOMPARE(remote.log.mid(run.logAtTableUp.size()),
             QStringList({"removeFolder config.php.lock", "disconnect"}));
    QVERIFY(remote.has(Lock) == false);
    QCOMPARE(run.stepsAtTableUp.last(), PublishStep::Upload);
    QCOMPARE(run.steps.last(), PublishStep::Done);
    QCOMPARE(remote.bytes(Table), withNewLine(StartTable));
}

void TestRemoteTable::failingStep_data() {
    QTest::addColumn<QString>("failOn");
    QTest::addColumn<int>("skip");
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<PublishStep>("step");
    QTest::addColumn<QString>("message");

    const QString refused = FakeRemote().failMessage;
    QTest::newRow("log-in refused")
        << "connect" << 0 << StartTable << PublishStep::Connect << refused;
    QTest::newRow("lock folder fails")
        << "makeFolder" << 0 << StartTable << PublishStep::Lock << refused;
    QTest::newRow("look before the download")
        << "stamp config.php" << 0 << StartTable << PublishStep::Download << refused;
    QTest::newRow("download") << "download" << 0 << StartTable << PublishStep::Download << refused;
    QTest::newRow("UTF-8 mark, then bad bytes")
        << "" << 0 << QByteArray("\xEF\xBB\xBF<?php\xFF\r\n?>\r\n") << PublishStep::Download
        << "Keine Zuordnung für Unicode-Zeichen in der Multibyte-Zielcodeseite vorhanden";
    QTest::newRow("look before the replace")
        << "stamp config.php" << 1 << StartTable << PublishStep::Upload << refused;
    QTest::newRow("replace") << "replace" << 0 << StartTable << PublishStep::Upload << refused;
}

// Every step's failure names its step with the Remote's message; the table stays, the lock goes,
// the connection is closed.
void TestRemoteTable::failingStep() {
    QFETCH(QString, failOn);
    QFETCH(int, skip);
    QFETCH(QByteArray, table);
    QFETCH(PublishStep, step);
    QFETCH(QString, message);

    FakeRemote remote;
    remote.putFile(Table, table);
    remote.failOn = failOn;
    remote.failSkip = skip;
    Run run;
    try {
        run(remote);
        QFAIL("the change went through");
    } catch (const kurz::RemoteTableError& error) {
        QCOMPARE(error.step(), step);
        QCOMPARE(error.message(), message);
    }
    QCOMPARE(remote.bytes(Table), table);
    QVERIFY(remote.folders().isEmpty());
    QVERIFY(!remote.connected);
    QVERIFY(!run.steps.contains(PublishStep::Done));
    QCOMPARE(run.tablesUp, 0);
}

void TestRemoteTable::changeRefuses() {
    FakeRemote remote = remoteWithTable();
    kurz::TableChangeEvents events;
    QVERIFY_THROWS_EXCEPTION(kurz::InvalidEntryError,
                             kurz::ChangeRemoteTable(
                                 remote,
                                 [](const QByteArray&, kurz::TextLineList&) {
                                     throw kurz::InvalidEntryError(QStringLiteral("abgelehnt"));
                                 },
                                 events));
    QVERIFY(!remote.log.contains("replace config.php"));
    QCOMPARE(remote.bytes(Table), StartTable);
    QVERIFY(remote.folders().isEmpty());
    QVERIFY(!remote.connected);
}

void TestRemoteTable::cancel_data() {
    QTest::addColumn<QString>("cancelOn");
    QTest::newRow("connect") << "connect";
    QTest::newRow("taking the lock") << "makeFolder";
    QTest::newRow("download") << "download";
    QTest::newRow("look before the replace") << "stamp config.php";
    QTest::newRow("replace") << "replace";
}

void TestRemoteTable::cancel() {
    QFETCH(QString, cancelOn);
    FakeRemote remote = remoteWithTable();
    remote.cancelOn = cancelOn;
    Run run;
    QVERIFY_THROWS_EXCEPTION(kurz::PublishCancelled, run(remote));
    QCOMPARE(remote.bytes(Table), StartTable);
    QVERIFY(remote.folders().isEmpty());
    QVERIFY(!remote.connected);
    QCOMPARE(run.tablesUp, 0);
}

// Another publisher holds the lock beyond the wait: one note, then the error of step Lock;
// nothing downloaded, its lock untouched.
void TestRemoteTable::lockStaysTaken() {
    FakeRemote remote = remoteWithTable();
    remote.putFolder(Lock, remote.serverNow.addSecs(-30));
    Run run;
    try {
        run(remote);
        QFAIL("published past a taken lock");
    } catch (const kurz::RemoteTableError& error) {
        QCOMPARE(error.step(), PublishStep::Lock);
        QCOMPARE(error.message(), text(kurz::tabletext::LockStillTaken).arg(1).arg(Lock));
    }
    QCOMPARE(run.notes, QStringList{text(kurz::tabletext::LockWaiting)});
    QVERIFY(!remote.log.contains("download config.php"));
    QCOMPARE(remote.folders(), QStringList{Lock});
    QCOMPARE(remote.bytes(Table), StartTable);
    QVERIFY(!remote.connected);
}

void TestRemoteTable::lockReleasedWhileWaiting() {
    FakeRemote remote = remoteWithTable();
    remote.putFolder(Lock, remote.serverNow);
    int tries = 0;
    remote.beforeEach = [&](const QString& operation) {
        if (operation == "makeFolder config.php.lock" && ++tries == 4) {
            remote.entries.erase(Lock);
        }
    };
    Run run;
    run.options.lockWait = std::chrono::seconds(60);
    run(remote);
    QCOMPARE(run.notes, QStringList{text(kurz::tabletext::LockWaiting)});
    QCOMPARE(remote.bytes(Table), withNewLine(StartTable));
    QVERIFY(remote.folders().isEmpty());
}

void TestRemoteTable::oldLock_data() {
    QTest::addColumn<int>("ageSeconds");
    QTest::addColumn<bool>("tellsTimes");
    QTest::addColumn<bool>("tellsOfFolders");
    QTest::addColumn<bool>("broken");

    QTest::newRow("left by a crash three minutes ago") << 180 << true << true << true;
    QTest::newRow("a minute old: still waited for") << 60 << true << true << false;
    QTest::newRow("server tells no times: never taken as stale") << 180 << false << true << false;
    QTest::newRow("server tells nothing of folders: waited for") << 180 << true << false << false;
}

// A lock older than the stale age by the server's clock is moved aside, removed, and the
// change goes on; a younger one, or one whose age cannot be told, is waited for.
void TestRemoteTable::oldLock() {
    QFETCH(int, ageSeconds);
    QFETCH(bool, tellsTimes);
    QFETCH(bool, tellsOfFolders);
    QFETCH(bool, broken);

    FakeRemote remote = remoteWithTable();
    remote.tellsTimes = tellsTimes;
    remote.tellsOfFolders = tellsOfFolders;
    // The client's clock is far off; only the server's counts.
    remote.serverNow = QDateTime(QDate(2031, 1, 1), QTime(0, 0), Qt::UTC);
    remote.putFolder(Lock, remote.serverNow.addSecs(-ageSeconds));
    Run run;
    if (broken) {
        run(remote);
        QCOMPARE(run.notes, QStringList{text(kurz::tabletext::StaleLockRemoved)});
        QCOMPARE(remote.bytes(Table), withNewLine(StartTable));
        QVERIFY(remote.folders().isEmpty());
    } else {
        // Waiting helps only where the lock's age is known; otherwise the message says which
        // folder to delete.
        const char16_t* expected = tellsTimes && tellsOfFolders ? kurz::tabletext::LockStillTaken
                                                                : kurz::tabletext::LockAgeUnknown;
        try {
            run(remote);
            QFAIL("published past a taken lock");
        } catch (const kurz::RemoteTableError& error) {
            QCOMPARE(error.message(), text(expected).arg(1).arg(Lock));
        }
        QCOMPARE(run.notes, QStringList{text(kurz::tabletext::LockWaiting)});
        QCOMPARE(remote.folders(), QStringList{Lock});
    }
}

void TestRemoteTable::rivalAtStaleLock_data() {
    QTest::addColumn<bool>("rivalRelocks");
    QTest::newRow("rival broke it first") << false;
    QTest::newRow("rival broke it and took a fresh lock") << true;
}

// Between this publisher's look at the stale lock and its rename, another publisher breaks it.
// Only one of them breaks it; a fresh lock of the rival is given back, not removed.
void TestRemoteTable::rivalAtStaleLock() {
    QFETCH(bool, rivalRelocks);

    FakeRemote remote = remoteWithTable();
    remote.putFolder(Lock, remote.serverNow.addSecs(-600));
    bool rivalDone = false;
    remote.beforeEach = [&](const QString& operation) {
        if (operation.startsWith("rename config.php.lock ") && !rivalDone) {
            rivalDone = true;
            remote.entries.erase(Lock);
            if (rivalRelocks) {
                remote.putFolder(Lock, remote.serverNow);
            }
        }
    };
    Run run;
    if (rivalRelocks) {
        QVERIFY_THROWS_EXCEPTION(kurz::RemoteTableError, run(remote));
        QCOMPARE(run.notes, QStringList{text(kurz::tabletext::LockWaiting)});
        QCOMPARE(remote.folders(), QStringList{Lock});
        QCOMPARE(remote.entries[Lock].modified, remote.serverNow);
    } else {
        run(remote);
        QVERIFY(run.notes.isEmpty());
        QCOMPARE(remote.bytes(Table), withNewLine(StartTable));
        QVERIFY(remote.folders().isEmpty());
    }
}

// A rival looking at a stale lock moves this publisher's fresh lock aside just as it is released,
// and gives it back a moment later: the release tries again, so no lock without an owner stays
// behind to hold every publisher off until it is stale.
void TestRemoteTable::lockMovedAsideAtRelease() {
    FakeRemote remote = remoteWithTable();
    const QString aside = Lock + QStringLiteral("-stale-rival");
    const auto move = [&remote](const QString& from, const QString& to) {
        if (remote.entries.count(from)) {
            remote.entries[to] = remote.entries[from];
            remote.entries.erase(from);
        }
    };
    int releases = 0;
    remote.beforeEach = [&](const QString& operation) {
        if (operation == "removeFolder config.php.lock") {
            ++releases == 1 ? move(Lock, aside) : move(aside, Lock);
        }
    };
    Run run;
    run(remote);
    move(aside, Lock); // the rival's give-back, had nobody tried again
    QCOMPARE(remote.bytes(Table), withNewLine(StartTable));
    QVERIFY(remote.folders().isEmpty());
}

// An account without the right to make folders publishes as before, with one note.
void TestRemoteTable::noFolderPermission() {
    FakeRemote remote = remoteWithTable();
    remote.canMakeFolders = false;
    Run run;
    run(remote);
    QCOMPARE(run.notes, QStringList{text(kurz::tabletext::NoLock)});
    QCOMPARE(remote.bytes(Table), withNewLine(StartTable));
    QVERIFY(!remote.log.contains("removeFolder config.php.lock"));
}

// The lock is released between the refused makeFolder and the look at it: that is no missing
// permission; the lock is taken on the next try.
void TestRemoteTable::lockGoneBeforeLook() {
    FakeRemote remote = remoteWithTable();
    remote.putFolder(Lock, remote.serverNow);
    bool released = false;
    remote.beforeEach = [&](const QString& operation) {
        if (operation == "stamp config.php.lock" && !released) {
            released = true;
            remote.entries.erase(Lock);
        }
    };
    Run run;
    run(remote);
    QVERIFY(run.notes.isEmpty());
    QCOMPARE(remote.log.count("makeFolder config.php.lock"), 2);
    QCOMPARE(remote.bytes(Table), withNewLine(StartTable));
    QVERIFY(remote.folders().isEmpty());
}

void TestRemoteTable::tableChangedUnderUs_data() {
    QTest::addColumn<bool>("tellsTimes");
    QTest::addColumn<bool>("tellsSizes");
    QTest::addColumn<QByteArray>("foreign");

    const QByteArray longer = "<?php\r\n$conf['a'] = \"/a\";\r\n$conf['b'] = \"/b\";\r\n?>\r\n";
    const QByteArray sameSize = "<?php\r\n$conf['b'] = \"/b\";\r\n?>\r\n";
    QTest::newRow("size and time") << true << true << longer;
    QTest::newRow("size only") << false << true << longer;
    QTest::newRow("time only, same size") << true << false << sameSize;
}

// Someone changes the table between our download and our replace: we start over from the
// download and keep both changes.
void TestRemoteTable::tableChangedUnderUs() {
    QFETCH(bool, tellsTimes);
    QFETCH(bool, tellsSizes);
    QFETCH(QByteArray, foreign);

    FakeRemote remote = remoteWithTable();
    remote.tellsTimes = tellsTimes;
    remote.tellsSizes = tellsSizes;
    bool changed = false;
    remote.beforeEach = [&](const QString& operation) {
        if (operation == "download config.php" && !changed) {
            changed = true;
            remote.serverNow = remote.serverNow.addSecs(1);
            remote.putFile(Table, foreign);
        }
    };
    Run run;
    run(remote);
    QCOMPARE(run.changes, 2);
    QCOMPARE(run.notes, QStringList{text(kurz::tabletext::TableChanged)});
    QCOMPARE(remote.bytes(Table), withNewLine(foreign));
    QCOMPARE(remote.log.count("replace config.php"), 1);
    QCOMPARE(run.tablesUp, 1);
}

void TestRemoteTable::tableChangesEveryTime() {
    FakeRemote remote = remoteWithTable();
    QByteArray foreign = StartTable;
    remote.beforeEach = [&](const QString& operation) {
        if (operation == "download config.php") {
            remote.serverNow = remote.serverNow.addSecs(1);
            foreign = withNewLine(foreign);
            remote.putFile(Table, foreign);
        }
    };
    Run run;
    try {
        run(remote);
        QFAIL("overwrote a table that kept changing");
    } catch (const kurz::RemoteTableError& error) {
        QCOMPARE(error.step(), PublishStep::Upload);
        QCOMPARE(error.message(), text(kurz::tabletext::TableChangedTooOften).arg(3));
    }
    QCOMPARE(run.changes, 3);
    QVERIFY(!remote.log.contains("replace config.php"));
    QCOMPARE(remote.bytes(Table), foreign);
    QVERIFY(remote.folders().isEmpty());
}

// The connection breaks in the replace: the lock is removed over a new connection.
void TestRemoteTable::lockReleasedOverNewConnection() {
    FakeRemote remote = remoteWithTable();
    remote.failOn = "replace";
    remote.beforeEach = [&](const QString& operation) {
        if (operation == "replace config.php") {
            remote.connected = false;
        }
    };
    Run run;
    QVERIFY_THROWS_EXCEPTION(kurz::RemoteTableError, run(remote));
    QVERIFY(remote.folders().isEmpty());
    QCOMPARE(remote.log.mid(remote.log.indexOf("replace config.php")),
             QStringList({"replace config.php", "removeFolder config.php.lock", "disconnect",
                          "connect", "removeFolder config.php.lock", "disconnect"}));
}

// The wait for a taken lock ends when the user cancels, not when the wait is over.
void TestRemoteTable::cancelWhileWaiting() {
    FakeRemote remote = remoteWithTable();
    remote.putFolder(Lock, remote.serverNow);
    auto userCancelled = std::make_shared<std::atomic<bool>>(false);
    remote.beforeEach = [&](const QString& operation) {
        if (operation == "stamp config.php.lock") {
            userCancelled->store(true);
        }
    };
    Run run;
    run.options.lockWait = std::chrono::minutes(5);
    run.options.lockRetry = std::chrono::minutes(1);
    run.options.cancelled = userCancelled;
    QVERIFY_THROWS_EXCEPTION(kurz::PublishCancelled, run(remote));
    QCOMPARE(remote.folders(), QStringList{Lock});
    QVERIFY(!remote.log.contains("download config.php"));
}

// The switch the race test uses to show what the lock prevents.
void TestRemoteTable::withoutLock() {
    FakeRemote remote = remoteWithTable();
    remote.putFolder(Lock, remote.serverNow);
    Run run;
    run.options.useLock = false;
    run(remote);
    QVERIFY(run.notes.isEmpty());
    QCOMPARE(remote.bytes(Table), withNewLine(StartTable));
    QCOMPARE(remote.log.count("makeFolder config.php.lock"), 0);
}

void TestRemoteTable::keep_data() {
    QTest::addColumn<int>("foreignChanges");
    QTest::addColumn<bool>("refuse");
    QTest::addColumn<QStringList>("kept");

    // What keep got: the downloaded table, then the one that went up.
    const QByteArray foreign = withNewLine(StartTable).replace("neu", "alt");
    QTest::newRow("one try") << 0 << false << QStringList{StartTable, withNewLine(StartTable)};
    QTest::newRow("second try after a foreign change")
        << 1 << false << QStringList{foreign, withNewLine(foreign)};
    QTest::newRow("change refused") << 0 << true << QStringList{};
    QTest::newRow("table changed on every try") << 99 << false << QStringList{};
}

// The table is kept once, from the try that goes up, right before its replace: never the table
// of a try that was given up, never one that a refused change leaves as it is.
void TestRemoteTable::keep() {
    QFETCH(int, foreignChanges);
    QFETCH(bool, refuse);
    QFETCH(QStringList, kept);

    FakeRemote remote = remoteWithTable();
    const QByteArray foreign = withNewLine(StartTable).replace("neu", "alt");
    int changes = 0;
    remote.beforeEach = [&](const QString& operation) {
        if (operation == "download config.php" && changes++ < foreignChanges) {
            remote.serverNow = remote.serverNow.addSecs(1);
            remote.putFile(Table, changes == 1 ? foreign : withNewLine(remote.bytes(Table)));
        }
    };
    kurz::TableChangeOptions options;
    QStringList got;
    options.keep = [&](const QByteArray& downloaded, const kurz::TextLineList& changed) {
        remote.log.append("keep");
        got << QString::fromUtf8(downloaded) << QString::fromUtf8(changed.saveToBytes());
    };
    try {
        kurz::ChangeRemoteTable(
            remote,
            [&](const QByteArray&, kurz::TextLineList& table) {
                if (refuse) {
                    throw kurz::InvalidEntryError(QStringLiteral("abgelehnt"));
                }
                kurz::InsertEntry(table, NewLine);
            },
            {}, options);
    } catch (const kurz::KurzError&) {
        QVERIFY(kept.isEmpty());
    }
    QCOMPARE(got, kept);
    if (!kept.isEmpty()) {
        const qsizetype replace = remote.log.indexOf("replace config.php");
        QCOMPARE(remote.log.mid(replace - 2, 3),
                 QStringList({"stamp config.php", "keep", "replace config.php"}));
    }
}

// A table that cannot be kept is not changed: keep's refusal passes as it is, the lock goes,
// the connection closes.
void TestRemoteTable::keepRefuses() {
    FakeRemote remote = remoteWithTable();
    Run run;
    run.options.keep = [](const QByteArray&, const kurz::TextLineList&) {
        throw kurz::CreateError(QStringLiteral("Verlauf voll"));
    };
    QVERIFY_THROWS_EXCEPTION(kurz::CreateError, run(remote));
    QVERIFY(!remote.log.contains("replace config.php"));
    QCOMPARE(remote.bytes(Table), StartTable);
    QVERIFY(remote.folders().isEmpty());
    QVERIFY(!remote.connected);
}

QTEST_GUILESS_MAIN(TestRemoteTable)
#include "tst_remotetable.moc"
