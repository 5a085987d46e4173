// The Host setting taken apart: the four connection kinds, ports, IPv6 in brackets, folders,
// and the German refusals for everything else.
#include "HostSetting.h"
#include "KurzError.h"

#include <QTest>

using kurz::ConnectionKind;
using kurz::HostSetting;
using kurz::ParseHostSetting;

Q_DECLARE_METATYPE(ConnectionKind)

class TestHostSetting : public QObject {
    Q_OBJECT

  private slots:
    void accepted_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<ConnectionKind>("kind");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("trustKey");
        const auto classic = ConnectionKind::ClassicFtp;
        const auto passive = ConnectionKind::PassiveFtp;
        const auto ftpes = ConnectionKind::Ftpes;
        const auto sftp = ConnectionKind::Sftp;
        QTest::newRow("classic name")
            << "ftp.example.org" << classic << "ftp.example.org" << 21 << ""
            << "ftp://ftp.example.org:21";
        QTest::newRow("classic with port and blanks")
            << " 127.0.0.1:2121 " << classic << "127.0.0.1" << 2121 << ""
            << "ftp://127.0.0.1:2121";
        QTest::newRow("classic umlaut name")
            << "bücher.example" << classic << "bücher.example" << 21 << ""
            << "ftp://bücher.example:21";
        QTest::newRow("passive") << "ftp://example.org" << passive << "example.org" << 21 << ""
                                 << "ftp://example.org:21";
        QTest::newRow("passive, slash only")
            << "ftp://example.org/" << passive << "example.org" << 21 << ""
            << "ftp://example.org:21";
        QTest::newRow("passive, folder")
            << "ftp://example.org:2100/k/" << passive << "example.org" << 2100 << "k/"
            << "ftp://example.org:2100";
        QTest::newRow("ftpes, two folders without the last slash")
            << "ftpes://example.org/web/k" << ftpes << "example.org" << 21 << "web/k/"
            << "ftpes://example.org:21";
        QTest::newRow("ftpes, IPv6") << "ftpes://[::1]:2121/" << ftpes << "::1" << 2121 << ""
                                     << "ftpes://[::1]:2121";
        QTest::newRow("ftpes, IPv6 without port")
            << "ftpes://[2001:db8::7]" << ftpes << "2001:db8::7" << 21 << ""
            << "ftpes://[2001:db8::7]:21";
        QTest::newRow("sftp, port 22 by default")
            << "sftp://host.example" << sftp << "host.example" << 22 << ""
            << "sftp://host.example:22";
        QTest::newRow("sftp, upper-case prefix, folder with blank")
            << "SFTP://host.example:2222/mein ordner/" << sftp << "host.example" << 2222
            << "mein ordner/"
            << "sftp://host.example:2222";
        QTest::newRow("folder with dots in a name")
            << "sftp://h/a..b/.k/" << sftp << "h" << 22 << "a..b/.k/"
            << "sftp://h:22";
    }
    void accepted() {
        QFETCH(QString, text);
        QFETCH(ConnectionKind, kind);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, folder);
        QFETCH(QString, trustKey);
        const HostSetting setting = ParseHostSetting(text);
        QCOMPARE(setting.kind, kind);
        QCOMPARE(setting.host, host);
        QCOMPARE(setting.port, port);
        QCOMPARE(setting.folder, folder);
        QCOMPARE(setting.trustKey(), trustKey);
    }

    void refused_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        const QString bad = QStringLiteral("Der Host „%1“ ist ungültig.");
        const QString port = QStringLiteral(
            "Der Host „%1“ ist ungültig: der Port muss eine Zahl von 1 bis 65535 sein.");
        const QString noName =
            QStringLiteral("Der Host „%1“ ist ungültig: der Name des Servers fehlt.");
        QTest::newRow("empty") << "" << noName.arg("");
        QTest::newRow("classic path") << "example.org/x" << bad.arg("example.org/x");
        QTest::newRow("classic port too big")
            << "example.org:65536" << port.arg("example.org:65536");
        QTest::newRow("classic port 0") << "example.org:0" << port.arg("example.org:0");
        QTest::newRow("classic colon without port") << "example.org:" << port.arg("example.org:");
        QTest::newRow("classic IPv6") << "[::1]:21" << bad.arg("[::1]:21");
        QTest::newRow("classic blank inside") << "exa mple.org" << bad.arg("exa mple.org");
        QTest::newRow("unknown prefix")
            << "ftps://example.org"
            << "Der Host „ftps://example.org“ ist ungültig: die Verbindungsart „ftps://“ ist "
               "unbekannt (möglich sind ftp://, ftpes:// und sftp://).";
        QTest::newRow("http prefix")
            << "https://example.org/"
            << "Der Host „https://example.org/“ ist ungültig: die Verbindungsart „https://“ ist "
               "unbekannt (möglich sind ftp://, ftpes:// und sftp://).";
        QTest::newRow("empty host") << "sftp://:22/" << noName.arg("sftp://:22/");
        QTest::newRow("nothing after prefix") << "ftpes://" << noName.arg("ftpes://");
        QTest::newRow("bad port") << "ftp://example.org:21x" << port.arg("ftp://example.org:21x");
        QTest::newRow("port 99999") << "sftp://h:99999" << port.arg("sftp://h:99999");
        QTest::newRow("IPv6 without brackets") << "ftpes://::1/" << bad.arg("ftpes://::1/");
        QTest::newRow("brackets not closed") << "ftpes://[::1/" << bad.arg("ftpes://[::1/");
        QTest::newRow("brackets around a name") << "sftp://[host]/" << bad.arg("sftp://[host]/");
        QTest::newRow("folder ..")
            << "sftp://h/../etc/"
            << "Der Host „sftp://h/../etc/“ ist ungültig: ein Ordner darf nicht „..“ heißen.";
        QTest::newRow("folder .. later")
            << "ftp://h/k/../../x"
            << "Der Host „ftp://h/k/../../x“ ist ungültig: ein Ordner darf nicht „..“ heißen.";
        QTest::newRow("empty folder name")
            << "ftp://h/k//x/"
            << "Der Host „ftp://h/k//x/“ ist ungültig: der Ordner „“ ist kein gültiger Ordnername.";
        QTest::newRow("backslash in folder")
            << "ftp://h/a\\b/"
            << "Der Host „ftp://h/a\\b/“ ist ungültig: der Ordner „a\\b“ ist kein gültiger "
               "Ordnername.";
        // A login in the Host setting is never echoed: it may hold the password.
        const QString login = QStringLiteral("Der Host darf keinen Anmeldenamen und kein Passwort "
                                             "enthalten; dafür gibt es die eigenen Felder.");
        QTest::newRow("user and password") << "ftpes://kurz:Geheim@example.org/" << login;
        QTest::newRow("classic user") << "kurz@example.org" << login;
    }
    void refused() {
        QFETCH(QString, text);
        QFETCH(QString, message);
        try {
            ParseHostSetting(text);
            QFAIL("accepted");
        } catch (const kurz::InvalidSettingError& error) {
            QCOMPARE(error.message(), message);
        }
    }
};

QTEST_GUILESS_MAIN(TestHostSetting)
#include "tst_hostsetting.moc"
