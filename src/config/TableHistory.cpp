#include "TableHistory.h"

#include "FileReplace.h"
#include "PrivateFile.h"
#include "ShownText.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace kurz {

namespace {

// The first line of every version file, and the words for the kinds of change in it.
const QByteArray Magic = "kurz-history 1";
const char* const KindWords[] = {"added", "retargeted", "removed", "other"};
constexpr qint64 MaxHeaderLine = 64 * 1024;

const QFileDevice::Permissions PrivateFileMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

const QRegularExpression& versionName() {
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9]{8}-[0-9]{9}-[0-9a-f]{8}\\.version$"));
    return pattern;
}

// The folder name of a web space: a readable part (letters, digits, . - _ @, at most 48) and a
// hash of the whole name, so that two web spaces never share a folder and no name can leave it.
QString folderName(const QString& webSpace) {
    QString readable;
    for (const QChar c : webSpace.left(48)) {
        const bool plain = c.isLetterOrNumber() && c.unicode() < 128;
        readable.append(plain || c == u'.' || c == u'-' || c == u'_' || c == u'@' ? c : u'_');
    }
    while (readable.startsWith(u'.')) {
        readable[0] = u'_';
    }
    const QByteArray hash = QCryptographicHash::hash(webSpace.toUtf8(), QCryptographicHash::Sha256);
    return readable + u'-' + QString::fromLatin1(hash.toHex().left(16));
}

QByteArray header(const TableChangeRecord& change, const QDateTime& time) {
    return Magic + "\ntime " + time.toUTC().toString(Qt::ISODateWithMs).toLatin1() + "\nchange " +
           KindWords[int(change.kind)] + "\ncode " + change.code.toUtf8().toPercentEncoding() +
           "\nlink " + change.link.toUtf8().toPercentEncoding() + "\n\n";
}

// The value of a header line "<key> <value>\n"; nullopt when the line is another.
std::optional<QByteArray> headerValue(const QByteArray& line, const QByteArray& key) {
    if (!line.startsWith(key + ' ') || !line.endsWith('\n')) {
        return std::nullopt;
    }
    return line.mid(key.size() + 1).chopped(1);
}

QString decoded(const QByteArray& percentEncoded) {
    return QString::fromUtf8(QByteArray::fromPercentEncoding(percentEncoded));
}

// Whether path is a plain file of the user's that nobody else may have changed.
bool isPrivateFile(const QString& path) {
    try {
        CheckPrivateFile(path, PrivateFileUse::Write);
    } catch (const UnsafeFileError&) {
        return false;
    }
    return QFileInfo(path).isFile();
}

// Reads the header of an open version file; nullopt when it is not one kurz wrote.
std::optional<HistoryVersion> readHeader(QFile& file) {
    std::optional<QByteArray> values[5];
    const QByteArray keys[] = {QByteArray(), "time", "change", "code", "link"};
    if (file.readLine(MaxHeaderLine) != Magic + '\n') {
        return std::nullopt;
    }
    for (int i = 1; i < 5; ++i) {
        values[i] = headerValue(file.readLine(MaxHeaderLine), keys[i]);
        if (!values[i]) {
            return std::nullopt;
        }
    }
    if (file.readLine(MaxHeaderLine) != "\n") {
        return std::nullopt;
    }
    HistoryVersion version;
    version.path = file.fileName();
    version.time = QDateTime::fromString(QString::fromLatin1(*values[1]), Qt::ISODateWithMs);
    const auto kind = std::find(std::begin(KindWords), std::end(KindWords), *values[2]);
    if (!version.time.isValid() || kind == std::end(KindWords)) {
        return std::nullopt;
    }
    version.change = {TableChangeKind(kind - std::begin(KindWords)), decoded(*values[3]),
                      decoded(*values[4])};
    return version;
}

std::optional<HistoryVersion> readVersion(const QString& path) {
    if (!isPrivateFile(path)) {
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return readHeader(file);
}

HistoryError keepFailure(const QString& reason) {
    return HistoryError(QStringLiteral("Der Verlauf der Linktabelle kann nicht gespeichert "
                                       "werden. ") +
                        reason);
}

// Makes folder for the user only (0700) when it is missing. An existing one must be a folder of
// the user's, not a symbolic link, and is narrowed to 0700 (a version file someone else put in
// is passed over when read, see isPrivateFile).
void makePrivateFolder(const QString& folder) {
    const QByteArray name = QFile::encodeName(folder);
    if (::mkdir(name.constData(), S_IRWXU) != 0 && errno != EEXIST) {
        throw HistoryError(QStringLiteral("Der Ordner „%1“ kann nicht angelegt werden. %2")
                               .arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
    }
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        throw HistoryError(QStringLiteral("„%1“ ist kein Ordner, sondern eine Datei oder ein "
                                          "symbolischer Link.")
                               .arg(folder));
    }
    if (info.st_uid != ::geteuid()) {
        throw HistoryError(QStringLiteral("Der Ordner „%1“ gehört nicht Ihnen.").arg(folder));
    }
    if ((info.st_mode & 07777) != S_IRWXU && ::chmod(name.constData(), S_IRWXU) != 0) {
        throw HistoryError(
            QStringLiteral("Die Rechte des Ordners „%1“ lassen sich nicht auf 700 setzen.")
                .arg(folder));
    }
}

} // namespace

QString DescribeChange(const TableChangeRecord& change) {
    // A code from a hand-written table may hold anything a PHP string does.
    const QString code = ShownText(change.code, MaxShownCode);
    switch (change.kind) {
    case TableChangeKind::Added:
        return QStringLiteral("Neuer Link ") + code;
    case TableChangeKind::Retargeted:
        return QStringLiteral("Ziel von ") + code + QStringLiteral(" geändert");
    case TableChangeKind::Removed:
        return code + QStringLiteral(" gelöscht");
    case TableChangeKind::Other:
        break;
    }
    return QStringLiteral("Linktabelle geändert");
}

QString HistoryFolderBeside(const QString& iniPath) {
    return QFileInfo(iniPath).absoluteDir().filePath(QStringLiteral("kurz-history"));
}

TableHistory::TableHistory(const QString& iniPath, const QString& webSpace)
    : m_folder(QDir(HistoryFolderBeside(iniPath)).filePath(folderName(webSpace))) {}

void TableHistory::makeFolders() const {
    try {
        makePrivateFolder(QFileInfo(m_folder).absolutePath());
        makePrivateFolder(m_folder);
    } catch (const KurzError& error) {
        throw keepFailure(error.message());
    }
}

HistoryVersion TableHistory::keep(const QByteArray& table, const TableChangeRecord& change,
                                  const QDateTime& time) const {
    makeFolders();
    const QString name =
        time.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmsszzz")) + u'-' +
        QString::number(QRandomGenerator::system()->generate(), 16).rightJustified(8, u'0') +
        QStringLiteral(".version");
    HistoryVersion version{QDir(m_folder).filePath(name), time.toUTC(), change};
    try {
        const QByteArray head = header(change, time);
        ReplaceFile(version.path, {QByteArrayView(head), QByteArrayView(table)}, PrivateFileMode);
    } catch (const KurzError& error) {
        throw keepFailure(error.message());
    }
    removeBeyondLimit();
    return version;
}

void TableHistory::removeBeyondLimit() const {
    const std::vector<HistoryVersion> kept = versions();
    for (std::size_t i = 0; i + Limit < kept.size(); ++i) {
        // One left behind is removed after the next change; the new version is safe either way.
        QFile::remove(kept[i].path);
    }
}

std::vector<HistoryVersion> TableHistory::versions() const {
    std::vector<HistoryVersion> found;
    const QStringList names = QDir(m_folder).entryList(QDir::Files | QDir::System | QDir::Hidden);
    for (const QString& name : names) {
        if (!versionName().match(name).hasMatch()) {
            continue;
        }
        if (std::optional<HistoryVersion> version = readVersion(QDir(m_folder).filePath(name))) {
            found.push_back(std::move(*version));
        }
    }
    std::sort(found.begin(), found.end(), [](const HistoryVersion& a, const HistoryVersion& b) {
        return a.time != b.time ? a.time < b.time : a.path < b.path;
    });
    return found;
}

QByteArray TableHistory::tableOf(const HistoryVersion& version) const {
    const QString gone =
        QStringLiteral("Die Version vom %1 im Verlauf der Linktabelle ist nicht mehr lesbar (%2).")
            .arg(version.time.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")),
                 version.path);
    if (!isPrivateFile(version.path)) {
        throw HistoryError(gone);
    }
    QFile file(version.path);
    if (!file.open(QIODevice::ReadOnly) || !readHeader(file)) {
        throw HistoryError(gone);
    }
    const QByteArray table = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw HistoryError(gone);
    }
    return table;
}

} // namespace kurz
