// "Gelöschte Links …": codes the kept versions hold and the table no longer does, with their last
// target and when they went; one is added back through the usual change unless its code is taken.
#include "DeletedLinks.h"
#include "HistorySite.h"
#include "HistoryTexts.h"
#include "TableEdit.h"

#include <QTest>

using namespace kurz;
using kurz::test::HistorySite;

namespace {

const QStringList Start = {"<?php", "$conf['a'] = \"/a\";", "$conf['b'] = \"/b\";",
                           "$conf['c'] = \"/c\";", "?>"};

QStringList shown(const std::vector<DeletedLink>& deleted) {
    QStringList lines;
    for (const DeletedLink& link : deleted) {
        lines.append(link.code + u' ' + link.link + u' ' +
                     link.deleted.toString(QStringLiteral("HH:mm")));
    }
    return lines;
}

// a deleted at 15:01, b retargeted at 15:02 and deleted at 15:03, d added at 15:04, then c
// deleted by someone else, on another computer.
void changeAway(HistorySite& site) {
    site.setLines(Start);
    site.change([](const QByteArray& bytes, TextLineList& table) {
        RemoveEntry(bytes, table, QStringLiteral("a"), QStringLiteral("/a"));
    });
    site.change([](const QByteArray& bytes, TextLineList& table) {
        ReplaceEntry(bytes, table, QStringLiteral("b"), QStringLiteral("/b"),
                     QStringLiteral("/b2"));
    });
    site.change([](const QByteArray& bytes, TextLineList& table) {
        RemoveEntry(bytes, table, QStringLiteral("b"), QStringLiteral("/b2"));
    });
    site.change([](const QByteArray& bytes, TextLineList& table) {
        AddEntry(bytes, table, QStringLiteral("d"), QStringLiteral("/d"));
    });
    site.setLines({"<?php", "$conf['d'] = \"/d\";", "?>"});
}

} // namespace

class TstDeletedLinks : public QObject {
    Q_OBJECT

  private slots:
    void listed_data();
    void listed();
    void restore_data();
    void restore();
};

void TstDeletedLinks::listed_data() {
    QTest::addColumn<QStringList>("now"); // empty: as changeAway left it
    QTest::addColumn<QStringList>("deleted");

    // c went after 15:04, the last change this computer made, and holds that time.
    QTest::newRow("last deleted first, last target")
        << QStringList{} << QStringList{"c /c 15:04", "b /b2 15:03", "a /a 15:01"};
    QTest::newRow("a code given again is no longer deleted")
        << QStringList{"<?php", "$conf['d'] = \"/d\";", "$conf['b'] = \"/x\";", "?>"}
        << QStringList{"c /c 15:04", "a /a 15:01"};
    QTest::newRow("a code taken by a line kurz cannot read")
        << QStringList{"<?php", "$conf['d'] = \"/d\";", "$conf['a'] = \"/$x\";", "?>"}
        << QStringList{"c /c 15:04", "b /b2 15:03"};
    QTest::newRow("table emptied: d too, known from its change alone")
        << QStringList{"<?php", "?>"}
        << QStringList{"c /c 15:04", "d /d 15:04", "b /b2 15:03", "a /a 15:01"};
}

void TstDeletedLinks::listed() {
    QFETCH(QStringList, now);
    QFETCH(QStringList, deleted);
    HistorySite site(HistorySite::InMemory);
    changeAway(site);
    if (!now.isEmpty()) {
        site.setLines(now);
    }
    QCOMPARE(shown(DeletedLinks(site.history, site.table())), deleted);
}

void TstDeletedLinks::restore_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("takenMeanwhile");
    QTest::newRow("deleted link") << HistorySite::InMemory << "b" << false;
    QTest::newRow("deleted link, on a real FTP server") << HistorySite::RealFtp << "b" << false;
    QTest::newRow("code taken meanwhile") << HistorySite::InMemory << "b" << true;
    QTest::newRow("code taken meanwhile, on a real FTP server")
        << HistorySite::RealFtp << "b" << true;
    QTest::newRow("code never deleted") << HistorySite::InMemory << "d" << false;
}

// `restore CODE`: the code comes back with its last target as a new link does, kept in the
// history like any change; a code taken meanwhile is refused as a new link would be, and so is
// a code the history does not know as deleted.
void TstDeletedLinks::restore() {
    QFETCH(QString, where);
    QFETCH(QString, code);
    QFETCH(bool, takenMeanwhile);
    HistorySite site(where);
    QVERIFY(site.ready());
    changeAway(site);
    const std::vector<DeletedLink> deleted = DeletedLinks(site.history, site.table());
    const QString takenLine = QStringLiteral("$conf['%1'] = \"/anders\";").arg(code);
    if (takenMeanwhile) {
        site.setLines({"<?php", "$conf['d'] = \"/d\";", takenLine, "?>"});
    }
    const QStringList before = site.lines();

    try {
        site.change(RestoreEdit(FindDeletedLink(deleted, code)));
        QVERIFY2(!takenMeanwhile, "restored over a code taken meanwhile");
    } catch (const TakenCodeError& error) {
        QVERIFY(takenMeanwhile);
        QCOMPARE(error.message(), TakenCodeError(code).message());
        QCOMPARE(site.lines(), before);
        return;
    } catch (const HistoryError& error) {
        QCOMPARE(error.message(), QString::fromUtf16(historytext::NotDeleted).arg(code));
        QCOMPARE(code, QStringLiteral("d"));
        return;
    }
    QCOMPARE(site.lines(),
             QStringList({"<?php", "$conf['d'] = \"/d\";", "$conf['b'] = \"/b2\";", "?>"}));
    QCOMPARE(DescribeChange(site.history.versions().back().change), QStringLiteral("Neuer Link b"));
    QCOMPARE(shown(DeletedLinks(site.history, site.table())),
             QStringList({"c /c 15:04", "a /a 15:01"}));
}

QTEST_GUILESS_MAIN(TstDeletedLinks)
#include "tst_deletedlinks.moc"
