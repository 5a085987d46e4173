// What CurlRemote makes of a folder listing (NLST, SFTP's names-only listing) before any name
// reaches the statistics: the name alone, whatever path the server puts before it, and nothing
// that is not a name of this folder.
#include "CurlRemote.h"

#include <QTest>

using kurz::ListedNames;

class TestCurlRemote : public QObject {
    Q_OBJECT

  private slots:
    void listedNames_data() {
        QTest::addColumn<QByteArray>("listing");
        QTest::addColumn<QStringList>("names");
        const QStringList two{QStringLiteral("2026-11.log"), QStringLiteral("2026-12.log")};
        QTest::newRow("CR LF") << QByteArray("2026-11.log\r\n2026-12.log\r\n") << two;
        QTest::newRow("LF, no last line end") << QByteArray("2026-11.log\n2026-12.log") << two;
        QTest::newRow("with the folder's path")
            << QByteArray("config.php.stats/2026-11.log\r\n/web/config.php.stats/2026-12.log\r\n")
            << two;
        QTest::newRow("dot entries and empty lines")
            << QByteArray(".\n..\n\n2026-11.log\nconfig.php.stats/..\n2026-12.log\n") << two;
        QTest::newRow("control characters") << QByteArray("2026-11.log\n2026\t12.log\nx\x7f\n")
                                            << QStringList{QStringLiteral("2026-11.log")};
        QTest::newRow("UTF-8") << QByteArray("M\xC3\xA4rz.log\r\n")
                               << QStringList{QStringLiteral("M\u00e4rz.log")};
        QTest::newRow("nothing") << QByteArray() << QStringList();
    }
    void listedNames() {
        QFETCH(QByteArray, listing);
        QFETCH(QStringList, names);
        QCOMPARE(ListedNames(listing), names);
    }
};

QTEST_GUILESS_MAIN(TestCurlRemote)
#include "tst_curlremote.moc"
