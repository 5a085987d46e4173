#include "FileReplace.h"

#include "FileErrors.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <sys/file.h>
#include <unistd.h>

namespace kurz {

namespace {

// Writes all bytes at the device's position. A short write reports no error by itself (a file
// size limit, a full disk); writing the rest again brings the system's error out. Returns the
// error text, empty on success.
QString writeAll(QFileDevice& file, QByteArrayView bytes) {
    qsizetype written = 0;
    while (written < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0) {
            return file.errorString();
        }
        written += n;
    }
    return {};
}

// Makes the open file hold exactly bytes and waits until they are on the disk.
QString overwrite(QFile& file, const QByteArray& bytes) {
    if (!file.seek(0)) {
        return file.errorString();
    }
    QString failure = writeAll(file, bytes);
    if (failure.isEmpty() && (!file.resize(bytes.size()) || !file.flush())) {
        failure = file.errorString();
    }
    if (failure.isEmpty() && ::fsync(file.handle()) != 0) {
        failure = QString::fromLocal8Bit(std::strerror(errno));
    }
    return failure;
}

// Holds an exclusive lock on an open file while it lives, so that two programs writing the
// same file in place take turns.
class FileLock {
  public:
    explicit FileLock(int descriptor) : m_descriptor(descriptor) {
        while (::flock(m_descriptor, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~FileLock() { ::flock(m_descriptor, LOCK_UN); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

  private:
    int m_descriptor;
};

void writeInPlace(const QString& path, const QByteArray& bytes,
                  std::optional<QFileDevice::Permissions> permissions) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        throw FileCreateError(path, file.errorString());
    }
    const FileLock lock(file.handle());
    // Narrowed before the new bytes go in: a secret must not land in a file others can read.
    if (permissions && !file.setPermissions(*permissions)) {
        throw FileCreateError(path, file.errorString());
    }
    const QByteArray old = file.readAll();
    const QString failure = overwrite(file, bytes);
    if (!failure.isEmpty()) {
        // The old settings must survive: put them back (they fitted before).
        overwrite(file, old);
        throw FileCreateError(path, failure);
    }
}

} // namespace

void ReplaceFile(const QString& path, const QByteArray& bytes,
                 std::optional<QFileDevice::Permissions> permissions) {
    ReplaceFile(path, {QByteArrayView(bytes)}, permissions);
}

void ReplaceFile(const QString& path, std::initializer_list<QByteArrayView> parts,
                 std::optional<QFileDevice::Permissions> permissions) {
    // QSaveFile writes a temporary file beside the target, syncs it and renames it over the
    // target only when everything was written: the old file survives any failure untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (QFileInfo(path).isFile()) {
            // Only beside a file in a read-only folder (a kurz.ini): small, so joined here.
            QByteArray bytes;
            for (const QByteArrayView part : parts) {
                bytes += part;
            }
            writeInPlace(path, bytes, permissions);
            return;
        }
        throw FileCreateError(path, file.errorString());
    }
    if (permissions && !file.setPermissions(*permissions)) {
        throw FileCreateError(path, file.errorString());
    }
    for (const QByteArrayView part : parts) {
        const QString failure = writeAll(file, part);
        if (!failure.isEmpty()) {
            throw FileCreateError(path, failure);
        }
    }
    if (!file.commit()) {
        throw FileCreateError(path, file.errorString());
    }
}

} // namespace kurz
