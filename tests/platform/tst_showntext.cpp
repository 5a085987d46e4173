// Text from outside made safe for a message: nothing that breaks lines, hides or turns text
// around survives; ordinary text of any script does; long text is cut on a whole character.
#include "ShownText.h"

#include <QTest>

using namespace kurz;

namespace {

// Builds a string from one code point; fromUcs4 with a length of 1 turns a code point above U+FFFF
// into a surrogate pair, so u(0x1F600) has two UTF-16 units.
QString u(char32_t code) {
    return QString::fromUcs4(&code, 1);
}

} // namespace

// Each cleaning row pairs raw text with what ShownText must return. The rows show that a run of
// removed characters becomes one space between text (CR LF tab gives single spaces, and four
// breaks give one), and nothing at the start or end, as the byte order mark and only-separators
// rows show.
class TestShownText : public QObject {
    Q_OBJECT

  private slots:
    void cleans_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "550 No such file."
                               << "550 No such file.";
        QTest::newRow("umlauts and emoji kept")
            << QStringLiteral("Größe ") + u(0x1F600) << QStringLiteral("Größe ") + u(0x1F600);
        QTest::newRow("CR LF and tab") << "a\r\nb\tc"
                                       << "a b c";
        QTest::newRow("line separator U+2028") << "a" + u(0x2028) + "Fingerabdruck"
                                               << "a Fingerabdruck";
        QTest::newRow("paragraph separator U+2029") << "a" + u(0x2029) + "b"
                                                    << "a b";
        QTest::newRow("next line U+0085 (C1)") << "a" + u(0x85) + "b"
                                               << "a b";
        QTest::newRow("right-to-left override U+202E") << "abc" + u(0x202E) + "gpj.exe"
                                                       << "abc gpj.exe";
        QTest::newRow("zero width space U+200B") << "a" + u(0x200B) + "b"
                                                 << "a b";
        QTest::newRow("byte order mark U+FEFF") << u(0xFEFF) + "x"
                                                << "x";
        QTest::newRow("tag character U+E0041") << "a" + u(0xE0041) + "b"
                                               << "a b";
        QTest::newRow("lone high surrogate") << "a" + QString(QChar(0xD800)) + "b"
                                             << "a b";
        QTest::newRow("lone low surrogate") << "a" + QString(QChar(0xDC00)) + "b"
                                            << "a b";
        QTest::newRow("only separators") << u(0x2028) + u(0x2029) << "";
    }
    void cleans() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        // A limit of 100 is far above every row, so these rows test only cleaning, never cutting.
        QCOMPARE(ShownText(text, 100), shown);
    }

    void cuts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxChars");
        QTest::addColumn<QString>("shown");
        QTest::newRow("fits") << "abcde" << 5 << "abcde";
        // The first five characters are kept and a space and an ellipsis are appended, so the
        // result is longer than maxChars.
        QTest::newRow("too long") << "abcdef" << 5 << QStringLiteral("abcde …");
        // After cleaning the text is "a bcde", six characters, so it fits exactly; counted on the
        // raw nine units it would have been cut.
        QTest::newRow("counted after cleaning") << "a\r\n\r\nbcde" << 6 << "a bcde";
        // maxChars counts UTF-16 units: five units would end inside the emoji's surrogate pair, so
        // the cut falls back before the whole pair and keeps "abcd".
        QTest::newRow("never half a character")
            << QStringLiteral("abcd") + u(0x1F600) + "x" << 5 << QStringLiteral("abcd …");
    }
    void cuts() {
        QFETCH(QString, text);
        QFETCH(int, maxChars);
        QFETCH(QString, shown);
        QCOMPARE(ShownText(text, maxChars), shown);
    }
};

QTEST_GUILESS_MAIN(TestShownText)
#include "tst_showntext.moc"
