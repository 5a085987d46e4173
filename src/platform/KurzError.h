#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace kurz {

// Base of every failure the program reports. The message is the exact German text the
// user sees; the window turns it into a message box in one place.
class KurzError : public std::exception {
  public:
    explicit KurzError(QString message)
        : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

  private:
    QString m_message;
    QByteArray m_utf8;
};

// "Datei <name> kann nicht geöffnet werden. <reason>"
class OpenError : public KurzError {
    using KurzError::KurzError;
};
// "Keine Zuordnung für Unicode-Zeichen in der Multibyte-Zielcodeseite vorhanden"
class DecodingError : public KurzError {
    using KurzError::KurzError;
};
// "Datei \"<name>\" kann nicht erstellt werden. <reason>"
class CreateError : public KurzError {
    using KurzError::KurzError;
};
// "Listenindex außerhalb des gültigen Bereichs (<index>)"
class IndexError : public KurzError {
    using KurzError::KurzError;
};
// "'<text>' ist kein gültiger Integerwert"
class ConversionError : public KurzError {
    using KurzError::KurzError;
};
// "Zwischenablage <reason> kann nicht geöffnet werden"
class ClipboardError : public KurzError {
    using KurzError::KurzError;
};
// A code or link that would break the PHP link table; shown as an error box.
class InvalidEntryError : public KurzError {
    using KurzError::KurzError;
};
// A link table that the resolver on the server could not read, or in which a new entry would not
// take effect (saved as UTF-16, no <?php, the entry would land outside PHP); nothing is uploaded.
// The message names the reason and how to mend the table.
class UnreadableTableError : public KurzError {
    using KurzError::KurzError;
};
// "Der Kurzlink „<code>“ ist bereits vergeben." PHP keeps the last assignment of a code, so a
// second entry would silently redirect the short link published before.
class TakenCodeError : public KurzError {
  public:
    explicit TakenCodeError(const QString& code)
        : KurzError(QStringLiteral("Der Kurzlink „") + code +
                    QStringLiteral("“ ist bereits vergeben.")) {}
};
// A setting that kurz.ini cannot keep; shown as a warning box.
class InvalidSettingError : public KurzError {
    using KurzError::KurzError;
};

// The desktop's keyring refused or did not answer; the message says why, never the password.
class KeyringError : public KurzError {
    using KurzError::KurzError;
};

// A file kurz keeps trust or a secret in (kurz-known-hosts, kurz.ini with the password) that
// others could have changed or could read: not the user's own, writable by group or others, or
// a symbolic link where kurz would write. The message names the file and the fix.
class UnsafeFileError : public KurzError {
    using KurzError::KurzError;
};

// The silent stop: a handler that has already shown its refusal ends with this. The window's
// guard swallows it without showing anything. Deliberately not a KurzError.
struct SilentAbort {};

} // namespace kurz
