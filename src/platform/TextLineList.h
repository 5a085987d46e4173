#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <QStringList>
#include <optional>

namespace kurz {

// The encodings a text line list can read and write. SystemCodePage is the single-byte code
// page of TextLineList::systemCodePage() (windows-1252 unless set otherwise).
enum class TextEncoding { None, Utf8, Utf16LE, Utf16BE, SystemCodePage };

// An ordered list of text lines with whole-text access and loading from and saving to files
// and byte buffers. Lines are indexed from 0. The list remembers the encoding of its last load.
class TextLineList {
  public:
    int count() const { return static_cast<int>(m_lines.size()); }
    bool isEmpty() const { return m_lines.isEmpty(); }
    const QStringList& lines() const { return m_lines; }

    // Index checks: line/setLine need 0 <= i < count, insert needs 0 <= i <= count.
    // Otherwise IndexError "Listenindex außerhalb des gültigen Bereichs (i)"; list unchanged.
    QString line(int index) const;
    void setLine(int index, const QString& text);
    void insert(int index, const QString& text);
    void append(const QString& text);
    void clear();

    // Every line followed by CR LF, the last one too; empty list -> empty text.
    QString text() const;
    // Clears the list and cuts the text at CR LF, a lone CR and a lone LF (LF CR is two breaks
    // with an empty line between). A break at the very end adds no empty line; the empty text
    // gives no lines.
    void setText(const QString& text);

    TextEncoding encoding() const { return m_encoding; }

    // Reads the whole file as UTF-8 (a leading EF BB BF is skipped). Throws OpenError when the
    // file cannot be opened or read, DecodingError when the bytes are not valid UTF-8; in both
    // cases the lines and the remembered encoding stay as they were.
    void loadFromFileUtf8(const QString& path);
    // Writes EF BB BF and the whole text in UTF-8. The file is replaced atomically: a failure
    // half-way never leaves a half-written file. Throws CreateError. When permissions are given,
    // the new file gets exactly those; otherwise an existing file keeps its own and a new one
    // gets the default of the process.
    void saveToFileUtf8(const QString& path,
                        std::optional<QFileDevice::Permissions> permissions = std::nullopt) const;

    // Loads bytes without a given encoding: a byte-order mark (UTF-8, UTF-16 LE, UTF-16 BE)
    // decides, otherwise the system code page, which never fails. Throws DecodingError only
    // for a UTF-8 mark followed by invalid UTF-8 (lines and encoding unchanged).
    void loadFromBytes(const QByteArray& bytes);
    // Saves in the remembered encoding (system code page when none), mark first where the
    // encoding has one; CR LF after every line. Characters the code page cannot hold are
    // written as their best-fit look-alike, otherwise as '?'.
    QByteArray saveToBytes() const;

    // The system code page, by ICU name. Default "windows-1252". Only single-byte code pages
    // are accepted: setSystemCodePage throws std::invalid_argument for an unknown name or a
    // multi-byte encoding and keeps the previous code page.
    static QByteArray systemCodePage();
    static void setSystemCodePage(const QByteArray& name);

  private:
    void checkIndex(int index, int limit) const;
    void loadUtf8(QByteArrayView bytes);

    QStringList m_lines;
    TextEncoding m_encoding = TextEncoding::None;
};

} // namespace kurz
