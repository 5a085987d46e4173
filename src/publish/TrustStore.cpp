/*
 * Reads and rewrites the TrustStore's known-hosts file as whole lists of lines. Every public call
 * reads the file afresh through readLines(), which checks the file with CheckPrivateFile before
 * reading. store() and remove() also check it for writing and save the whole list back with
 * owner-only permissions. Lookups skip lines that are not in the three-field form, but both
 * rewrites keep them.
 */
#include "TrustStore.h"

#include "KurzError.h"
#include "PrivateFile.h"
#include "TextLineList.h"

#include <QFile>

namespace kurz {

namespace {

const QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Throws UnsafeFileError for a file others could have written into.
TextLineList readLines(const QString& path) {
    TextLineList lines;
    // An empty path or missing file gives an empty list, so lookups find nothing instead of
    // failing.
    if (!path.isEmpty() && QFile::exists(path)) {
        CheckPrivateFile(path, PrivateFileUse::Read);
        lines.loadFromFileUtf8(path);
    }
    return lines;
}

// "<trust key> <type> <value>"; false for lines of any other form.
bool splitLine(const QString& line, QString& trustKey, TrustedKey& key) {
    // Runs of spaces collapse, so "a  b c" gives three fields, while a line with a fourth field is
    // ignored.
    const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 3)
        return false;
    trustKey = parts[0];
    key = TrustedKey{parts[1], parts[2]};
    return true;
}

} // namespace

std::optional<TrustedKey> TrustStore::find(const QString& trustKey) const {
    const TextLineList lines = readLines(m_path);
    for (const QString& line : lines.lines()) {
        QString lineKey;
        TrustedKey key;
        // With duplicate lines for a trust key, the first one wins.
        if (splitLine(line, lineKey, key) && lineKey == trustKey)
            return key;
    }
    return std::nullopt;
}

std::vector<std::pair<QString, TrustedKey>> TrustStore::entries() const {
    std::vector<std::pair<QString, TrustedKey>> found;
    const TextLineList lines = readLines(m_path);
    for (const QString& line : lines.lines()) {
        QString lineKey;
        TrustedKey key;
        if (splitLine(line, lineKey, key))
            found.emplace_back(lineKey, key);
    }
    return found;
}

int TrustStore::remove(const std::function<bool(const QString& trustKey)>& matches) const {
    if (m_path.isEmpty() || !QFile::exists(m_path))
        return 0;
    // Checked for writing before anything is read, so a file that must not be written throws
    // before any change.
    CheckPrivateFile(m_path, PrivateFileUse::Write);
    const TextLineList old = readLines(m_path);
    TextLineList kept;
    int removed = 0;
    for (const QString& line : old.lines()) {
        QString lineKey;
        TrustedKey key;
        if (splitLine(line, lineKey, key) && matches(lineKey))
            ++removed;
        else
            kept.append(line);
    }
    // With no match, the file is left untouched, its permissions included.
    if (removed > 0)
        kept.saveToFileUtf8(m_path, OwnerOnly);
    return removed;
}

void TrustStore::store(const QString& trustKey, const TrustedKey& key) const {
    if (m_path.isEmpty())
        throw CreateError(
            QStringLiteral("Es ist keine Datei für vertrauenswürdige Server festgelegt."));
    CheckPrivateFile(m_path, PrivateFileUse::Write);
    const TextLineList old = readLines(m_path);
    TextLineList lines;
    for (const QString& line : old.lines()) {
        QString lineKey;
        TrustedKey existing;
        // Every line for this trust key is dropped and the new one appended, so a replaced key
        // moves to the end of the file.
        if (!splitLine(line, lineKey, existing) || lineKey != trustKey)
            lines.append(line);
    }
    lines.append(trustKey + QLatin1Char(' ') + key.type + QLatin1Char(' ') + key.value);
    lines.saveToFileUtf8(m_path, OwnerOnly);
}

} // namespace kurz
