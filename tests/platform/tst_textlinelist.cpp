/*
 * Tests TextLineList, a list of lines that splits text at CR, LF and CR LF (LF CR is two breaks)
 * and joins it again with CR LF after every line. Loading bytes picks the encoding from a leading
 * UTF-8 or UTF-16 mark, otherwise a settable single-byte system code page, and saving writes the
 * loaded encoding back, keeping the bytes of unchanged lines. Files are read and written as UTF-8,
 * and failures throw typed errors whose exact messages are checked, leaving the list as it was.
 * The static code page is shared by all tests and cleanup resets it after each one; file tests
 * share one temporary folder. Helpers build expectations independently: a plain reference
 * splitter, a random text generator and a small edit language.
 */
#include "FileSizeLimit.h"
#include "KurzError.h"
#include "TextLineList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <functional>
#include <random>
#include <stdexcept>
#include <string_view>
#include <sys/stat.h>

using kurz::TextEncoding;
using kurz::TextLineList;
using namespace std::string_view_literals;

// Lets TextEncoding serve as a QTest data column in addColumn and QFETCH.
Q_DECLARE_METATYPE(kurz::TextEncoding)

namespace {

// Text that may hold code 0.
QString units(std::u16string_view text) {
    // Passing the view's size keeps every unit after an embedded code 0; the sv literals keep them
    // too, whereas a plain literal would end at the first 0.
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Every DecodingError must carry exactly this message, whatever the invalid bytes were and however
// they were loaded.
const QString DecodingMessage =
    QStringLiteral("Keine Zuordnung für Unicode-Zeichen in der Multibyte-Zielcodeseite vorhanden");

// The reason text the C library gives for an errno value, decoded from the local 8-bit encoding;
// OpenError and CreateError messages must end with it.
QString systemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// CreateError messages name the absolute path with the platform's separators; this builds that
// form from a path inside the test folder.
QString nativeAbsolute(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A marker rather than empty bytes, so a missing file never compares equal to an expected
        // empty or short content.
        return QByteArray("<unreadable>");
    }
    return file.readAll();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // Succeeds only if the file opens and every byte is written; a short write counts as failure.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

int fileMode(const QString& path) {
    struct stat status {};
    // Uses stat directly to see the raw permission bits; -1 on failure can match no expected mode.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) {
        return -1;
    }
    // Keeps the permission and special bits, so the value compares directly with octal constants
    // such as 0600.
    return static_cast<int>(status.st_mode & 07777);
}

// The lines of a text cut the plain way, one character after the other.
QStringList plainLines(const QString& text) {
    QStringList lines;
    QString line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n') {
            line.append(c);
            continue;
        }
        lines.append(line);
        line.clear();
        // Only CR followed by LF is merged; LF followed by CR stays two breaks because only a CR
        // looks ahead.
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
            ++i;
        }
    }
    // A text ending in a break adds no empty last line, matching how the list treats "a\r\n".
    if (!line.isEmpty()) {
        lines.append(line);
    }
    return lines;
}

// Bytes from pieces that stress the line cutting: ASCII runs around 16 bytes long, every kind
// of line break, and (for UTF-8) characters of two, three and four bytes, or (for the code
// page) any byte.
QByteArray randomText(std::mt19937& random, bool utf8) {
    // Characters of two, three and four bytes, plus the same three bytes the tests use as the
    // UTF-8 mark, so the mark also turns up in the middle and at the start of the random text.
    static const char* const Utf8Pieces[] = {"\xC3\xA4", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                                             "\xEF\xBB\xBF"};
    // Includes LF CR, which counts as two breaks, so empty lines come up often.
    static const char* const Breaks[] = {"\r\n", "\r", "\n", "\n\r"};
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_int_distribution<int> runLength(0, 40);
    std::uniform_int_distribution<int> anyByte(0, 255);
    QByteArray bytes;
    // Between 0 and 30 pieces, so empty texts are among the cases.
    const int pieces = std::uniform_int_distribution<int>(0, 30)(random);
    for (int i = 0; i < pieces; ++i) {
        const int k = kind(random);
        // Kinds 0 to 4 give runs of the letters a to e, 0 to 40 long (so empty runs too); 5 gives
        // a random break, 6 always CR LF; 7 to 9 give a multi-byte piece or, for the code page,
        // one random byte.
        if (k < 5) {
            bytes.append(QByteArray(runLength(random), static_cast<char>('a' + k)));
        } else if (k < 7) {
            bytes.append(Breaks[k == 5 ? random() % 4 : 0]);
        } else if (utf8) {
            bytes.append(Utf8Pieces[random() % 4]);
        } else {
            // Any byte, including CR, LF, code 0 and the lead bytes of a mark, so the code page
            // path meets every value.
            bytes.append(static_cast<char>(anyByte(random)));
        }
    }
    return bytes;
}

// A list holding one line, remembered as UTF-16 LE: the state a failed load must leave alone.
TextLineList listBeforeFailure() {
    TextLineList list;
    // The explicit length 4 is needed because the bytes hold a 0 that would otherwise end the
    // literal.
    list.loadFromBytes(QByteArray("\xFF\xFE"
                                  "x\0",
                                  4));
    return list;
}

void verifyUnchanged(const TextLineList& list) {
    QCOMPARE(list.lines(), QStringList{QStringLiteral("x")});
    // The encoding is checked as well, because a failed UTF-8 load that had already switched to
    // Utf8 would otherwise go unnoticed.
    QCOMPARE(list.encoding(), TextEncoding::Utf16LE);
}

// Applies edits written as "1+text" (insert at 1), "1=text" (set line 1), "1-" (remove line 1),
// separated by "|", in their order.
void applyEdits(TextLineList& list, const QString& edits) {
    for (const QString& edit : edits.split(u'|', Qt::SkipEmptyParts)) {
        // Splits at the first sign: the part before it is the index and the part after it the
        // text, which a removal ignores. Example: "2-|1+X" on a, b, c removes c, then inserts X at
        // 1, giving a, X, b.
        const qsizetype at = edit.indexOf(QRegularExpression(QStringLiteral("[-+=]")));
        const int index = edit.left(at).toInt();
        const QString text = edit.mid(at + 1);
        switch (edit.at(at).unicode()) {
        case u'+':
            list.insert(index, text);
            break;
        case u'=':
            list.setLine(index, text);
            break;
        // Any sign other than + and = is taken as a removal.
        default:
            list.remove(index);
        }
    }
}

// Lowers the size limit of files this process writes, so that a save fails half-way; writes
// beyond it fail with EFBIG instead of raising SIGXFSZ. Works for root as well.
// Runs the test body in the temporary folder and returns to the old current folder after.
class CurrentFolder {
  public:
    // The old folder is taken before changing it, so the destructor restores it even when a failed
    // check returns early or an exception leaves the test; copying is deleted so that only one
    // object restores it.
    explicit CurrentFolder(const QString& path) : m_old(QDir::currentPath()) {
        QDir::setCurrent(path);
    }
    ~CurrentFolder() { QDir::setCurrent(m_old); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

  private:
    QString m_old;
};

} // namespace

// QTest runs the private slots in the order declared, filling each function's rows from the _data
// slot of the same name first.
class TestTextLineList : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanup();

    void wholeText_data();
    void wholeText();
    void setText_data();
    void setText();

    void lineAccess();
    void loadedLinesAreIndependent();
    void indexError_data();
    void indexError();

    void loadFromBytes_data();
    void loadFromBytes();
    void strictUtf8Accepts_data();
    void strictUtf8Accepts();
    void invalidUtf8_data();
    void invalidUtf8();
    void manyShortLinesAfterFewLongOnes();
    void randomTextsMatchPlainDecoding_data();
    void randomTextsMatchPlainDecoding();

    void saveToBytes_data();
    void saveToBytes();
    void savedChangesKeepLoadedBytes_data();
    void savedChangesKeepLoadedBytes();
    void linesKeepTheCodePageOfTheLoad();
    void bestFit_data();
    void bestFit();
    void everyWindows1252ByteRoundTrips();
    void otherCodePages();
    void unusableCodePagesAreRefused_data();
    void unusableCodePagesAreRefused();

    void fileRoundTrip();
    void saveEmptiesExistingFile();
    void openError_data();
    void openError();
    void createError_data();
    void createError();
    void failedSaveKeepsOldFile();
    void permissions_data();
    void permissions();

  private:
    // Every file a test uses lies in the temporary folder and vanishes with it.
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // One folder for the whole test object: files outlive a single test function, so each test
    // uses names of its own.
    QTemporaryDir m_dir;
};

void TestTextLineList::initTestCase() {
    // Without the folder every file test would fail for an unrelated reason, so the run stops
    // here.
    QVERIFY(m_dir.isValid());
}

void TestTextLineList::cleanup() {
    // Runs after each test function, so a test that switches the code page cannot leak it into the
    // next; the other tests assume windows-1252.
    TextLineList::setSystemCodePage("windows-1252");
}

// ---------------------------------------------------------------------------------------------
// Whole text

void TestTextLineList::wholeText_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("text");

    // An empty list gives empty text, while one empty line gives a lone CR LF, because every line,
    // the last too, ends with a break.
    QTest::newRow("empty list") << QStringList{} << QString();
    QTest::newRow("one empty line") << QStringList{""} << QStringLiteral("\r\n");
    QTest::newRow("last line ended too") << QStringList{"a", "b"} << QStringLiteral("a\r\nb\r\n");
    QTest::newRow("empty line kept")
        << QStringList{"a", "", "b"} << QStringLiteral("a\r\n\r\nb\r\n");
}

void TestTextLineList::wholeText() {
    QFETCH(QStringList, lines);
    QFETCH(QString, text);
    TextLineList list;
    for (const QString& line : lines) {
        list.append(line);
    }
    QCOMPARE(list.text(), text);
}

void TestTextLineList::setText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("empty text") << QString() << QStringList{};
    QTest::newRow("no break at end") << QStringLiteral("a") << QStringList{"a"};
    QTest::newRow("CR LF") << QStringLiteral("a\r\nb\r\n") << QStringList{"a", "b"};
    QTest::newRow("lone CR") << QStringLiteral("a\rb\r") << QStringList{"a", "b"};
    QTest::newRow("lone LF") << QStringLiteral("a\nb\n") << QStringList{"a", "b"};
    // A CR right after an LF starts a new break instead of pairing with it, hence the empty middle
    // line.
    QTest::newRow("LF CR is two breaks") << QStringLiteral("a\n\rb") << QStringList{"a", "", "b"};
    // The first CR ends "a", then CR LF ends an empty line.
    QTest::newRow("CR CR LF") << QStringLiteral("a\r\r\nb") << QStringList{"a", "", "b"};
    QTest::newRow("mixed") << QStringLiteral("a\rb\nc\r\nd") << QStringList{"a", "b", "c", "d"};
    QTest::newRow("only a break") << QStringLiteral("\r\n") << QStringList{""};
    // Two breaks give one empty line, not a third one after it.
    QTest::newRow("two breaks at end") << QStringLiteral("a\r\n\r\n") << QStringList{"a", ""};
    QTest::newRow("leading breaks") << QStringLiteral("\n\na") << QStringList{"", "", "a"};
    QTest::newRow("CR at the very end") << QStringLiteral("a\r\nb\r") << QStringList{"a", "b"};
    QTest::newRow("code 0 kept") << units(u"a\0b\r\n\0"sv)
                                 << QStringList{units(u"a\0b"sv), units(u"\0"sv)};
    // Only CR and LF break lines; the Unicode line separator, next line, vertical tab and form
    // feed stay inside the line.
    QTest::newRow("other separators are not breaks")
        << QStringLiteral("a\u2028b\u0085c\vd\fe") << QStringList{"a\u2028b\u0085c\vd\fe"};
}

void TestTextLineList::setText() {
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    TextLineList list;
    // The existing line proves setText replaces the contents: empty text must leave no lines at
    // all.
    list.append(QStringLiteral("old line"));
    list.setText(text);
    QCOMPARE(list.lines(), lines);
    // count() must agree with lines(), since the rows check both.
    QCOMPARE(list.count(), lines.size());
}

// ---------------------------------------------------------------------------------------------
// Lines and index errors

void TestTextLineList::lineAccess() {
    TextLineList list;
    list.append(QStringLiteral("b"));
    list.insert(0, QStringLiteral("a"));
    list.insert(2, QStringLiteral("d"));
    list.insert(2, QStringLiteral("c"));
    list.setLine(3, QStringLiteral("D"));
    QCOMPARE(list.lines(), (QStringList{"a", "b", "c", "D"}));
    QCOMPARE(list.line(0), QStringLiteral("a"));
    QCOMPARE(list.line(3), QStringLiteral("D"));
    list.clear();
    QVERIFY(list.isEmpty());
}

// Changing a loaded line, or a copy of one, must touch no other, and a copy must outlive the
// list.
void TestTextLineList::loadedLinesAreIndependent() {
    // Declared outside the block so the copied line must survive the list being destroyed.
    QString kept;
    {
        TextLineList list;
        list.loadFromBytes("\xEF\xBB\xBF"
                           "ab\r\ncd\r\nef");
        QString first = list.line(0);
        first.append(QStringLiteral("XYZ"));
        QCOMPARE(first, QStringLiteral("abXYZ"));
        QCOMPARE(list.lines(), (QStringList{"ab", "cd", "ef"}));
        // "cd" has two units, so index 2 reads the terminator that utf16() promises, checked on a
        // line taken from a load rather than built by append.
        QCOMPARE(list.line(1).utf16()[2], u'\0'); // every line ends with code 0 like any QString
        list.setLine(1, QStringLiteral("changed"));
        list.insert(2, QStringLiteral("new"));
        QCOMPARE(list.lines(), (QStringList{"ab", "changed", "new", "ef"}));
        kept = list.line(0);
    }
    QCOMPARE(kept, QStringLiteral("ab"));
    kept.append(QStringLiteral("cdefgh")); // the last owner of the buffer
    QCOMPARE(kept, QStringLiteral("abcdefgh"));
}

void TestTextLineList::indexError_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("index");

    // Reading, setting and removing accept 0 to count - 1; inserting accepts 0 to count, so with
    // two lines insert 2 is valid and 3 is not.
    QTest::newRow("read -1") << 2 << "line" << -1;
    QTest::newRow("read count") << 2 << "line" << 2;
    QTest::newRow("read empty list") << 0 << "line" << 0;
    QTest::newRow("replace -1") << 2 << "setLine" << -1;
    QTest::newRow("replace count") << 2 << "setLine" << 2;
    QTest::newRow("insert -1") << 2 << "insert" << -1;
    QTest::newRow("insert count + 1") << 2 << "insert" << 3;
    QTest::newRow("insert -1 into empty list") << 0 << "insert" << -1;
    QTest::newRow("remove -1") << 2 << "remove" << -1;
    QTest::newRow("remove count") << 2 << "remove" << 2;
    QTest::newRow("remove from empty list") << 0 << "remove" << 0;
    QTest::newRow("large index") << 1 << "line" << 2147483647;
}

void TestTextLineList::indexError() {
    QFETCH(int, count);
    QFETCH(QString, operation);
    QFETCH(int, index);
    TextLineList list;
    QStringList before;
    for (int i = 0; i < count; ++i) {
        before.append(QString::number(i));
        list.append(before.back());
    }
    // QFAIL is reached only if the operation did not throw.
    try {
        if (operation == "line") {
            list.line(index);
        } else if (operation == "setLine") {
            list.setLine(index, QStringLiteral("new"));
        } else if (operation == "remove") {
            list.remove(index);
        } else {
            list.insert(index, QStringLiteral("new"));
        }
        QFAIL("no IndexError");
    } catch (const kurz::IndexError& error) {
        // The message names the index that was passed, for example -1 or 2147483647.
        QCOMPARE(error.message(),
                 QStringLiteral("Listenindex außerhalb des gültigen Bereichs (%1)").arg(index));
    }
    // A refused operation leaves every line as it was.
    QCOMPARE(list.lines(), before);
}

// ---------------------------------------------------------------------------------------------
// Loading bytes

void TestTextLineList::loadFromBytes_data() {
    // Without a mark the bytes are read with the system code page, windows-1252 here because
    // cleanup resets it.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<TextEncoding>("encoding");

    QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF"
                                              "a\r\n\xC3\xA4\xE2\x82\xAC\r\n")
                                << QStringList{"a", "ä€"} << TextEncoding::Utf8;
    QTest::newRow("UTF-8 mark alone")
        << QByteArray("\xEF\xBB\xBF") << QStringList{} << TextEncoding::Utf8;
    // Only the first mark is taken as the encoding; a second one stays in the first line as
    // U+FEFF.
    QTest::newRow("UTF-8 mark skipped once")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"
                      "a")
        << QStringList{QStringLiteral("\uFEFFa")} << TextEncoding::Utf8;
    QTest::newRow("UTF-8 U+FEFF starting a later line")
        << QByteArray("\xEF\xBB\xBF"
                      "a\r\n\xEF\xBB\xBF"
                      "b")
        << QStringList{"a", QStringLiteral("\uFEFFb")} << TextEncoding::Utf8;
    QTest::newRow("UTF-8 four bytes and code 0")
        << QByteArray("\xEF\xBB\xBF\xF0\x9F\x98\x80\0z", 9)
        << QStringList{units(u"\U0001F600\0z"sv)} << TextEncoding::Utf8;
    QTest::newRow("UTF-8 all break kinds")
        << QByteArray("\xEF\xBB\xBF"
                      "a\rb\nc\n\rd\r\n")
        << QStringList{"a", "b", "c", "", "d"} << TextEncoding::Utf8;
    // Explicit lengths because UTF-16 bytes hold zeros; 12 bytes are the mark and five units.
    QTest::newRow("UTF-16 LE") << QByteArray("\xFF\xFE"
                                             "a\0\r\0\n\0\xE4\0\xAC\x20",
                                             12)
                               << QStringList{"a", "ä€"} << TextEncoding::Utf16LE;
    // The units LF then CR are two breaks, so an empty line sits between a and b; the last two
    // units form the surrogate pair of one character.
    QTest::newRow("UTF-16 BE") << QByteArray("\xFE\xFF\0a\0\n\0\r\0b\xD8\x3D\xDE\x00", 14)
                               << QStringList{"a", "", "b\U0001F600"} << TextEncoding::Utf16BE;
    QTest::newRow("UTF-16 mark alone")
        << QByteArray("\xFE\xFF") << QStringList{} << TextEncoding::Utf16BE;
    // A lone byte at the end is no UTF-16 unit; everything before it is kept.
    QTest::newRow("UTF-16 odd final byte") << QByteArray("\xFF\xFE"
                                                         "a\0b",
                                                         5)
                                           << QStringList{"a"} << TextEncoding::Utf16LE;
    QTest::newRow("UTF-16 unpaired surrogate kept")
        << QByteArray("\xFF\xFE\x00\xD8x\0", 6) << QStringList{QString(QChar(0xD800)) + "x"}
        << TextEncoding::Utf16LE;
    // These four bytes start with the UTF-16 LE mark and are read as UTF-16: one line holding code
    // 0.
    QTest::newRow("FF FE 00 00 is UTF-16")
        << QByteArray("\xFF\xFE\0\0", 4) << QStringList{QString(QChar(0))} << TextEncoding::Utf16LE;
    QTest::newRow("no mark: code page")
        << QByteArray("<?php\r\n\xE4\x80\x9F\r\n?>\r\n") << QStringList{"<?php", "ä€Ÿ", "?>"}
        << TextEncoding::SystemCodePage;
    QTest::newRow("no mark: UTF-8 bytes read as code page")
        << QByteArray("\xC3\xA4") << QStringList{"Ã¤"} << TextEncoding::SystemCodePage;
    // The expected line shows each of these bytes becoming the code point of the same number, so
    // they can be saved back unchanged.
    QTest::newRow("no mark: undefined bytes")
        << QByteArray("\x81\x8D\x8F\x90\x9D")
        << QStringList{QStringLiteral("\u0081\u008D\u008F\u0090\u009D")}
        << TextEncoding::SystemCodePage;
    QTest::newRow("no mark: code 0 kept")
        << QByteArray("a\0b\r\n\0", 6) << QStringList{units(u"a\0b"sv), QString(QChar(0))}
        << TextEncoding::SystemCodePage;
    QTest::newRow("no mark: LF CR")
        << QByteArray("a\n\rb") << QStringList{"a", "", "b"} << TextEncoding::SystemCodePage;
    QTest::newRow("no bytes") << QByteArray() << QStringList{} << TextEncoding::SystemCodePage;
    // Two bytes of a mark are no mark: they are read as two code page characters.
    QTest::newRow("part of a mark only")
        << QByteArray("\xEF\xBB") << QStringList{"ï»"} << TextEncoding::SystemCodePage;
}

void TestTextLineList::loadFromBytes() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QFETCH(TextEncoding, encoding);
    TextLineList list;
    // The old line proves a load replaces the contents, even when the bytes give no lines.
    list.append(QStringLiteral("old line"));
    list.loadFromBytes(bytes);
    QCOMPARE(list.lines(), lines);
    QCOMPARE(list.encoding(), encoding);
}

// Each row is the smallest or largest code point of a UTF-8 length, or one next to the surrogate
// range, which the loader must accept.
void TestTextLineList::strictUtf8Accepts_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("line");

    QTest::newRow("U+0080") << QByteArray("\xC2\x80") << QStringLiteral("\u0080");
    QTest::newRow("U+0800") << QByteArray("\xE0\xA0\x80") << QStringLiteral("\u0800");
    QTest::newRow("U+D7FF") << QByteArray("\xED\x9F\xBF") << QStringLiteral("\uD7FF");
    QTest::newRow("U+E000") << QByteArray("\xEE\x80\x80") << QStringLiteral("\uE000");
    QTest::newRow("U+10000") << QByteArray("\xF0\x90\x80\x80") << QStringLiteral("\U00010000");
    QTest::newRow("U+10FFFF") << QByteArray("\xF4\x8F\xBF\xBF") << QStringLiteral("\U0010FFFF");
}

void TestTextLineList::strictUtf8Accepts() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, line);
    TextLineList list;
    // The character is checked both right after the mark and right after a break.
    list.loadFromBytes("\xEF\xBB\xBF" + bytes + "\r\n" + bytes);
    QCOMPARE(list.lines(), (QStringList{line, line}));
}

void TestTextLineList::invalidUtf8_data() {
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("stray continuation byte") << QByteArray("a\x80");
    QTest::newRow("overlong NUL") << QByteArray("\xC0\x80");
    QTest::newRow("overlong slash") << QByteArray("\xE0\x80\xAF");
    QTest::newRow("overlong four bytes") << QByteArray("\xF0\x80\x80\xAF");
    QTest::newRow("surrogate encoded") << QByteArray("\xED\xA0\x80");
    QTest::newRow("surrogate pair encoded") << QByteArray("\xED\xA0\xBD\xED\xB8\x80");
    QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80");
    QTest::newRow("five-byte form") << QByteArray("\xF8\x88\x80\x80\x80");
    QTest::newRow("byte FF") << QByteArray("\xFF");
    QTest::newRow("truncated at the end") << QByteArray("ok\r\nok\xE2\x82");
    QTest::newRow("truncated before a break") << QByteArray("\xE2\x82\r\nok");
    QTest::newRow("lead byte before ASCII") << QByteArray("\xC3"
                                                          "a");
    // These rows put the error after 5000 bytes or 20000 lines, so a late failure must still undo
    // everything already read.
    QTest::newRow("late in a long text") << QByteArray(5000, 'a') + "\r\n\xC3";
    QTest::newRow("after many lines") << QByteArray("line\r\n").repeated(20000) + "\xC3";
}

void TestTextLineList::invalidUtf8() {
    QFETCH(QByteArray, bytes);

    // loadFromFileUtf8 reads a file without a mark as UTF-8 too (see fileRoundTrip), so invalid
    // bytes must be refused there as well, unlike loadFromBytes, which would read them with the
    // code page.
    const QList<std::pair<const char*, std::function<void(TextLineList&)>>> loads = {
        {"bytes with mark", [&](TextLineList& l) { l.loadFromBytes("\xEF\xBB\xBF" + bytes); }},
        {"file with mark",
         [&](TextLineList& l) {
             QVERIFY(writeFile(path("invalid-mark.txt"), "\xEF\xBB\xBF" + bytes));
             l.loadFromFileUtf8(path("invalid-mark.txt"));
         }},
        {"file without mark",
         [&](TextLineList& l) {
             QVERIFY(writeFile(path("invalid.txt"), bytes));
             l.loadFromFileUtf8(path("invalid.txt"));
         }},
    };
    for (const auto& [name, load] : loads) {
        // A fresh list in the UTF-16 LE state for each way, so verifyUnchanged can tell whether
        // that load changed anything.
        TextLineList list = listBeforeFailure();
        try {
            load(list);
            QFAIL(qPrintable(QStringLiteral("no DecodingError: %1").arg(name)));
        } catch (const kurz::DecodingError& error) {
            QCOMPARE(error.message(), DecodingMessage);
        }
        verifyUnchanged(list);
    }
}

// A text whose start has far fewer lines per byte than its rest.
void TestTextLineList::manyShortLinesAfterFewLongOnes() {
    // 1000 lines of 100 x and CR LF: 102,000 bytes before the 300,000 single LF breaks.
    const QByteArray start = QByteArray(100, 'x').append("\r\n").repeated(1000);
    const QByteArray bytes = start + QByteArray("\n").repeated(300000) + "end";
    TextLineList list;
    list.loadFromBytes(bytes);
    // Each LF ends one empty line, and "end" has no break but is not empty, so it adds one.
    QCOMPARE(list.count(), 1000 + 300000 + 1);
    QCOMPARE(list.line(999), QString(100, u'x'));
    QCOMPARE(list.line(1000), QString());
    QCOMPARE(list.line(list.count() - 1), QStringLiteral("end"));
    list.insert(list.count() - 1, QStringLiteral("new"));
    // After "new" is inserted before "end": 1000 lines of 102 bytes, 300,000 empty lines saved as
    // CR LF (2 bytes each), then "new" and "end" with CR LF (5 bytes each); no mark, since the
    // load used the code page.
    QCOMPARE(list.saveToBytes().size(), (102 * 1000) + (2 * 300000) + 5 + 5);
}

void TestTextLineList::randomTextsMatchPlainDecoding_data() {
    QTest::addColumn<bool>("utf8");
    QTest::newRow("UTF-8") << true;
    QTest::newRow("windows-1252") << false;
}

// Cutting and decoding of the list against Qt's decoders and a plain cut, on many texts.
void TestTextLineList::randomTextsMatchPlainDecoding() {
    QFETCH(bool, utf8);
    // Fixed seeds make the 500 texts the same on every run, so a failure can be repeated.
    std::mt19937 random(utf8 ? 1 : 2);
    // A mark at the start of the random bytes is kept as U+FEFF instead of skipped, matching the
    // list, which skips only the mark put in front of them.
    QStringDecoder plainUtf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QStringDecoder plainPage("windows-1252");
    QStringEncoder plainPageEncoder("windows-1252");
    for (int i = 0; i < 500; ++i) {
        const QByteArray bytes = randomText(random, utf8);
        const QString text = utf8 ? plainUtf8.decode(bytes) : plainPage.decode(bytes);
        TextLineList list;
        list.loadFromBytes(utf8 ? "\xEF\xBB\xBF" + bytes : bytes);
        QCOMPARE(list.lines(), plainLines(text));
        // Setting the same text must give the same lines as loading it.
        list.setText(text);
        QCOMPARE(list.lines(), plainLines(text));
        // Saved again: the lines with CR LF after each, in the same encoding.
        const QStringList lines = plainLines(text);
        // The expected save: each line followed by CR LF, nothing at all when there are no lines.
        const QString saved = lines.isEmpty() ? QString() : lines.join("\r\n") + "\r\n";
        QCOMPARE(list.saveToBytes(),
                 utf8 ? "\xEF\xBB\xBF" + saved.toUtf8() : plainPageEncoder.encode(saved));
    }
}

// ---------------------------------------------------------------------------------------------
// Saving bytes

void TestTextLineList::saveToBytes_data() {
    QTest::addColumn<bool>("load");
    QTest::addColumn<QByteArray>("loaded");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");

    // A list never loaded saves in the code page without a mark.
    QTest::newRow("new list: code page")
        << false << QByteArray() << QStringLiteral("a\nä") << QByteArray("a\r\n\xE4\r\n");
    QTest::newRow("new empty list") << false << QByteArray() << QString() << QByteArray();
    // Loading bytes without a mark picks the code page, so € is written as the code page byte
    // shown.
    QTest::newRow("code page kept")
        << true << QByteArray("x") << QStringLiteral("€") << QByteArray("\x80\r\n");
    QTest::newRow("UTF-8 kept") << true << QByteArray("\xEF\xBB\xBF") << QStringLiteral("ä\r€")
                                << QByteArray("\xEF\xBB\xBF\xC3\xA4\r\n\xE2\x82\xAC\r\n");
    // A list loaded with a mark writes the mark even when it has no lines.
    QTest::newRow("UTF-8 empty list: mark alone")
        << true << QByteArray("\xEF\xBB\xBF") << QString() << QByteArray("\xEF\xBB\xBF");
    QTest::newRow("UTF-8 four bytes and code 0")
        << true << QByteArray("\xEF\xBB\xBF") << units(u"\U0001F600\0"sv)
        << QByteArray("\xEF\xBB\xBF\xF0\x9F\x98\x80\0\r\n", 10);
    // A lone surrogate cannot be written in UTF-8 and becomes U+FFFD.
    QTest::newRow("UTF-8 unpaired surrogate as U+FFFD")
        << true << QByteArray("\xEF\xBB\xBF") << QString(QChar(0xDC00))
        << QByteArray("\xEF\xBB\xBF\xEF\xBF\xBD\r\n");
    QTest::newRow("UTF-16 LE kept") << true << QByteArray("\xFF\xFE") << QStringLiteral("a€")
                                    << QByteArray("\xFF\xFE"
                                                  "a\0\xAC\x20\r\0\n\0",
                                                  10);
    QTest::newRow("UTF-16 BE kept")
        << true << QByteArray("\xFE\xFF") << QStringLiteral("\U0001F600")
        << QByteArray("\xFE\xFF\xD8\x3D\xDE\x00\0\r\0\n", 10);
    QTest::newRow("UTF-16 empty list: mark alone")
        << true << QByteArray("\xFF\xFE") << QString() << QByteArray("\xFF\xFE");
}

void TestTextLineList::saveToBytes() {
    QFETCH(bool, load);
    QFETCH(QByteArray, loaded);
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    TextLineList list;
    if (load) {
        list.loadFromBytes(loaded);
    }
    list.setText(text);
    const QByteArray saved = list.saveToBytes();
    QCOMPARE(saved, expected);
    // TextLineList(list) is a temporary, so this saves from an rvalue, the given-up path, which
    // must give the same bytes.
    QCOMPARE(TextLineList(list).saveToBytes(), expected); // given up

    // Reading the saved bytes must give the lines back, except for the lone surrogate, which came
    // back as U+FFFD.
    if (!text.contains(QChar(0xDC00))) { // an unpaired surrogate cannot come back
        TextLineList reread;
        reread.loadFromBytes(saved);
        QCOMPARE(reread.lines(), list.lines());
    }
}

// A loaded table changed and saved: every line left as it was keeps its bytes, only its break
// becomes CR LF; changed lines are written in the loaded encoding. The same whichever way the
// list is saved: kept (saveToBytes on the list), or given up (on a list that is not needed any
// more) while the caller still holds the loaded bytes, or given up by a list that alone holds
// them and may change them in place. The caller's bytes and a copy of the list made before the
// change are never touched.
void TestTextLineList::savedChangesKeepLoadedBytes_data() {
    QTest::addColumn<QByteArray>("loaded");
    QTest::addColumn<QString>("edits");
    QTest::addColumn<QByteArray>("expected");

    // Each row starts from these bytes (or its own) and applies the edits with applyEdits before
    // saving.
    const QByteArray abc("\xEF\xBB\xBF"
                         "a\r\nb\r\nc\r\n");
    QTest::newRow("UTF-8 unchanged") << abc << "" << abc;
    QTest::newRow("UTF-8 insert first") << abc << "0+X"
                                        << QByteArray("\xEF\xBB\xBF"
                                                      "X\r\na\r\nb\r\nc\r\n");
    QTest::newRow("UTF-8 insert in the middle") << abc << "2+X"
                                                << QByteArray("\xEF\xBB\xBF"
                                                              "a\r\nb\r\nX\r\nc\r\n");
    QTest::newRow("UTF-8 insert last") << abc << QStringLiteral("3+X|4+ä")
                                       << QByteArray("\xEF\xBB\xBF"
                                                     "a\r\nb\r\nc\r\nX\r\n\xC3\xA4\r\n");
    QTest::newRow("UTF-8 line set longer") << abc << "1=longer"
                                           << QByteArray("\xEF\xBB\xBF"
                                                         "a\r\nlonger\r\nc\r\n");
    QTest::newRow("UTF-8 line set empty") << abc << "1="
                                          << QByteArray("\xEF\xBB\xBF"
                                                        "a\r\n\r\nc\r\n");
    QTest::newRow("UTF-8 first removed") << abc << "0-"
                                         << QByteArray("\xEF\xBB\xBF"
                                                       "b\r\nc\r\n");
    // Removing c leaves a, b; inserting X at 1 gives a, X, b.
    QTest::newRow("UTF-8 last removed, one inserted before it") << abc << "2-|1+X"
                                                                << QByteArray("\xEF\xBB\xBF"
                                                                              "a\r\nX\r\nb\r\n");
    QTest::newRow("UTF-8 all removed") << abc << "0-|0-|0-" << QByteArray("\xEF\xBB\xBF");
    QTest::newRow("UTF-8 changes in two places") << abc << "0=A|2=C"
                                                 << QByteArray("\xEF\xBB\xBF"
                                                               "A\r\nb\r\nC\r\n");
    // The re-inserted a is new text at the end, written in the loaded encoding just like an
    // unchanged line.
    QTest::newRow("UTF-8 lines moved") << abc << "0-|2+a"
                                       << QByteArray("\xEF\xBB\xBF"
                                                     "b\r\nc\r\na\r\n");
    QTest::newRow("UTF-8 a set line set again") << abc << "1=X|1=Y|1+Z|2=W"
                                                << QByteArray("\xEF\xBB\xBF"
                                                              "a\r\nZ\r\nW\r\nc\r\n");
    QTest::newRow("UTF-8 U+FEFF starting a line kept") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"
                                                                     "a\r\n")
                                                       << "1+b"
                                                       << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"
                                                                     "a\r\nb\r\n");
    QTest::newRow("UTF-8 every break kind becomes CR LF") << QByteArray("\xEF\xBB\xBF"
                                                                        "a\rb\nc\n\rd")
                                                          << "1+X"
                                                          << QByteArray("\xEF\xBB\xBF"
                                                                        "a\r\nX\r\nb\r\nc\r\n"
                                                                        "\r\nd\r\n");
    // Even unchanged, the last line gets a CR LF it did not have.
    QTest::newRow("UTF-8 last line without a break, unchanged") << QByteArray("\xEF\xBB\xBF"
                                                                              "a\r\nb")
                                                                << ""
                                                                << QByteArray("\xEF\xBB\xBF"
                                                                              "a\r\nb\r\n");
    // The unchanged line keeps its undefined code page bytes; only the set line is encoded anew.
    QTest::newRow("code page bytes kept, also undefined ones")
        << QByteArray("\x81\x8D\r\n\xE4\x80\r\n") << QStringLiteral("1=€ä")
        << QByteArray("\x81\x8D\r\n\x80\xE4\r\n");
    QTest::newRow("code page LF only")
        << QByteArray("<?php\n$a\n") << "1+X" << QByteArray("<?php\r\nX\r\n$a\r\n");
    QTest::newRow("UTF-16 LE insert") << QByteArray("\xFF\xFE"
                                                    "a\0\r\0\n\0b\0\r\0\n\0",
                                                    14)
                                      << QStringLiteral("1+€")
                                      << QByteArray("\xFF\xFE"
                                                    "a\0\r\0\n\0\xAC\x20\r\0\n\0b\0\r\0\n\0",
                                                    20);
    QTest::newRow("UTF-16 BE unpaired surrogate kept, odd byte dropped")
        << QByteArray("\xFE\xFF\xD8\x00\0\n\0b\0", 9) << "1=c"
        << QByteArray("\xFE\xFF\xD8\x00\0\r\0\n\0c\0\r\0\n", 14);
    // The bytes CR and LF at an even offset form one UTF-16 unit, not a break; only the units CR
    // and LF break lines.
    QTest::newRow("UTF-16 LE CR and LF bytes inside units are no break")
        << QByteArray("\xFF\xFE"
                      "\r\n\0\0\r\0\n\0",
                      10)
        << "1+X"
        << QByteArray("\xFF\xFE"
                      "\r\n\0\0\r\0\n\0X\0\r\0\n\0",
                      16);
}

void TestTextLineList::savedChangesKeepLoadedBytes() {
    QFETCH(QByteArray, loaded);
    QFETCH(QString, edits);
    QFETCH(QByteArray, expected);
    // Loads the given bytes, applies the row's edits and returns the changed list by value.
    const auto changed = [&](const QByteArray& bytes) {
        TextLineList list;
        list.loadFromBytes(bytes);
        applyEdits(list, edits);
        return list;
    };

    QCOMPARE(changed(loaded).saveToBytes(), expected);

    TextLineList before;
    before.loadFromBytes(loaded);
    const QStringList linesBefore = before.lines();
    // The copy is made before the edits; editing and giving it up must leave the lines of the list
    // it came from untouched.
    TextLineList copy = before;
    applyEdits(copy, edits);
    QCOMPARE(std::move(copy).saveToBytes(), expected);
    QCOMPARE(before.lines(), linesBefore);

    // A deep copy that only the caller holds before it is passed in, so the check below sees
    // whether giving up the list changed bytes the caller still holds.
    const QByteArray held(loaded.constData(), loaded.size()); // shared by the caller and the list
    TextLineList sharing = changed(held);
    QCOMPARE(std::move(sharing).saveToBytes(), expected);
    QCOMPARE(held, loaded);
    // A list that gave up its contents is left empty.
    QVERIFY(sharing.isEmpty());

    // A temporary that only the list holds after the load.
    TextLineList alone = changed(QByteArray(loaded.constData(), loaded.size()));
    QCOMPARE(std::move(alone).saveToBytes(), expected);
    QVERIFY(alone.isEmpty());
}

// The lines stay what the code page of the load made of them; a save writes them in the code
// page set then.
void TestTextLineList::linesKeepTheCodePageOfTheLoad() {
    TextLineList::setSystemCodePage("windows-1250");
    TextLineList list;
    // Under windows-1250 the bytes give "čŠ", as the next check shows.
    list.loadFromBytes("\xE8\x8A\r\n");
    TextLineList::setSystemCodePage("windows-1252");
    QCOMPARE(list.line(0), QStringLiteral("čŠ"));
    // The save uses windows-1252, set after the load: č has no byte there and is written as the
    // look-alike c, so even an unchanged line is not written back as its loaded bytes.
    QCOMPARE(list.saveToBytes(), QByteArray("c\x8A\r\n"));
    QCOMPARE(std::move(list).saveToBytes(), QByteArray("c\x8A\r\n"));
}

// Characters missing from windows-1252 are written as a look-alike or as "?"; a surrogate pair
// counts as one character and gives one "?".
void TestTextLineList::bestFit_data() {
    QTest::addColumn<QString>("character");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("held: ä") << QStringLiteral("ä") << QByteArray("\xE4");
    QTest::newRow("held: €") << QStringLiteral("€") << QByteArray("\x80");
    QTest::newRow("held: Ÿ") << QStringLiteral("Ÿ") << QByteArray("\x9F");
    QTest::newRow("look-alike: ā") << QStringLiteral("ā") << QByteArray("a");
    QTest::newRow("look-alike: ﬁ") << QStringLiteral("ﬁ") << QByteArray("f");
    QTest::newRow("look-alike: full-width A") << QStringLiteral("Ａ") << QByteArray("A");
    QTest::newRow("look-alike: en space") << QStringLiteral("\u2002") << QByteArray(" ");
    QTest::newRow("look-alike: Angstrom sign") << QStringLiteral("\u212B") << QByteArray("\xC5");
    QTest::newRow("look-alike: bold A outside the BMP")
        << QStringLiteral("\U0001D400") << QByteArray("A");
    QTest::newRow("none: Chinese") << QStringLiteral("中") << QByteArray("?");
    QTest::newRow("none: Greek omega") << QStringLiteral("ω") << QByteArray("?");
    QTest::newRow("none: emoji pair is one ?") << QStringLiteral("\U0001F600") << QByteArray("?");
    QTest::newRow("none: unpaired surrogate") << QString(QChar(0xD800)) << QByteArray("?");
    // U+0080 becomes "?" even though byte 0x80 is read as €, as the next test shows.
    QTest::newRow("none: C1 control") << QStringLiteral("\u0080") << QByteArray("?");
}

void TestTextLineList::bestFit() {
    QFETCH(QString, character);
    QFETCH(QByteArray, expected);
    TextLineList list;
    // The x and y around the character show that the replacement takes exactly its place.
    list.append(QStringLiteral("x") + character + QStringLiteral("y"));
    QCOMPARE(list.saveToBytes(), QByteArray("x" + expected + "y\r\n"));
}

void TestTextLineList::everyWindows1252ByteRoundTrips() {
    QByteArray bytes;
    // All 254 bytes other than CR and LF, in one line.
    for (int byte = 0; byte < 256; ++byte) {
        if (byte != '\r' && byte != '\n') {
            bytes.append(static_cast<char>(byte));
        }
    }
    bytes.append("\r\n");
    TextLineList list;
    list.loadFromBytes(bytes);
    QCOMPARE(list.count(), 1);
    const QString line = list.line(0);
    for (const int gap : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
        // The five undefined bytes are read as the code points of the same number.
        QCOMPARE(line.at(gap - 2).unicode(), char16_t(gap)); // CR and LF are not in the line
    }
    // Byte 0x80 becomes €, U+20AC.
    QCOMPARE(line.at(0x80 - 2), QChar(0x20AC));
    // Saved unchanged, the line gives back exactly the loaded bytes, without a mark.
    QCOMPARE(list.saveToBytes(), bytes);
}

void TestTextLineList::otherCodePages() {
    TextLineList::setSystemCodePage("windows-1250");
    QCOMPARE(TextLineList::systemCodePage(), QByteArray("windows-1250"));
    TextLineList list;
    list.loadFromBytes("\x8A\xB9\x81\r\n");
    QCOMPARE(list.lines(), QStringList{QStringLiteral("Šą\u0081")});
    list.setText(QStringLiteral("łä€ā中"));
    // Under windows-1250, ł, ä and € have bytes, ā is written as a and 中 as "?".
    QCOMPARE(list.saveToBytes(), QByteArray("\xB3\xE4\x80"
                                            "a?\r\n"));

    // A code page whose CR and LF are not the ASCII bytes.
    TextLineList::setSystemCodePage("IBM037");
    // In IBM037 the byte 0x25 alone ends a line and 0x0D 0x25 is one CR LF break, so C1, C2 and C3
    // become three lines.
    list.loadFromBytes("\xC1\x25\xC2\x0D\x25\xC3");
    QCOMPARE(list.lines(), (QStringList{"A", "B", "C"}));
    // Each line is saved followed by 0x0D 0x25.
    QCOMPARE(list.saveToBytes(), QByteArray("\xC1\x0D\x25\xC2\x0D\x25\xC3\x0D\x25"));
}

// Only code pages of one byte per character are accepted: unknown names, multi-byte ones and
// Unicode encodings are refused.
void TestTextLineList::unusableCodePagesAreRefused_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("unknown") << QByteArray("no-such-code-page");
    QTest::newRow("multi-byte") << QByteArray("Shift_JIS");
    QTest::newRow("UTF-8") << QByteArray("UTF-8");
    QTest::newRow("UTF-16") << QByteArray("UTF-16LE");
}

void TestTextLineList::unusableCodePagesAreRefused() {
    QFETCH(QByteArray, name);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, TextLineList::setSystemCodePage(name));
    // A refused name leaves the code page as it was, windows-1252 set by cleanup.
    QCOMPARE(TextLineList::systemCodePage(), QByteArray("windows-1252"));
    TextLineList list;
    list.setText(QStringLiteral("ä"));
    // A later save still uses windows-1252.
    QCOMPARE(list.saveToBytes(), QByteArray("\xE4\r\n"));
}

// ---------------------------------------------------------------------------------------------
// Files

void TestTextLineList::fileRoundTrip() {
    // One line mixes a two-unit character and code 0, which must both survive the file.
    const QStringList lines{"<?php", units(u"ä€\U0001F600\0"sv), "", "?>"};
    TextLineList list;
    for (const QString& line : lines) {
        list.append(line);
    }
    list.saveToFileUtf8(path("round.txt"));
    // A UTF-8 file is the mark followed by text() in UTF-8, whatever encoding the list had.
    QCOMPARE(readFile(path("round.txt")), "\xEF\xBB\xBF" + list.text().toUtf8());

    TextLineList reread;
    reread.loadFromFileUtf8(path("round.txt"));
    QCOMPARE(reread.lines(), lines);
    QCOMPARE(reread.encoding(), TextEncoding::Utf8);

    // Without a mark the file is read as UTF-8 all the same.
    QVERIFY(writeFile(path("plain.txt"), "a\n\xC3\xA4"));
    reread.loadFromFileUtf8(path("plain.txt"));
    QCOMPARE(reread.lines(), (QStringList{"a", "ä"}));
}

void TestTextLineList::saveEmptiesExistingFile() {
    QVERIFY(writeFile(path("longer.txt"), QByteArray(1000, 'z')));
    TextLineList list;
    // Saving an empty list must cut the file down to the mark alone, leaving none of the 1000 old
    // bytes.
    list.saveToFileUtf8(path("longer.txt"));
    QCOMPARE(readFile(path("longer.txt")), QByteArray("\xEF\xBB\xBF"));
}

void TestTextLineList::openError_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("error");

    // Data functions run before their test, so the folder exists when openError opens it.
    QVERIFY(QDir(m_dir.path()).mkpath("folder"));
    QTest::newRow("missing file") << "missing.txt" << ENOENT;
    QTest::newRow("missing folder") << "nowhere/missing.txt" << ENOENT;
    // Error 0 marks a row whose reason text is not compared, only checked below for being
    // non-empty and ending without a period or space.
    QTest::newRow("folder") << "folder" << 0;
}

void TestTextLineList::openError() {
    QFETCH(QString, name);
    QFETCH(int, error);
    // Relative names are resolved against the temporary folder; the old current folder comes back
    // when this object goes out of scope.
    const CurrentFolder inTemporaryFolder(m_dir.path());
    TextLineList list = listBeforeFailure();
    try {
        list.loadFromFileUtf8(name); // relative: the message names the full path
        QFAIL("no OpenError");
    } catch (const kurz::OpenError& failure) {
        // m_dir.filePath gives the full path, so the message must name the relative file by its
        // absolute path.
        const QString prefix = QStringLiteral("Datei %1 kann nicht geöffnet werden. ")
                                   .arg(QDir::toNativeSeparators(m_dir.filePath(name)));
        QVERIFY2(failure.message().startsWith(prefix), qPrintable(failure.message()));
        const QString reason = failure.message().mid(prefix.size());
        QVERIFY(!reason.isEmpty());
        // The message ends right after the reason, with no period or space added.
        QVERIFY(!reason.endsWith(u'.') && !reason.endsWith(u' '));
        if (error != 0) {
            QCOMPARE(reason, systemText(error));
        }
    }
    verifyUnchanged(list);
}

void TestTextLineList::createError_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("error");

    // A regular file used as a folder makes creating a file below it fail with ENOTDIR.
    QVERIFY(writeFile(path("regular"), "x"));
    QTest::newRow("missing folder") << "nowhere/new.txt" << ENOENT;
    QTest::newRow("parent is a file") << "regular/new.txt" << ENOTDIR;
}

void TestTextLineList::createError() {
    QFETCH(QString, name);
    QFETCH(int, error);
    TextLineList list;
    list.append(QStringLiteral("a"));
    try {
        list.saveToFileUtf8(path(name));
        QFAIL("no CreateError");
    } catch (const kurz::CreateError& failure) {
        // Unlike OpenError, this message puts the path in quotes.
        QCOMPARE(failure.message(), QStringLiteral("Datei \"%1\" kann nicht erstellt werden. %2")
                                        .arg(nativeAbsolute(path(name)), systemText(error)));
    }
}

void TestTextLineList::failedSaveKeepsOldFile() {
    const QString target = path("kept.txt");
    QVERIFY(writeFile(target, "old content\r\n"));
    TextLineList list;
    // About 46 to 49 bytes per line, roughly 95 KB in all, well over the 4096-byte limit below.
    for (int i = 0; i < 2000; ++i) {
        list.append(QStringLiteral("line %1 with some text to make the file large").arg(i));
    }
    try {
        // The limit object lives only in the try block and is destroyed when the exception leaves
        // it.
        const FileSizeLimit limit(4096);
        list.saveToFileUtf8(target);
        QFAIL("no CreateError");
    } catch (const kurz::CreateError& failure) {
        QCOMPARE(failure.message(), QStringLiteral("Datei \"%1\" kann nicht erstellt werden. %2")
                                        .arg(nativeAbsolute(target), systemText(EFBIG)));
    }
    // A save that fails half-way must leave the old file as it was.
    QCOMPARE(readFile(target), QByteArray("old content\r\n"));
    const QStringList left = QDir(m_dir.path()).entryList({"kept.txt*"}, QDir::Files);
    // No other file whose name starts with kept.txt may be left behind by the failed save.
    QCOMPARE(left, QStringList{"kept.txt"});
}

void TestTextLineList::permissions_data() {
    QTest::addColumn<int>("existingMode"); // -1: no file yet
    QTest::addColumn<int>("requested");    // -1: none given
    QTest::addColumn<int>("expected");

    // umask can only be read by setting it, so it is set to 0 and restored at once; with a mask of
    // 022, a new file gets 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const int fresh = 0666 & ~static_cast<int>(mask);
    QTest::newRow("new file, 0600") << -1 << 0600 << 0600;
    QTest::newRow("existing 0644 file, 0600") << 0644 << 0600 << 0600;
    QTest::newRow("existing file keeps its own") << 0640 << -1 << 0640;
    QTest::newRow("new file, default") << -1 << -1 << fresh;
}

void TestTextLineList::permissions() {
    QFETCH(int, existingMode);
    QFETCH(int, requested);
    QFETCH(int, expected);
    // A file per row, named after the data tag, removed first so each row starts with a file or
    // without one as it needs.
    const QString target = path(QStringLiteral("perm-%1.txt").arg(QTest::currentDataTag()));
    QFile::remove(target);
    if (existingMode >= 0) {
        QVERIFY(writeFile(target, "old"));
        // writeFile creates the file with the default mode, so chmod sets the row's mode
        // afterwards.
        QCOMPARE(::chmod(QFile::encodeName(target).constData(), existingMode), 0);
    }
    TextLineList list;
    list.append(QStringLiteral("secret"));
    std::optional<QFileDevice::Permissions> permissions;
    // -1 leaves the optional empty: an existing file keeps its own mode (0640 row) and a new one
    // gets the default.
    if (requested == 0600) {
        permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    }
    list.saveToFileUtf8(target, permissions);
    QCOMPARE(fileMode(target), expected);
    // The contents are checked too, so setting permissions must not disturb what was written.
    QCOMPARE(readFile(target), QByteArray("\xEF\xBB\xBFsecret\r\n"));
}

QTEST_GUILESS_MAIN(TestTextLineList)
#include "tst_textlinelist.moc"
