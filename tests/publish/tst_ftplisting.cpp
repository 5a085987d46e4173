// The time of a folder from a LIST line, as servers without MLST (vsftpd) tell it: the formats of
// the common servers, the year they leave out, names that only look alike.
#include "FtpListing.h"

#include <QTest>

using namespace kurz;

namespace {

const QDateTime Now(QDate(2026, 12, 16), QTime(12, 30), Qt::UTC);

QDateTime at(int year, int month, int day, int hour = 0, int minute = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC);
}

} // namespace

class TestFtpListing : public QObject {
    Q_OBJECT

  private slots:
    void listedStamp_data() {
        QTest::addColumn<QByteArray>("listing");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QDateTime>("modified");
        QTest::addColumn<qint64>("size");

        const QByteArray vsftpd = "-rw-r--r--    1 1001     1001          120 Dec 16 11:40 "
                                  "config.php\r\n"
                                  "drwxr-xr-x    2 1001     1001         4096 Dec 16 11:42 "
                                  "config.php.lock\r\n";
        QTest::newRow("vsftpd: numeric owner, CR LF")
            << vsftpd << Now << true << at(2026, 12, 16, 11, 42) << qint64(4096);
        QTest::newRow("ProFTPD: names, one-digit day")
            << QByteArray("drwxr-xr-x   2 kurz     kurz         4096 Feb  3 09:05 "
                          "config.php.lock\n")
            << Now << true << at(2026, 2, 3, 9, 5) << qint64(4096);
        QTest::newRow("last December seen in January: last year")
            << QByteArray("drwxr-xr-x 2 u g 4096 Dec 31 23:59 config.php.lock\n")
            << at(2027, 1, 1, 0, 1) << true << at(2026, 12, 31, 23, 59) << qint64(4096);
        QTest::newRow("a day ahead (a time zone east): this year")
            << QByteArray("drwxr-xr-x 2 u g 4096 Dec 17 01:00 config.php.lock\n") << Now << true
            << at(2026, 12, 17, 1, 0) << qint64(4096);
        QTest::newRow("older than half a year: the year instead of the time")
            << QByteArray("drwxr-xr-x 2 u g 4096 Mar  1  2024 config.php.lock\n") << Now << true
            << at(2024, 3, 1) << qint64(4096);
        QTest::newRow("a name with spaces")
            << QByteArray("drwxr-xr-x 2 u g 4096 Dec 16 10:00 mein ordner\n") << Now << false
            << QDateTime() << qint64(-1);
        QTest::newRow("only a longer name")
            << QByteArray("drwxr-xr-x 2 u g 4096 Dec 16 10:00 config.php.lock-now-1\n") << Now
            << false << QDateTime() << qint64(-1);
        QTest::newRow("not a listing") << QByteArray("config.php.lock\nconfig.php\n") << Now
                                       << false << QDateTime() << qint64(-1);
    }
    void listedStamp() {
        QFETCH(QByteArray, listing);
        QFETCH(QDateTime, now);
        QFETCH(bool, found);
        QFETCH(QDateTime, modified);
        QFETCH(qint64, size);
        const std::optional<RemoteStamp> stamp =
            ListedStamp(listing, QStringLiteral("config.php.lock"), now);
        QCOMPARE(stamp.has_value(), found);
        if (found) {
            QCOMPARE(stamp->modified, modified);
            QCOMPARE(stamp->size, size);
        }
    }

    void nameWithSpaces() {
        const QByteArray listing = "drwxr-xr-x 2 u g 4096 Dec 16 10:00 mein ordner\n";
        const std::optional<RemoteStamp> stamp =
            ListedStamp(listing, QStringLiteral("mein ordner"), Now);
        QVERIFY(stamp.has_value());
        QCOMPARE(stamp->modified, at(2026, 12, 16, 10, 0));
    }
};

QTEST_GUILESS_MAIN(TestFtpListing)
#include "tst_ftplisting.moc"
