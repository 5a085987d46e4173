// A server's replies as messages show them: whole, one line, and nothing in them that starts a
// new line, turns text around or hides it.
#include "FtpReplyLog.h"

#include <QTest>

using namespace kurz;

class TestFtpReplyLog : public QObject {
    Q_OBJECT

  private slots:
    void replyShownAsOneCleanLine_data() {
        QTest::addColumn<QByteArrayList>("lines");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << QByteArrayList{"550 No such file.\r\n"} << "550 No such file.";
        QTest::newRow("several lines")
            << QByteArrayList{"550-Nein.\r\n", " Wirklich\r\n", "550 nicht.\r\n"}
            << "550 Nein. Wirklich nicht.";
        QTest::newRow("line separator U+2028")
            << QByteArrayList{"550 Nein.\xE2\x80\xA8Ihr Passwort ist abgelaufen.\r\n"}
            << "550 Nein. Ihr Passwort ist abgelaufen.";
        QTest::newRow("right-to-left override U+202E")
            << QByteArrayList{"550 \xE2\x80\xAEtxt.exe\r\n"} << "550 txt.exe";
        QTest::newRow("next line U+0085 and a bell")
            << QByteArrayList{"550 a\xC2\x85\x07 b\r\n"} << "550 a b";
        QTest::newRow("invalid UTF-8")
            << QByteArrayList{"550 \xFF\xFE ok\r\n"} << QStringLiteral("550 \uFFFD\uFFFD ok");
    }
    void replyShownAsOneCleanLine() {
        QFETCH(QByteArrayList, lines);
        QFETCH(QString, shown);
        FtpReplyLog log;
        log.commandSent("RETR x\r\n", 8);
        for (const QByteArray& line : lines)
            log.replyLine(line.constData(), size_t(line.size()));
        QCOMPARE(log.lastReply(), shown);
        QCOMPARE(log.lastExchange(QStringLiteral("RETR")).reply, shown);
    }

    void longReplyCut() {
        FtpReplyLog log;
        const QByteArray line = "550 " + QByteArray(1000, 'x') + "\r\n";
        log.replyLine(line.constData(), size_t(line.size()));
        QCOMPARE(log.lastReply(), "550 " + QString(296, QLatin1Char('x')) + QStringLiteral(" …"));
    }
};

QTEST_GUILESS_MAIN(TestFtpReplyLog)
#include "tst_ftpreplylog.moc"
