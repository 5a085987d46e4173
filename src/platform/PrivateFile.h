#pragma once

#include <QString>

namespace kurz {

// What kurz does with a file that holds trust or a secret.
enum class PrivateFileUse {
    // Reading what it vouches for: a symbolic link is followed, the file it leads to is judged.
    Read,
    // Writing into it: the name itself is judged, and a symbolic link is refused (kurz never
    // writes through one; replacing the link by a file of its own would silently part it from
    // the file it led to, so the user decides).
    Write,
};

// OpenSSH's StrictModes for kurz's own files (kurz-known-hosts, kurz.ini when it gets the
// password): the file must belong to the user (or to root) and must not be writable by its
// group or by others; otherwise anyone else could have put a server's key into it, or could
// swap the file for one of theirs. Throws UnsafeFileError naming the file and the fix (chown,
// chmod 600, the link). A file that does not exist passes: kurz makes it, private.
void CheckPrivateFile(const QString& path, PrivateFileUse use);

} // namespace kurz
