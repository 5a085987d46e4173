// The statistics file of a web space: beside kurz.ini, a name that is one plain file name
// whatever the Host setting holds, one file per host and folder.
#include "StatsFile.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QtTest>

using kurz::StatsFileBeside;

class TestStatsFile : public QObject {
    Q_OBJECT

  private slots:
    void plainNameBesideIni_data();
    void plainNameBesideIni();
    void oneFilePerWebSpace();
};

// Each row pairs a host and folder with the readable part of the name. The host is lower-cased,
// '/', ':' and non-ASCII characters become '_', and a '-' joins the two, so "example.com" with
// "web/k/" reads "example.com-web_k_".
void TestStatsFile::plainNameBesideIni_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("readable"); // the part between "kurz-stats-" and the hash

    QTest::newRow("name, no folder")
        << QStringLiteral("Example.COM") << QString() << QStringLiteral("example.com-");
    QTest::newRow("folder") << QStringLiteral("example.com") << QStringLiteral("web/k/")
                            << QStringLiteral("example.com-web_k_");
    QTest::newRow("IPv6") << QStringLiteral("::1") << QStringLiteral("k/")
                          << QStringLiteral("__1-k_");
    // Every slash becomes '_', so the dots cannot lead out of the folder of kurz.ini, as the
    // absolutePath check below confirms.
    QTest::newRow("path characters") << QStringLiteral("../..") << QStringLiteral("../../etc/")
                                     << QStringLiteral(".._..-.._.._etc_");
    QTest::newRow("non-ASCII") << QStringLiteral("bücher.de") << QStringLiteral("ä/")
                               << QStringLiteral("b_cher.de-__");
    // A host and folder of 300 characters are each cut to 60, which keeps the whole name short.
    QTest::newRow("long") << QString(300, QLatin1Char('a')) << QString(300, QLatin1Char('b'))
                          << QString(60, QLatin1Char('a')) + QLatin1Char('-') +
                                 QString(60, QLatin1Char('b'));
}

void TestStatsFile::plainNameBesideIni() {
    QFETCH(QString, host);
    QFETCH(QString, folder);
    QFETCH(QString, readable);
    // Only the folder of the ini path is used; the file lands beside it.
    const QString path =
        StatsFileBeside(QStringLiteral("/home/anna/.config/kurz/kurz.ini"), host, folder);
    const QFileInfo info(path);
    QCOMPARE(info.absolutePath(), QStringLiteral("/home/anna/.config/kurz"));
    // The greedy group runs to the last '-' that is followed by 12 lowercase hex digits and
    // ".sqlite", so hyphens inside the readable part stay in the capture.
    const QRegularExpression name(QStringLiteral("^kurz-stats-(.*)-[0-9a-f]{12}\\.sqlite$"));
    const auto match = name.match(info.fileName());
    // On failure, the message shows the name that did not match.
    QVERIFY2(match.hasMatch(), qPrintable(info.fileName()));
    QCOMPARE(match.captured(1), readable);
    // Long hosts and folders must still leave the file name under 255 characters.
    QVERIFY(info.fileName().size() < 255);
}

// The readable part alone can merge different web spaces. Only the 12-digit suffix can keep them
// apart.
void TestStatsFile::oneFilePerWebSpace() {
    const QString ini = QStringLiteral("/tmp/kurz.ini");
    const auto file = [&ini](const char* host, const char* folder) {
        return StatsFileBeside(ini, QString::fromUtf8(host), QString::fromUtf8(folder));
    };
    // Host names know no case.
    QCOMPARE(file("Example.com", "k/"), file("example.COM", "k/"));
    // Names that meet once reduced stay apart.
    QVERIFY(file("example.com", "k/") != file("example.com", ""));
    // Both folders read "a_b_".
    QVERIFY(file("example.com", "a/b/") != file("example.com", "a_b/"));
    // Both hosts read "b_cher.de".
    QVERIFY(file("bücher.de", "") != file("bächer.de", ""));
    QVERIFY(file("a.example", "") != file("b.example", ""));
}

QTEST_APPLESS_MAIN(TestStatsFile)
#include "tst_statsfile.moc"
