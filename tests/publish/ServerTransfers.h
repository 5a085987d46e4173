#pragma once

#include "RealFtpServer.h"

#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QString>

namespace kurz::test {

// One download as a server logged it itself: the file (relative to the web space) and the bytes
// the server sent of it.
struct ServerTransfer {
    QString name;
    qint64 bytes = 0;

    bool operator==(const ServerTransfer&) const = default;
};

// The downloads a server hosters run wrote into its own transfer log (realserver.py's
// configuration), in order:
//   vsftpd     vsftpd.log   ... OK DOWNLOAD: Client "127.0.0.1", "/config.php.stats/x.log", 893
//   bytes, ... ProFTPD    xferlog      ... 127.0.0.1 893 /run/.../web/config.php.stats/x.log b _ o
//   r kurztest ftp 0 * c Pure-FTPd  transfer.log 127.0.0.1 - kurztest [...] "GET
//   /run/.../web/config.php.stats/x.log" 200 893 OpenSSH    sftp-server.log  internal-sftp[..]:
//   close "/web/config.php.stats/x.log" bytes read 893 written 0
// A transfer the client broke off appears with the bytes sent until then where the server logs
// it at all (vsftpd "FAIL DOWNLOAD", ProFTPD's status "i", OpenSSH's close at the session's end).
class ServerTransfers {
  public:
    explicit ServerTransfers(const RealFtpServer& server) : m_server(server) {}

    QList<ServerTransfer> all() const {
        QFile file(m_server.filePath(QString::fromLatin1(logName())));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QRegularExpression& line = pattern();
        QList<ServerTransfer> transfers;
        for (const QByteArray& text : file.readAll().split('\n')) {
            const QRegularExpressionMatch match = line.match(QString::fromUtf8(text));
            if (match.hasMatch())
                transfers.append({inWebSpace(match.captured(QStringLiteral("path"))),
                                  match.captured(QStringLiteral("bytes")).toLongLong()});
        }
        return transfers;
    }

    // The log's file beside the web space.
    const char* logName() const {
        static const char* const names[] = {"vsftpd.log", "xferlog", "transfer.log",
                                            "sftp-server.log"};
        return names[int(m_server.software())];
    }

  private:
    const QRegularExpression& pattern() const {
        static const QRegularExpression patterns[] = {
            QRegularExpression(QString::fromLatin1(
                R"re((?:OK|FAIL) DOWNLOAD: Client "[^"]*", "(?<path>[^"]*)", (?<bytes>\d+) bytes)re")),
            // date (5 fields), seconds, host, bytes, path, type, action, direction "o"
            QRegularExpression(QString::fromLatin1(
                R"re(^(?:\S+\s+){5}\d+ \S+ (?<bytes>\d+) (?<path>\S+) [ab] \S+ o )re")),
            QRegularExpression(
                QString::fromLatin1(R"re("GET (?<path>[^"]*)" \d+ (?<bytes>\d+))re")),
            QRegularExpression(QString::fromLatin1(
                R"re(close "(?<path>[^"]*)" bytes read (?<bytes>\d+) written)re")),
        };
        return patterns[int(m_server.software())];
    }

    // "/config.php.stats/x.log" (vsftpd's chroot), ".../web/config.php.stats/x.log" (the real
    // path, or OpenSSH's chroot above the web space): "config.php.stats/x.log".
    static QString inWebSpace(const QString& path) {
        const qsizetype web = path.lastIndexOf(QStringLiteral("/web/"));
        return web >= 0 ? path.mid(web + 5) : path.mid(1);
    }

    const RealFtpServer& m_server;
};

} // namespace kurz::test
