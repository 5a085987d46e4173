#include "KnownHostsFile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMessageAuthenticationCode>

namespace kurz {

namespace {

// Longer lines are no host lines of any real file; they are skipped whole.
constexpr qsizetype MaxLineBytes = 1024 * 1024;

enum class Marker { None, Revoked, CertAuthority, Invalid };

// "name" for port 22, "[name]:port" otherwise: how OpenSSH writes a host.
QByteArray hostName(const QString& host, int port) {
    if (port == 22)
        return host.toLower().toUtf8();
    return '[' + host.toLower().toUtf8() + "]:" + QByteArray::number(port);
}

bool matchesHashed(const QByteArray& pattern, const QByteArray& name) {
    const QList<QByteArray> parts = pattern.split('|');
    if (parts.size() != 4 || parts[1] != "1")
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2]);
    const QByteArray hash = QMessageAuthenticationCode::hash(name, salt, QCryptographicHash::Sha1);
    return hash == QByteArray::fromBase64(parts[3]);
}

// One pattern against a name: "*" any run of characters, "?" any one character.
bool matchesWildcards(const char* pattern, const char* name) {
    for (;;) {
        if (*pattern == '\0')
            return *name == '\0';
        if (*pattern == '*') {
            ++pattern;
            for (const char* rest = name;; ++rest) {
                if (matchesWildcards(pattern, rest))
                    return true;
                if (*rest == '\0')
                    return false;
            }
        }
        if (*name == '\0' || (*pattern != '?' && *pattern != *name))
            return false;
        ++pattern;
        ++name;
    }
}

// A comma-separated pattern list: a match of a negated pattern excludes the name whatever
// else matches; otherwise one matching pattern is enough.
bool matchesList(const QByteArray& patterns, const QByteArray& name) {
    bool positive = false;
    for (QByteArray pattern : patterns.toLower().split(',')) {
        const bool negated = pattern.startsWith('!');
        if (negated)
            pattern.remove(0, 1);
        if (!matchesWildcards(pattern.constData(), name.constData()))
            continue;
        if (negated)
            return false;
        positive = true;
    }
    return positive;
}

bool matches(const QByteArray& hosts, const QByteArray& name) {
    if (hosts.startsWith('|'))
        return matchesHashed(hosts, name);
    return matchesList(hosts, name);
}

Marker markerOf(const QByteArray& field) {
    if (!field.startsWith('@'))
        return Marker::None;
    if (field == "@revoked")
        return Marker::Revoked;
    if (field == "@cert-authority")
        return Marker::CertAuthority;
    return Marker::Invalid;
}

// Reads the next line whole, without its line end; false at the end of the file. A line longer
// than MaxLineBytes comes back empty (it is read to its end and dropped).
bool readWholeLine(QFile& file, QByteArray& line) {
    if (file.atEnd())
        return false;
    line.clear();
    bool tooLong = false;
    while (!file.atEnd()) {
        const QByteArray part = file.readLine(64 * 1024);
        if (part.isEmpty())
            break;
        if (!tooLong)
            line += part;
        if (line.size() > MaxLineBytes) {
            tooLong = true;
            line.clear();
        }
        if (part.endsWith('\n'))
            break;
    }
    if (tooLong)
        line.clear();
    return true;
}

} // namespace

KnownHostsFile::Match KnownHostsFile::check(const QString& host, int port,
                                            const QByteArray& key) const {
    Match result;
    if (m_path.isEmpty())
        return result;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    const QByteArray name = hostName(host, port);
    bool known = false;
    bool revoked = false;
    QByteArray line;
    while (readWholeLine(file, line)) {
        QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.isEmpty() || fields[0].isEmpty() || fields[0].startsWith('#'))
            continue;
        const Marker marker = markerOf(fields[0]);
        if (marker != Marker::None)
            fields.removeFirst();
        if (marker == Marker::Invalid || marker == Marker::CertAuthority || fields.size() < 3 ||
            !matches(fields[0], name))
            continue;
        const bool same = QByteArray::fromBase64(fields[2]) == key;
        if (marker == Marker::Revoked) {
            revoked = revoked || same;
        } else if (same) {
            known = true;
        } else if (result.knownKey.isEmpty()) {
            result.knownType = QString::fromUtf8(fields[1]);
            result.knownKey = fields[2];
        }
    }
    if (revoked || known) {
        result = Match{};
        result.status = revoked ? Status::Revoked : Status::Known;
    } else if (!result.knownKey.isEmpty()) {
        result.status = Status::Changed;
    }
    return result;
}

} // namespace kurz
