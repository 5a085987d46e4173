// The user's OpenSSH known_hosts read as OpenSSH reads it: patterns, negation, hashed names,
// markers, keys of other types, and lines of any length.
#include "KnownHostsFile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QTemporaryDir>
#include <QTest>

using namespace kurz;
using Status = KnownHostsFile::Status;

namespace {

// A made-up key blob: its type string, then filler that tells keys apart.
QByteArray blob(const QByteArray& type, char filler) {
    QByteArray length(4, '\0');
    length[3] = char(type.size());
    return length + type + QByteArray(32, filler);
}

const QByteArray Ed = "ssh-ed25519";
const QByteArray Ecdsa = "ecdsa-sha2-nistp256";
// The key the server shows, another of its type, one of another type.
const QByteArray Shown = blob(Ed, 's');
const QByteArray Other = blob(Ed, 'o');
const QByteArray OtherType = blob(Ecdsa, 't');

QByteArray entry(const QByteArray& hosts, const QByteArray& key) {
    const QByteArray type = key.mid(4, key.at(3));
    return hosts + ' ' + type + ' ' + key.toBase64() + " comment\n";
}

QByteArray hashed(const QByteArray& name) {
    const QByteArray salt = "abcdefghijklmnopqrst";
    const QByteArray hash = QMessageAuthenticationCode::hash(name, salt, QCryptographicHash::Sha1);
    return "|1|" + salt.toBase64() + '|' + hash.toBase64();
}

} // namespace

class TestKnownHostsFile : public QObject {
    Q_OBJECT

  private slots:
    // Host "example.org", the key Shown.
    void check_data() {
        QTest::addColumn<int>("port");
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<Status>("status");
        QTest::addColumn<QString>("knownType");
        const QByteArray longComment = '#' + QByteArray(64 * 1024 - 2, 'x');
        QByteArray manyHosts;
        for (int i = 0; i < 8000; ++i)
            manyHosts += "host" + QByteArray::number(i) + ".example,";

        QTest::newRow("empty") << 22 << QByteArray() << Status::Unknown << "";
        QTest::newRow("plain") << 22 << entry("example.org", Shown) << Status::Known << "";
        QTest::newRow("case ignored") << 22 << entry("Example.ORG", Shown) << Status::Known << "";
        QTest::newRow("tabs and leading blanks")
            << 22 << "  \texample.org\tssh-ed25519\t" + Shown.toBase64() + '\n'
            << Status::Known << "";
        QTest::newRow("in a list")
            << 22 << entry("a.example,example.org,b", Shown) << Status::Known << "";
        QTest::newRow("other port")
            << 2222 << entry("[example.org]:2222", Shown) << Status::Known << "";
        QTest::newRow("port 22 line, other port")
            << 2222 << entry("example.org", Other) << Status::Unknown << "";
        QTest::newRow("hashed") << 22 << entry(hashed("example.org"), Shown) << Status::Known << "";
        QTest::newRow("hashed, other port") << 2222 << entry(hashed("[example.org]:2222"), Other)
                                            << Status::Changed << "ssh-ed25519";
        QTest::newRow("wildcard *") << 22 << entry("*.org", Shown) << Status::Known << "";
        QTest::newRow("wildcard ?") << 22 << entry("?xample.org", Shown) << Status::Known << "";
        QTest::newRow("wildcard, other key")
            << 22 << entry("*.org", Other) << Status::Changed << "ssh-ed25519";
        QTest::newRow("wildcard, other port")
            << 2222 << entry("[example.*]:*", Other) << Status::Changed << "ssh-ed25519";
        QTest::newRow("wildcard not matching")
            << 22 << entry("*.com,exa?ple.org.x", Other) << Status::Unknown << "";
        QTest::newRow("other key")
            << 22 << entry("example.org", Other) << Status::Changed << "ssh-ed25519";
        QTest::newRow("key of another type")
            << 22 << entry("example.org", OtherType) << Status::Changed << QString(Ecdsa);
        QTest::newRow("another type and the key")
            << 22 << entry("example.org", OtherType) + entry("example.org", Shown) << Status::Known
            << "";
        QTest::newRow("negated") << 22 << entry("!example.org,*.org", Other) << Status::Unknown
                                 << "";
        QTest::newRow("negated after a match")
            << 22 << entry("example.org,!example.org", Other) << Status::Unknown << "";
        QTest::newRow("negated other host")
            << 22 << entry("!other.org,*.org", Shown) << Status::Known << "";
        QTest::newRow("revoked") << 22
                                 << "@revoked * ssh-ed25519 " + Shown.toBase64() + '\n' +
                                        entry("example.org", Shown)
                                 << Status::Revoked << "";
        QTest::newRow("revoked for this host only")
            << 22 << "@revoked example.org ssh-ed25519 " + Shown.toBase64() + '\n'
            << Status::Revoked << "";
        QTest::newRow("revoked for another host")
            << 22 << "@revoked other.org ssh-ed25519 " + Shown.toBase64() + '\n'
            << Status::Unknown << "";
        QTest::newRow("another key revoked")
            << 22
            << "@revoked * ssh-ed25519 " + Other.toBase64() + '\n' + entry("example.org", Shown)
            << Status::Known << "";
        QTest::newRow("cert authority does not apply")
            << 22 << "@cert-authority *.org ssh-ed25519 " + Other.toBase64() + '\n'
            << Status::Unknown << "";
        QTest::newRow("unknown marker")
            << 22 << "@trusted " + entry("example.org", Other) << Status::Unknown << "";
        QTest::newRow("comment over 64 KiB")
            << 22 << longComment + entry(" example.org", Shown) << Status::Unknown << "";
        QTest::newRow("comment over 64 KiB, then a line")
            << 22 << longComment + '\n' + entry("example.org", Shown) << Status::Known << "";
        QTest::newRow("host line over 64 KiB")
            << 22 << entry(manyHosts + "example.org", Shown) << Status::Known << "";
        QTest::newRow("line over 1 MiB skipped")
            << 22
            << entry(manyHosts.repeated(20) + "example.org", Other) +
                   entry("example.org", OtherType)
            << Status::Changed << QString(Ecdsa);
        QTest::newRow("CR LF") << 22 << entry("example.org", Shown).replace("\n", "\r\n")
                               << Status::Known << "";
    }
    void check() {
        QFETCH(int, port);
        QFETCH(QByteArray, lines);
        QFETCH(Status, status);
        QFETCH(QString, knownType);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("known_hosts"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(lines);
        file.close();
        const KnownHostsFile::Match match =
            KnownHostsFile(path).check(QStringLiteral("example.org"), port, Shown);
        QCOMPARE(match.status, status);
        QCOMPARE(match.knownType, knownType);
    }

    void missingFileKnowsNothing() {
        QTemporaryDir folder;
        QCOMPARE(KnownHostsFile(folder.filePath(QStringLiteral("none")))
                     .check(QStringLiteral("example.org"), 22, Shown)
                     .status,
                 Status::Unknown);
        QCOMPARE(KnownHostsFile(QString()).check(QStringLiteral("example.org"), 22, Shown).status,
                 Status::Unknown);
    }
};

QTEST_GUILESS_MAIN(TestKnownHostsFile)
#include "tst_knownhostsfile.moc"
