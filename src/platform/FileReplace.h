#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFileDevice>
#include <QString>
#include <initializer_list>
#include <optional>

namespace kurz {

// Replaces the file at path by bytes so that it always holds either its old whole content or
// the new whole one, also when two programs save at the same moment: the bytes go to a
// temporary file beside it, which is synced and then renamed over it.
//
// When no temporary file can be made beside an existing file (a kurz.ini in a read-only program
// folder), the file is written in place instead, under an exclusive lock,
// then flushed and synced; when that write fails, the old bytes are written back before the
// error is raised. Throws CreateError.
//
// permissions: exactly these for the new file, and set on an existing file before it is written
// in place. None: an existing file keeps its own, a new one gets the default of the process.
void ReplaceFile(const QString& path, const QByteArray& bytes,
                 std::optional<QFileDevice::Permissions> permissions = std::nullopt);

// The same for the bytes of parts one after the other, without joining them first: a large
// table behind a short header is not copied on its way to the disk.
void ReplaceFile(const QString& path, std::initializer_list<QByteArrayView> parts,
                 std::optional<QFileDevice::Permissions> permissions = std::nullopt);

} // namespace kurz
