#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace kurz {

struct CodePage;  // a single-byte code page, read from ICU (TextLineList.cpp)
struct TextPiece; // a run of a list as it is saved (TextLineList.cpp)

// The encodings a text line list can read and write. SystemCodePage is the single-byte code
// page of TextLineList::systemCodePage() (windows-1252 unless set otherwise).
enum class TextEncoding { None, Utf8, Utf16LE, Utf16BE, SystemCodePage };

// An ordered list of text lines with whole-text access and loading from and saving to files
// and byte buffers. Lines are indexed from 0. The list remembers the encoding of its last load.
//
// Loaded lines stay in the loaded bytes, which the list shares with the caller's QByteArray
// instead of copying them, and are decoded each time one is asked for; beside the bytes the list
// holds one offset per line and the lines set or inserted since. A large link table thus costs
// little more than its bytes, and a copy of the list only its offsets.
class TextLineList {
  public:
    int count() const { return static_cast<int>(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }
    // Every line, decoded: for short lists. A large table is read line by line (line()).
    QStringList lines() const;

    // Index checks: line/setLine need 0 <= i < count, insert needs 0 <= i <= count.
    // Otherwise IndexError "Listenindex außerhalb des gültigen Bereichs (i)"; list unchanged.
    QString line(int index) const;
    void setLine(int index, const QString& text);
    void insert(int index, const QString& text);
    void append(const QString& text);
    // Removes the line at index (0 <= index < count, otherwise IndexError as above).
    void remove(int index);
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
    // written as their best-fit look-alike, otherwise as '?'. A loaded line left as it was
    // keeps its bytes (only its line break becomes CR LF).
    QByteArray saveToBytes() const&;
    // The same bytes from a list that is not needed any more (it is left empty): the list drops
    // its line offsets before it writes, and where it alone holds the loaded bytes, they already
    // end every line with CR LF, and the change is one run of lines set, inserted or removed, the
    // loaded bytes are changed in place. So a large table is held at most twice, and mostly once.
    QByteArray saveToBytes() &&;

    // The system code page, by ICU name. Default "windows-1252". Only single-byte code pages
    // are accepted: setSystemCodePage throws std::invalid_argument for an unknown name or a
    // multi-byte encoding and keeps the previous code page.
    static QByteArray systemCodePage();
    static void setSystemCodePage(const QByteArray& name);

  private:
    void checkIndex(int index, int limit) const;
    void loadUtf8(const QByteArray& bytes);
    void loadSource(const QByteArray& bytes, qsizetype markSize, TextEncoding encoding,
                    std::shared_ptr<const CodePage> page);
    qint64 ownItem(const QString& text);
    std::vector<TextPiece> pieces() const;
    TextEncoding savedEncoding() const;
    bool sourceIn(TextEncoding encoding, const CodePage* page) const;
    QByteArray write(TextEncoding encoding, const std::vector<TextPiece>& pieces,
                     qsizetype lineCount) const;

    // The loaded bytes, their mark skipped from m_bodyStart on, and the code page they were read
    // in (system code page only).
    QByteArray m_source;
    qsizetype m_bodyStart = 0;
    std::shared_ptr<const CodePage> m_page;
    // Every line of the source ends with CR LF (in its encoding), no byte is left over.
    bool m_crLfOnly = true;
    // One item per line: the offset in m_source where a loaded line starts (>= 0), or ~i for the
    // line m_own[i], set or inserted since the load.
    std::vector<qint64> m_items;
    QStringList m_own;
    TextEncoding m_encoding = TextEncoding::None;
};

} // namespace kurz
