// The link list without widgets: its table loaded and changed through RemoteLinkTable on the one
// worker (PublishRun::start, as the list runs it) against the in-memory web space, what each
// change's end tells the user, and the list's texts.
#include "LinkListJobs.h"
#include "PublishRun.h"
#include "RemoteLinkTable.h"
#include "TableEdit.h"
#include "TableEntry.h"
#include "TextLineList.h"
#include "WebSpaceFixture.h"

#include <QEventLoop>
#include <QtTest>

namespace {

const QString Base = kurz::test::TestBase;
const QByteArray Table = kurz::test::TwoLinkTable;

using Edit = std::function<void(const QByteArray&, kurz::TextLineList&)>;

// The list's table over the fake web space, opened as the window opens it.
class ListFixture : public kurz::test::WebSpaceFixture {
  public:
    explicit ListFixture(const QByteArray& table = Table) {
        web.setTable(table);
        const kurz::LinkTableSetup setup{.iniPath = {},
                                         .login = login(),
                                         .tableName = QStringLiteral("config.php"),
                                         .baseAddress = Base,
                                         .checkRedirect = true,
                                         .optionsFile = QStringLiteral("/x/kurz-options.ini")};
        openTable = kurz::RemoteLinkTableOpener(services(), setup, {});
    }

    // Runs job on the worker as the list does and waits for its end; the end must come on the
    // front end's thread.
    std::exception_ptr run(const std::function<void(kurz::LinkTable&, kurz::RemoteHooks)>& job) {
        std::shared_ptr<kurz::LinkTable> table = openTable();
        kurz::PublishReports reports;
        reports.progress = [this](qint64 done, qint64 total) {
            progress.append({done, total});
            onMainThread &= WebSpaceFixture::onMainThread();
        };
        kurz::PublishRun worker(
            [table, job](kurz::RemoteHooks hooks, const kurz::TableChangeEvents&) {
                job(*table, std::move(hooks));
            },
            reports);
        QEventLoop loop;
        std::exception_ptr result;
        bool finished = false;
        worker.start([&](std::exception_ptr failure) {
            result = failure;
            finished = true;
            onMainThread &= WebSpaceFixture::onMainThread();
            loop.quit();
        });
        if (!finished) {
            loop.exec();
        }
        return result;
    }
    kurz::LoadedLinkList load() {
        kurz::LoadedLinkList loaded;
        const std::exception_ptr failure =
            run([&](kurz::LinkTable& table, const kurz::RemoteHooks& hooks) {
                loaded = kurz::ReadLinkList(table.download(hooks.progress));
            });
        if (failure) {
            std::rethrow_exception(failure);
        }
        return loaded;
    }
    kurz::LinkChangeOutcome change(const Edit& edit) {
        return kurz::OutcomeOfLinkChange(
            run([edit](kurz::LinkTable& table, const kurz::RemoteHooks&) { table.change(edit); }));
    }

    std::function<std::unique_ptr<kurz::LinkTable>()> openTable;
    QList<QPair<qint64, qint64>> progress;
    bool onMainThread = true;
};

QStringList codesOf(const std::vector<kurz::TableEntryLine>& entries) {
    QStringList codes;
    for (const kurz::TableEntryLine& entry : entries) {
        codes.append(entry.code);
    }
    return codes;
}

Edit newTarget(const QString& code, const QString& shown, const QString& link) {
    return [=](const QByteArray& bytes, kurz::TextLineList& table) {
        kurz::ReplaceEntry(bytes, table, code, shown, link);
    };
}

Edit deletion(const QString& code, const QString& shown) {
    return [=](const QByteArray& bytes, kurz::TextLineList& table) {
        kurz::RemoveEntry(bytes, table, code, shown);
    };
}

} // namespace

Q_DECLARE_METATYPE(Edit)

class TestLinkListJobs : public QObject {
    Q_OBJECT

  private slots:
    void loadReadsEveryEntryOnTheWorker();
    void tableReadOtherwiseByPhpIsReadOnly();
    void failedLoadThrowsTheReason();
    void changeOutcome_data();
    void changeOutcome();
    void linkCount_data();
    void linkCount();
    void noteAfterAChange();
};

void TestLinkListJobs::loadReadsEveryEntryOnTheWorker() {
    ListFixture f;
    const kurz::LoadedLinkList loaded = f.load();
    QCOMPARE(codesOf(loaded.entries), QStringList({"a1", "b2"}));
    QCOMPARE(loaded.entries.back().link, QStringLiteral("https://b.example.de/"));
    QVERIFY(loaded.readOnly.isEmpty());
    QVERIFY(f.onMainThread);
    QVERIFY(!f.progress.isEmpty());
    QCOMPARE(f.progress.last(), (QPair<qint64, qint64>{Table.size(), Table.size()}));
    QCOMPARE(f.web.transfers(), QStringList({"connect", "download config.php", "disconnect"}));
    QCOMPARE(f.web.table(), Table);
}

// A ?> in a comment ends PHP mode: the line after it is printed, not run. Listed, but kurz says
// why it does not change such a table.
void TestLinkListJobs::tableReadOtherwiseByPhpIsReadOnly() {
    const QByteArray table = "<?php\n"
                             "$conf['a1'] = \"https://a.example.de/\"; // ?>\n"
                             "$conf['b2'] = \"https://b.example.de/\";\n";
    ListFixture f(table);
    const kurz::LoadedLinkList loaded = f.load();
    QCOMPARE(codesOf(loaded.entries), QStringList({"a1", "b2"}));
    QVERIFY2(loaded.readOnly.startsWith("Zeile 2 der Link-Tabelle versteht kurz nicht sicher so, "
                                        "wie PHP sie liest."),
             qPrintable(loaded.readOnly));
}

void TestLinkListJobs::failedLoadThrowsTheReason() {
    ListFixture f;
    f.web.connectFailure = QStringLiteral("Anmeldung fehlgeschlagen: 530 Login incorrect.");
    try {
        f.load();
        QFAIL("loaded without a login");
    } catch (const kurz::KurzError& failure) {
        QCOMPARE(failure.message(), f.web.connectFailure);
    }
    QVERIFY(f.onMainThread);
}

void TestLinkListJobs::changeOutcome_data() {
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QString>("fault"); // of the web space: "connect", "resolver" or none
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("warning");
    QTest::addColumn<bool>("tableChanged");
    QTest::addColumn<QByteArray>("after");
    const QByteArray newA1("<?php\r\n$conf['a1'] = \"https://neu.example.de/\";\r\n"
                           "$conf['b2'] = \"https://b.example.de/\";\r\n?>\r\n");
    const QByteArray withoutA1("<?php\r\n$conf['b2'] = \"https://b.example.de/\";\r\n?>\r\n");
    const QString a = QStringLiteral("https://a.example.de/");
    QTest::newRow("new target") << newTarget("a1", a, "https://neu.example.de/") << ""
                                << "" << false << true << newA1;
    QTest::newRow("deleted") << deletion("a1", a) << ""
                             << "" << false << true << withoutA1;
    QTest::newRow("up, resolver does not redirect")
        << newTarget("a1", a, "https://neu.example.de/") << "resolver"
        << "(warning)" << true << true << newA1;
    QTest::newRow("entry changed meanwhile")
        << newTarget("a1", "https://alt.example.de/", "https://neu.example.de/") << ""
        << "(warning)" << true << true << Table;
    QTest::newRow("deleted entry changed meanwhile")
        << deletion("b2", "https://alt.example.de/") << ""
        << "(warning)" << true << true << Table;
    QTest::newRow("refused target") << newTarget("a1", a, "javascript:alert(1)") << ""
                                    << "(warning)" << true << false << Table;
    QTest::newRow("no connection")
        << deletion("a1", a) << "connect"
        << "Anmeldung fehlgeschlagen: 530 Login incorrect." << false << false << Table;
}

// The change on the web space, and what the list tells and does after it: a change that is up
// and answered says nothing but its note; a warning when it was refused or someone else changed
// the entry; an error when the web space failed. The list loads the table again whenever it
// is no longer the one shown.
void TestLinkListJobs::changeOutcome() {
    QFETCH(Edit, edit);
    QFETCH(QString, fault);
    QFETCH(QString, message);
    QFETCH(bool, warning);
    QFETCH(bool, tableChanged);
    QFETCH(QByteArray, after);
    ListFixture f;
    if (fault == QStringLiteral("connect")) {
        f.web.connectFailure = QStringLiteral("Anmeldung fehlgeschlagen: 530 Login incorrect.");
    } else if (fault == QStringLiteral("resolver")) {
        f.web.resolverAnswer = kurz::WebAnswer{404, QString()};
    }
    const kurz::LinkChangeOutcome outcome = f.change(edit);
    if (message == QStringLiteral("(warning)")) {
        QVERIFY(!outcome.message.isEmpty());
    } else {
        QCOMPARE(outcome.message, message);
    }
    QCOMPARE(outcome.warning, warning);
    QCOMPARE(outcome.tableChanged, tableChanged);
    QCOMPARE(outcome.landed(), message.isEmpty());
    QCOMPARE(f.web.table(), after);
    QVERIFY(f.onMainThread);
    // The resolver is asked exactly for a change that is up.
    QCOMPARE(f.web.resolved.size(), after != Table ? 1 : 0);
}

void TestLinkListJobs::linkCount_data() {
    QTest::addColumn<qsizetype>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << qsizetype(0) << "0 Links";
    QTest::newRow("one") << qsizetype(1) << "1 Link";
    QTest::newRow("two") << qsizetype(2) << "2 Links";
    QTest::newRow("a million") << qsizetype(1000000) << "1000000 Links";
}

void TestLinkListJobs::linkCount() {
    QFETCH(qsizetype, count);
    QFETCH(QString, text);
    QCOMPARE(kurz::LinkCountText(count), text);
}

void TestLinkListJobs::noteAfterAChange() {
    const QString link = Base + QStringLiteral("a1");
    QCOMPARE(kurz::TargetChangedText(link),
             QStringLiteral("Ziel von https://k.example.de/a1 geändert."));
    QCOMPARE(kurz::EntryDeletedText(link), QStringLiteral("https://k.example.de/a1 gelöscht."));
}

QTEST_GUILESS_MAIN(TestLinkListJobs)
#include "tst_linklistjobs.moc"
