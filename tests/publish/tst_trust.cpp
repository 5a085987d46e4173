// Trust on first use: FTPES certificates and SFTP host keys against real servers, the
// known-hosts file (private, crash-safe), the user's OpenSSH known_hosts, the question's text.
#include "FailureOf.h"
#include "KurzError.h"
#include "RemoteSite.h"
#include "TrustQuestionText.h"
#include "TrustStore.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kurz;
using namespace kurz::test;

namespace {

// True as soon as any recorded command begins with USER or PASS; the refusal tests use it to show
// that no credentials left the client.
bool sentLogin(const FtpTestServer& server) {
    for (const QString& command : server.commands()) {
        if (command.startsWith(QLatin1String("USER")) || command.startsWith(QLatin1String("PASS")))
            return true;
    }
    return false;
}

// Truncates, so each call replaces the whole file; QVERIFY can only be used in a function
// returning void, and on failure it returns from this helper, not from the calling test.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A known_hosts line whose host name is hashed as OpenSSH does ("|1|salt|hash").
QByteArray hashedLine(const QByteArray& name, const QString& key) {
    // A fixed 20-byte salt keeps the line the same on every run; the host name is the HMAC-SHA1
    // message and the salt is its key.
    const QByteArray salt = QByteArray("0123456789abcdefghij", 20);
    const QByteArray hash = QMessageAuthenticationCode::hash(name, salt, QCryptographicHash::Sha1);
    // Salt and HMAC are both base64-encoded and split by '|', then the key text follows after a
    // space, one entry per line.
    return "|1|" + salt.toBase64() + '|' + hash.toBase64() + ' ' + key.toLatin1() + '\n';
}

// A self-signed EC certificate for 127.0.0.1 made by openssl, with the subject given as UTF-8
// ("/CN=…/OU=…"), as server.pem and server.key in folder. Empty on success, else openssl's words.
QString makeCertificate(const QString& folder, const QString& subject) {
    // Both output channels are merged so that the text returned on failure includes openssl's
    // error output as well as its normal output.
    QProcess openssl;
    openssl.setWorkingDirectory(folder);
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    // The certificate is valid for two days, which puts the current time between validFrom and
    // validUntil; -utf8 makes openssl read the subject's bytes as UTF-8 so that the control and
    // format characters reach the certificate unchanged.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                   QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-keyout"), QStringLiteral("server.key"), QStringLiteral("-out"),
                   QStringLiteral("server.pem"), QStringLiteral("-days"), QStringLiteral("2"),
                   QStringLiteral("-utf8"), QStringLiteral("-subj"), subject,
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
    // A run that takes longer than 60 seconds, or exits with a nonzero code, counts as a failure.
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
        return QStringLiteral("openssl: ") + QString::fromLocal8Bit(openssl.readAll());
    return {};
}

// The SHA-256 of a PEM certificate's DER bytes as hex pairs, the form of the question.
QString pemFingerprint(const QString& pemFile) {
    QFile file(pemFile);
    // An unreadable file yields an empty string, which can never equal a real fingerprint, so the
    // comparison fails.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray base64;
    // Every line except the BEGIN and END markers is joined into a single base64 run; this assumes
    // the file holds one certificate, as openssl writes it.
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.startsWith("-----"))
            base64 += line.trimmed();
    }
    // For example, 32 digest bytes become 64 upper-case hex digits joined by 31 colons, 95
    // characters in all.
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::fromBase64(base64), QCryptographicHash::Sha256)
            .toHex(':')
            .toUpper());
}

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    // An unreadable or missing file gives empty bytes, so a comparison taken before and after
    // still notices when the file vanishes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes the file at path unsafe in the given way: "other owner" (nobody's; needs root),
// "0666", "0620", "symlink" (path becomes a link to a private file beside it). Returns what
// went wrong, empty on success; "root" when the form needs root and this is not.
QString makeUnsafe(const QString& path, const QString& form) {
    const QByteArray name = QFile::encodeName(path);
    // chown to another user is allowed only to root; without root the caller skips the row instead
    // of failing it.
    if (form == QLatin1String("other owner")) {
        if (::geteuid() != 0)
            return QStringLiteral("root");
        return ::chown(name.constData(), 65534, 65534) == 0 ? QString() : QStringLiteral("chown");
    }
    if (form == QLatin1String("symlink")) {
        // The original content moves to a private file ending in ".target", and the old path
        // becomes a symbolic link to it, so the link's target still has the private mode written
        // by TrustStore.
        const QString target = path + QStringLiteral(".target");
        if (!QFile::rename(path, target) || !QFile::link(target, path))
            return QStringLiteral("link");
        return {};
    }
    // Any other form is treated as a mode: 0666 lets everyone write, and 0620 lets only the group
    // write, which checks that group write alone is enough to refuse.
    const mode_t mode = form == QLatin1String("0666") ? 0666 : 0620;
    return ::chmod(name.constData(), mode) == 0 ? QString() : QStringLiteral("chmod");
}

// The fix a refusal names for each way a file is unsafe.
QString fixFor(const QString& path, const QString& form) {
    // Each remedy is checked with endsWith, because it closes the refusal message; the path is
    // quoted in single quotes just as the message prints it.
    if (form == QLatin1String("other owner"))
        return QStringLiteral("Abhilfe: sudo chown root '%1'").arg(path);
    if (form == QLatin1String("symlink"))
        return QStringLiteral("Abhilfe: den Link durch eine Kopie seines Ziels ersetzen: cp "
                              "--remove-destination \"$(readlink -f '%1')\" '%1'")
            .arg(path);
    return QStringLiteral("Abhilfe: chmod 600 '%1'").arg(path);
}

// "<type> <base64>" of a made-up key blob of that type (its type string, then filler).
QByteArray typedBlob(const QByteArray& type) {
    // The first four bytes are a big-endian length and only the lowest one is set, so this works
    // for type names under 256 bytes; for "ecdsa-sha2-nistp256" (19 bytes) the blob has 4 + 19 +
    // 40 = 63 bytes before encoding.
    QByteArray blob(4, '\0');
    blob[3] = char(type.size());
    return (blob + type + QByteArray(40, 'k')).toBase64();
}

} // namespace

// Every case runs against real local servers or temporary files, and then checks what was asked
// through site.asked, what the connection reported through failureOf, and which commands the
// server received.
class TestTrust : public QObject {
    Q_OBJECT

    // Connects once and trusts the server (one question), so that its key is stored.
    static void remoteTrusted(RemoteSite& site) {
        // This connect has to succeed with one question, so it relies on the site's answer being
        // to trust; clearing the server's commands afterwards means a later sentLogin sees only
        // the next connection.
        auto first = site.remote();
        QCOMPARE(failureOf([&] { first->connect(); }), QString());
        first->disconnect();
        QCOMPARE(site.asked.size(), 1);
        site.server->clearCommands();
    }

  private slots:
    // ---- FTPES -------------------------------------------------------------------------------

    // A certificate nobody vouches for: the question comes before USER; "Abbrechen" sends
    // nothing and writes nothing, "Vertrauen" stores it and the next connection asks nothing.
    void ftpesUnknownCertificate_data() {
        // Each row runs the whole test once: "Abbrechen" declines the question and "Vertrauen"
        // accepts it.
        QTest::addColumn<bool>("trust");
        QTest::newRow("Abbrechen") << false;
        QTest::newRow("Vertrauen") << true;
    }
    void ftpesUnknownCertificate() {
        QFETCH(bool, trust);
        RemoteSite site(ConnectionKind::Ftpes, PyFtpServer::Tls::SelfSigned);
        QVERIFY2(site.server->isRunning(), qPrintable(site.server->errorString()));
        site.trust = trust;
        auto remote = site.remote();
        const QString failure = failureOf([&] { remote->connect(); });
        // An assertion on the question count comes before reading asked.first(), so an empty list
        // ends the test rather than being read out of range.
        QVERIFY2(site.asked.size() == 1, qPrintable(failure));
        const TrustQuestion& q = site.asked.first();
        QCOMPARE(q.kind, ConnectionKind::Ftpes);
        // Trust entries are keyed by scheme plus host, and the same form is stored and looked up
        // later.
        QCOMPARE(q.trustKey, QStringLiteral("ftpes://%1").arg(site.server->host()));
        QCOMPARE(q.reason, QStringLiteral("Das Zertifikat ist selbst ausgestellt; keine bekannte "
                                          "Zertifizierungsstelle bestätigt es."));
        QVERIFY(!q.changed);
        QVERIFY2(q.subject.contains(QStringLiteral("CN=127.0.0.1")), qPrintable(q.subject));
        // A self-signed certificate names itself as issuer, so the two strings must be identical.
        QCOMPARE(q.issuer, q.subject);
        QVERIFY(q.validFrom < QDateTime::currentDateTimeUtc());
        QVERIFY(q.validUntil > QDateTime::currentDateTimeUtc());
        // 95 characters: 32 SHA-256 bytes as hex pairs separated by colons.
        QCOMPARE(q.fingerprint.size(), 32 * 3 - 1);
        if (!trust) {
            // When declined, the failure is the refusal sentence followed directly by the
            // question's reason, with no separator beyond the sentence's own trailing space.
            QCOMPARE(failure, QStringLiteral("Dem Zertifikat von 127.0.0.1 wird nicht vertraut; es "
                                             "wurde nichts gesendet. ") +
                                  q.reason);
            QVERIFY(!sentLogin(*site.server));
            // Declining must not create the known-hosts file at all, not even as an empty one.
            QVERIFY(!QFile::exists(site.options.knownHostsFile));
            return;
        }
        QCOMPARE(failure, QString());
        remote->disconnect();
        // The mask 0x0077 covers every group and other bit of QFileDevice::Permissions, so only
        // the owner may have access to the stored file.
        QCOMPARE(QFile::permissions(site.options.knownHostsFile) & 0x0077,
                 QFileDevice::Permissions());
        auto again = site.remote();
        // Reaching the download without a second question shows that the key stored by the first
        // connection was found and accepted.
        again->connect();
        site.server->setFileContent(QStringLiteral("config.php"), "x\r\n");
        // The CR LF bytes must arrive unchanged, which shows that the trusted connection carries
        // data and does not translate line ends.
        QCOMPARE(again->download(QStringLiteral("config.php")), QByteArray("x\r\n"));
        QCOMPARE(site.asked.size(), 1);
    }

    // A stored key that the server no longer shows, on a certificate that does not verify:
    // asked again, marked as changed, and still nothing of the login sent.
    void ftpesChangedCertificateAsksAgain() {
        RemoteSite site(ConnectionKind::Ftpes, PyFtpServer::Tls::SelfSigned);
        QVERIFY2(site.server->isRunning(), qPrintable(site.server->errorString()));
        const QString key = QStringLiteral("ftpes://%1").arg(site.server->host());
        // The stored value is the base64 of 32 'x' bytes, shaped like a SPKI SHA-256 digest but
        // never equal to the server's, so the lookup sees a changed certificate.
        TrustStore(site.options.knownHostsFile)
            .store(key, TrustedKey{QStringLiteral("tls-spki-sha256"),
                                   QString::fromLatin1(QByteArray(32, 'x').toBase64())});
        site.trust = false;
        auto remote = site.remote();
        // Unlike SFTP, a changed FTPES certificate is put to the user again with changed set, and
        // declining still gives a non-empty failure.
        QVERIFY(!failureOf([&] { remote->connect(); }).isEmpty());
        QCOMPARE(site.asked.size(), 1);
        QVERIFY(site.asked.first().changed);
        // The marker of a changed certificate appears at the very start of the question's text.
        QVERIFY(TrustQuestionText(site.asked.first()).startsWith(QStringLiteral("Achtung:")));
        QVERIFY(!sentLogin(*site.server));
    }

    // The certificate of a known authority, but for another name.
    void ftpesNameMismatchAsks() {
        // WrongName makes the server present a certificate for some other name, so the reason
        // asked about is the name and not self-signing.
        RemoteSite site(ConnectionKind::Ftpes, PyFtpServer::Tls::WrongName);
        QVERIFY2(site.server->isRunning(), qPrintable(site.server->errorString()));
        site.trust = false;
        auto remote = site.remote();
        QVERIFY(!failureOf([&] { remote->connect(); }).isEmpty());
        QCOMPARE(site.asked.size(), 1);
        // The host name appears between „ and “, matching the rest of the question's German text.
        QCOMPARE(site.asked.first().reason,
                 QStringLiteral("Das Zertifikat gilt nicht für den Namen „127.0.0.1“."));
        QVERIFY(!sentLogin(*site.server));
    }

    // A certificate whose subject brings its own lines (U+2028, U+2029, NEL), a fake
    // fingerprint, text turned backwards (U+202E), invisible characters and great length: the
    // question still has the lines of an ordinary one, the real fingerprint right after the
    // first, and none of those characters.
    void ftpesSpoofingSubjectShownPlain() {
        QTemporaryDir certificateFolder;
        // Shaped like a fingerprint but shorter, so a reader could mistake it for part of the real
        // one.
        const QString fake = QStringLiteral("00:11:22:33:44:55:66:77:88:99:AA:BB");
        const QString sep = QString(QChar(0x2028));
        // Shown last RDN first: the common name with its false lines leads.
        QString subject;
        // Five OU values of 60 letters each already add up to 300 characters, more than the 202
        // the question may show, so truncation has to happen.
        for (int i = 0; i < 5; ++i)
            subject += QStringLiteral("/OU=") + QString(60, QLatin1Char(char('a' + i)));
        // U+2028 starts the injected fingerprint line and the line inside the CN; U+2029, NEL
        // (U+0085), U+202E and U+200B follow at the end of the CN.
        subject += QStringLiteral("/OU=") + sep + QStringLiteral("Fingerabdruck (SHA-256): ") +
                   fake + QStringLiteral("/CN=127.0.0.1") + sep +
                   QStringLiteral("Ausgestellt von: Sparkasse") + QChar(0x2029) +
                   QStringLiteral("x") + QChar(0x85) + QChar(0x202E) + QChar(0x200B);
        const QString made = makeCertificate(certificateFolder.path(), subject);
        QVERIFY2(made.isEmpty(), qPrintable(made));
        RemoteSite site(ConnectionKind::Ftpes, PyFtpServer::Tls::SelfSigned);
        // Replaces the server that RemoteSite started with one that presents the certificate just
        // made; the site's other settings stay as they are.
        site.server = std::make_unique<PyFtpServer>(
            PyFtpServer::Certificate{certificateFolder.filePath(QStringLiteral("server.pem")),
                                     certificateFolder.filePath(QStringLiteral("server.key"))});
        QVERIFY2(site.server->isRunning(), qPrintable(site.server->errorString()));
        site.trust = false;
        auto remote = site.remote();
        const QString failure = failureOf([&] { remote->connect(); });
        QVERIFY2(site.asked.size() == 1, qPrintable(failure));
        const TrustQuestion& q = site.asked.first();
        const QString realFingerprint =
            pemFingerprint(certificateFolder.filePath(QStringLiteral("server.pem")));
        // The question must carry the DER digest computed here from the PEM file, not the fake
        // text inside the subject.
        QCOMPARE(q.fingerprint, realFingerprint);
        QVERIFY2(q.subject.size() <= 202, qPrintable(q.subject));
        // As the expected prefix shows, line and paragraph separators and NEL each become a space,
        // the two format characters vanish, and RDNs are joined by ',' with CN first.
        QVERIFY2(q.subject.startsWith(QStringLiteral("CN=127.0.0.1 Ausgestellt von: Sparkasse x ,"
                                                     "OU= Fingerabdruck (SHA-256): ") +
                                      fake),
                 qPrintable(q.subject));
        // A subject cut short ends with a space and an ellipsis.
        QVERIFY2(q.subject.endsWith(QStringLiteral(" …")), qPrintable(q.subject));

        const QString text = TrustQuestionText(q);
        const QStringList lines = text.split(QLatin1Char('\n'));
        // lines.value returns an empty string for a missing index, so a question that is too short
        // fails the comparison instead of crashing.
        QCOMPARE(lines.value(0),
                 QStringLiteral("Das Zertifikat des Servers ftpes://%1 ist nicht bestätigt.")
                     .arg(site.server->host()));
        QCOMPARE(lines.value(1), QStringLiteral("Fingerabdruck (SHA-256): ") + realFingerprint);
        // Each of the question's own lines once, none of them made up by the subject.
        for (const QString& start :
             {QStringLiteral("Fingerabdruck"), QStringLiteral("Ausgestellt für:"),
              QStringLiteral("Ausgestellt von:")}) {
            // The injected fingerprint and issuer now sit in the middle of the subject line, so
            // each heading must begin exactly one line.
            QCOMPARE(std::count_if(lines.begin(), lines.end(),
                                   [&](const QString& line) { return line.startsWith(start); }),
                     1);
        }
        // Nine lines, the count of an ordinary question; a separator that survived would raise it.
        QCOMPARE(lines.size(), 9);
        for (const QChar c : text) {
            const QChar::Category category = c.category();
            // '\n' is the one control character allowed, as the question's own line break; the
            // failure message gives the bad character as a four-digit hex code point.
            QVERIFY2(c == QLatin1Char('\n') ||
                         (category != QChar::Other_Control && category != QChar::Other_Format &&
                          category != QChar::Separator_Line &&
                          category != QChar::Separator_Paragraph),
                     qPrintable(QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0'))));
        }
        QVERIFY(!sentLogin(*site.server));
    }

    // ---- SFTP --------------------------------------------------------------------------------

    void sftpUnknownKey_data() {
        QTest::addColumn<bool>("trust");
        QTest::newRow("Abbrechen") << false;
        QTest::newRow("Vertrauen") << true;
    }
    void sftpUnknownKey() {
        QFETCH(bool, trust);
        RemoteSite site(ConnectionKind::Sftp);
        // For SFTP the site's server is an SftpTestServer, and the cast gives access to its key
        // and fingerprint.
        auto* server = static_cast<SftpTestServer*>(site.server.get());
        QVERIFY2(server->isRunning(), qPrintable(server->errorString()));
        site.trust = trust;
        auto remote = site.remote();
        const QString failure = failureOf([&] { remote->connect(); });
        QCOMPARE(site.asked.size(), 1);
        const TrustQuestion& q = site.asked.first();
        QCOMPARE(q.kind, ConnectionKind::Sftp);
        // The test server offers an Ed25519 host key, so that is the type the question shows.
        QCOMPARE(q.keyType, QStringLiteral("ssh-ed25519"));
        QCOMPARE(q.fingerprint, server->fingerprint());
        QVERIFY(TrustQuestionText(q).contains(server->fingerprint()));
        if (!trust) {
            // Unlike the FTPES refusal, no reason is appended after the sentence.
            QCOMPARE(failure, QStringLiteral("Dem Schlüssel von 127.0.0.1 wird nicht vertraut; es "
                                             "wurde nichts gesendet."));
            QVERIFY(!sentLogin(*server));
            QVERIFY(!QFile::exists(site.options.knownHostsFile));
            return;
        }
        QCOMPARE(failure, QString());
        remote->disconnect();
        QCOMPARE(QFile::permissions(site.options.knownHostsFile) & 0x0077,
                 QFileDevice::Permissions());
        auto again = site.remote();
        // After the key is trusted, a second connect must get through without raising the count of
        // questions above one.
        again->connect();
        QCOMPARE(site.asked.size(), 1);
    }

    // A key that differs from the stored one is refused: no question, no password.
    void sftpChangedKeyRefused() {
        RemoteSite site(ConnectionKind::Sftp);
        // A second server exists only to supply a real Ed25519 key that differs from this
        // server's.
        SftpTestServer other;
        QVERIFY2(site.server->isRunning() && other.isRunning(), qPrintable(other.errorString()));
        const QString key = QStringLiteral("sftp://%1").arg(site.server->host());
        TrustStore(site.options.knownHostsFile)
            .store(key,
                   TrustedKey{QStringLiteral("ssh-ed25519"), other.publicKey().section(' ', 1)});
        auto remote = site.remote();
        const QString failure = failureOf([&] { remote->connect(); });
        // The message gives the stored fingerprint (the other server's) first and then the one
        // shown, and points to the line to delete in kurz's own file.
        QCOMPARE(failure,
                 QStringLiteral("Der Schlüssel des Servers %1 hat sich geändert. Das kann ein "
                                "Angriff sein: Jemand gibt sich vielleicht als Ihr Server aus, um "
                                "Ihr Passwort abzufangen. Gespeichert ist %2, der Server zeigt %3. "
                                "Es wurde nichts gesendet. Nur wenn Ihr Hoster bestätigt, dass er "
                                "den Schlüssel geändert hat, die Zeile „%1“ in %4 löschen.")
                     .arg(key, other.fingerprint(),
                          static_cast<SftpTestServer*>(site.server.get())->fingerprint(),
                          site.options.knownHostsFile));
        // A changed SFTP key is refused outright, without asking the user, unlike a changed FTPES
        // certificate.
        QVERIFY(site.asked.isEmpty());
        QVERIFY(!sentLogin(*site.server));
    }

    // The user's OpenSSH known_hosts vouches for a host, plain, hashed or by a wildcard; a host
    // it lists only with other keys (of the same type or another) is refused like a changed
    // one, and so is a key marked @revoked, even one kurz's own file trusts; a host a negated
    // pattern excludes is unknown. Refusals send nothing and ask nothing.
    void sftpUserKnownHosts_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("outcome");
        // Rows name the known_hosts form to write and the expected outcome: accepted, changed,
        // revoked or asked.
        QTest::newRow("plain") << "plain"
                               << "accepted";
        QTest::newRow("hashed") << "hashed"
                                << "accepted";
        QTest::newRow("wildcard") << "wildcard"
                                  << "accepted";
        QTest::newRow("other key") << "other"
                                   << "changed";
        QTest::newRow("wildcard, other key") << "wildcard other"
                                             << "changed";
        QTest::newRow("key of another type") << "other type"
                                             << "changed";
        QTest::newRow("revoked") << "revoked"
                                 << "revoked";
        QTest::newRow("revoked, trusted by kurz") << "revoked stored"
                                                  << "revoked";
        QTest::newRow("negated") << "negated"
                                 << "asked";
        QTest::newRow("comment over 64 KiB") << "long comment"
                                             << "asked";
    }
    void sftpUserKnownHosts() {
        QFETCH(QString, form);
        QFETCH(QString, outcome);
        RemoteSite site(ConnectionKind::Sftp);
        site.trust = false;
        auto* server = static_cast<SftpTestServer*>(site.server.get());
        SftpTestServer other;
        QVERIFY2(server->isRunning() && other.isRunning(), qPrintable(other.errorString()));
        // OpenSSH writes hosts on a port other than 22 as "[host]:port", and every entry below is
        // written against that form.
        const QByteArray name = "[127.0.0.1]:" + QByteArray::number(server->port());
        const QByteArray own = server->publicKey().toLatin1();
        const QByteArray otherKey = other.publicKey().toLatin1();
        // A comment and an entry for an unrelated host come first, and neither may change the
        // result for the test server.
        QByteArray lines = "# comment\nexample.org ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAI0\n";
        // The plain entry lists this host second in a comma-separated pattern list.
        if (form == QLatin1String("plain"))
            lines += "other.example," + name + ' ' + own + '\n';
        else if (form == QLatin1String("hashed"))
            lines += hashedLine(name, server->publicKey());
        else if (form == QLatin1String("wildcard"))
            lines += "[127.0.0.*]:* " + own + '\n';
        else if (form == QLatin1String("other"))
            lines += name + ' ' + otherKey + '\n';
        else if (form == QLatin1String("wildcard other"))
            lines += "[127.0.0.?]:* " + otherKey + '\n';
        else if (form == QLatin1String("other type"))
            lines += name + " ecdsa-sha2-nistp256 " + typedBlob("ecdsa-sha2-nistp256") + '\n';
        else if (form.startsWith(QLatin1String("revoked")))
            lines += "@revoked * " + own + '\n' + name + ' ' + own + '\n';
        else if (form == QLatin1String("long comment"))
            lines += '#' + QByteArray(64 * 1024 - 2, 'x') + ' ' + name + ' ' + own + '\n';
        else
            lines += "!" + name + ',' + name + ' ' + otherKey + '\n';
        writeFile(site.options.userKnownHostsFile, lines);
        if (form == QLatin1String("revoked stored"))
            TrustStore(site.options.knownHostsFile)
                .store(
                    QStringLiteral("sftp://%1").arg(site.server->host()),
                    TrustedKey{QStringLiteral("ssh-ed25519"), server->publicKey().section(' ', 1)});
        auto remote = site.remote();
        const QString failure = failureOf([&] { remote->connect(); });
        // Exactly one question, and only when neither file decides; a refused key asks nothing.
        QCOMPARE(site.asked.size(), outcome == QLatin1String("asked") ? 1 : 0);
        QCOMPARE(failure.isEmpty(), outcome == QLatin1String("accepted"));
        if (outcome == QLatin1String("changed")) {
            QVERIFY2(failure.contains(QStringLiteral("hat sich geändert")), qPrintable(failure));
            QVERIFY2(failure.contains(QStringLiteral("Angriff")), qPrintable(failure));
            // A refusal caused by the user's file names that file, not kurz's.
            QVERIFY2(failure.contains(site.options.userKnownHostsFile), qPrintable(failure));
        }
        if (form == QLatin1String("other"))
            QVERIFY2(failure.contains(other.fingerprint()), qPrintable(failure));
        if (outcome == QLatin1String("revoked"))
            QCOMPARE(failure, QStringLiteral("Der Schlüssel des Servers sftp://%1 (%2) ist in %3 "
                                             "als widerrufen markiert (@revoked). Es wurde "
                                             "nichts gesendet.")
                                  .arg(site.server->host(), server->fingerprint(),
                                       site.options.userKnownHostsFile));
        if (outcome != QLatin1String("accepted"))
            QVERIFY(!sentLogin(*server));
        // Keys vouched for by the user's file are not copied into kurz's file, so it exists only
        // when the row created it beforehand.
        if (form != QLatin1String("revoked stored"))
            QVERIFY(!QFile::exists(site.options.knownHostsFile));
    }

    // ---- the known-hosts file ----------------------------------------------------------------

    // Keys of other servers stay when one is stored or replaced.
    void storeKeepsOtherServers() {
        QTemporaryDir folder;
        const TrustStore store(folder.filePath(QStringLiteral("known")));
        // Storing the key of one address again replaces its type and value, while entries for
        // other addresses stay.
        store.store(QStringLiteral("sftp://a:22"),
                    {QStringLiteral("ssh-ed25519"), QStringLiteral("AAA")});
        store.store(QStringLiteral("ftpes://b:21"),
                    {QStringLiteral("tls-spki-sha256"), QStringLiteral("BBB=")});
        store.store(QStringLiteral("sftp://a:22"),
                    {QStringLiteral("ssh-rsa"), QStringLiteral("CCC")});
        QCOMPARE(store.find(QStringLiteral("sftp://a:22"))->value, QStringLiteral("CCC"));
        QCOMPARE(store.find(QStringLiteral("ftpes://b:21"))->value, QStringLiteral("BBB="));
        // Keys are matched whole: the same host and port under another scheme is not found.
        QVERIFY(!store.find(QStringLiteral("sftp://b:21")).has_value());
    }

    // A trust file that others own or may write is neither read nor written into, and a link is
    // not written through: the message names the file and the fix, the file stays as it was.
    void unsafeFileRefused_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("storing");
        // Each unsafe form is tried both for a lookup and for a store.
        for (const char* form : {"other owner", "0666", "0620", "symlink"}) {
            QTest::addRow("%s, find", form) << form << false;
            QTest::addRow("%s, store", form) << form << true;
        }
    }
    void unsafeFileRefused() {
        QFETCH(QString, form);
        QFETCH(bool, storing);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("kurz-known-hosts"));
        const TrustStore store(path);
        // The first store creates the file privately, so every unsafe state comes from makeUnsafe
        // alone.
        store.store(QStringLiteral("sftp://a:22"),
                    {QStringLiteral("ssh-ed25519"), QStringLiteral("AAA")});
        const QString made = makeUnsafe(path, form);
        if (made == QLatin1String("root"))
            QSKIP("files of another owner need root to make");
        QVERIFY2(made.isEmpty(), qPrintable(made));
        // Captured now so that it can be shown afterwards that the refused call changed no byte.
        const QByteArray before = bytesOf(path);
        const QString failure = failureOf([&] {
            if (storing)
                store.store(QStringLiteral("sftp://b:22"),
                            {QStringLiteral("ssh-ed25519"), QStringLiteral("BBB")});
            else
                store.find(QStringLiteral("sftp://a:22"));
        });
        // A read through a link is allowed because it reaches the user's private target; only
        // writing through a link is refused.
        if (form == QLatin1String("symlink") && !storing) {
            // Reading follows the link to a private file of the user's.
            QCOMPARE(failure, QString());
            return;
        }
        QVERIFY2(failure.startsWith(QStringLiteral("Die Datei „%1“ ").arg(path)),
                 qPrintable(failure));
        QVERIFY2(failure.endsWith(fixFor(path, form)), qPrintable(failure));
        QCOMPARE(bytesOf(path), before);
        // A refused store must leave the link in place and not replace it with a regular file.
        QCOMPARE(QFileInfo(path).isSymLink(), form == QLatin1String("symlink"));
    }

    // A trusted key in a file others may write is not taken: no question, nothing sent.
    void unsafeFileNotTrusted_data() {
        QTest::addColumn<ConnectionKind>("kind");
        QTest::newRow("FTPES") << ConnectionKind::Ftpes;
        QTest::newRow("SFTP") << ConnectionKind::Sftp;
    }
    void unsafeFileNotTrusted() {
        QFETCH(ConnectionKind, kind);
        // The TLS argument matters only to the FTPES row.
        RemoteSite site(kind, PyFtpServer::Tls::SelfSigned);
        QVERIFY2(site.server->isRunning(), qPrintable(site.server->errorString()));
        remoteTrusted(site);
        // The mode becomes writable by everyone after the key was trusted, so the stored key is
        // present but unusable.
        QVERIFY(::chmod(QFile::encodeName(site.options.knownHostsFile).constData(), 0666) == 0);
        auto remote = site.remote();
        const QString failure = failureOf([&] { remote->connect(); });
        QCOMPARE(failure, QStringLiteral("Die Datei „%1“ dürfen auch andere Benutzer ändern. "
                                         "Jemand anderes könnte sie verändert haben; kurz "
                                         "verwendet sie nicht für vertrauenswürdige Server oder "
                                         "Passwörter. Abhilfe: chmod 600 '%1'")
                              .arg(site.options.knownHostsFile));
        // Still one: the count includes the question from remoteTrusted, so this connect added
        // none, yet it failed.
        QCOMPARE(site.asked.size(), 1);
        QVERIFY(!sentLogin(*site.server));
    }

    // A process killed at any moment of its saves leaves a whole file: the old one or the new.
    void survivesCrashDuringSave() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("known"));
        const TrustStore store(path);
        // Forty entries give the file a size at which a save cut short would lose entries that the
        // checks below would miss.
        for (int i = 0; i < 40; ++i)
            store.store(QStringLiteral("sftp://host%1:22").arg(i),
                        {QStringLiteral("ssh-ed25519"), QStringLiteral("K")});
        for (int round = 0; round < 10; ++round) {
            // The child inherits the same TrustStore path and keeps rewriting one entry in it
            // while the parent kills it at an unpredictable moment.
            const pid_t child = fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                for (int n = 0; n < 100000; ++n)
                    store.store(QStringLiteral("sftp://host7:22"),
                                {QStringLiteral("ssh-ed25519"), QStringLiteral("V%1").arg(n)});
                // _exit ends the child without atexit handlers and without flushing stdio buffers
                // inherited from the parent.
                _exit(0);
            }
            // The delay grows from 2 ms to 15.5 ms over the ten rounds, so the kills land at
            // different points of a save.
            usleep(useconds_t(2000 + round * 1500));
            ::kill(child, SIGKILL);
            int status = 0;
            waitpid(child, &status, 0);
            // All forty hosts must still be found, whether the file holds the old value of host7
            // or the new one.
            for (int i = 0; i < 40; ++i)
                QVERIFY(store.find(QStringLiteral("sftp://host%1:22").arg(i)).has_value());
            QVERIFY(QFile::permissions(path).testFlag(QFileDevice::ReadOwner));
            QCOMPARE(QFile::permissions(path) & 0x0077, QFileDevice::Permissions());
        }
    }
};

// Runs the tests with a QCoreApplication, with no GUI, and the moc output for the Q_OBJECT class
// is included below.
QTEST_GUILESS_MAIN(TestTrust)
#include "tst_trust.moc"
