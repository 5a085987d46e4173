/*
 * Checks VigenereEncrypt and VigenereDecrypt as a shift cipher over character codes 9 to 255:
 * under key code k, text code c goes to c + (k − 9), wrapping past 255 back to 9. The helpers read
 * single cells of that table through the public functions, one character under a one-character
 * key. From these cells the tests check the shift rule, symmetry, that each row is a permutation,
 * and decryption as a row search. They also check how codes outside 9..255 are passed on or
 * dropped while still using up a key position, round trips, and that keys of codes 110 to 126
 * never turn a setting character into a line break.
 */
#include "Scrambler.h"

#include <QTest>

#include <algorithm>
#include <vector>

using namespace kurz;

namespace {

// The alphabet is the 247 codes First..Last; other codes have no scrambled form.
constexpr int First = 9;
constexpr int Last = 255;

QString chr(int code) {
    return QString(QChar(code));
}

// The cipher table, the code that text code c scrambles to under key code k, through the
// public function: one character under a one-character key.
int cipherTable(int k, int c) {
    const QString out = VigenereEncrypt(chr(c), chr(k));
    // Returns -1 if the result is not exactly one character.
    return out.size() == 1 ? out.at(0).unicode() : -1;
}

// The unscrambled code of x under key code k, or -1 when it is dropped.
int cipherTableSearch(int k, int x) {
    const QString out = VigenereDecrypt(chr(x), chr(k));
    // Decryption drops characters outside the alphabet, giving an empty string and so -1.
    return out.size() == 1 ? out.at(0).unicode() : -1;
}

QString allCodes() {
    QString text;
    for (int c = First; c <= Last; ++c) {
        text.append(QChar(c));
    }
    return text;
}

// Characters a setting may hold: 9 to 255 without line breaks and C1 control codes.
bool allowedInSetting(int c) {
    // Excludes LF (10), CR (13) and the C1 controls 128..159 from the range 9..255.
    return c >= First && c <= Last && c != 10 && c != 13 && !(c >= 128 && c <= 159);
}

} // namespace

class TstScrambler : public QObject {
    Q_OBJECT

  private slots:
    void cipherTableFollowsTheShiftRule();
    void cipherTableIsSymmetric();
    void rowNineIsTheIdentity();
    void everyRowIsAPermutationWithItsWrapPoint();
    void decryptTable_data();
    void decryptTable();
    void decryptSearchesTheCipherTableForEveryPair();
    void droppedCharacterStillMovesTheKey_data();
    void droppedCharacterStillMovesTheKey();
    void roundTrip_data();
    void roundTrip();
    void encryptUsesKeyCharactersCyclically();
    void encryptPassesCharactersOutsideTheAlphabet();
    void emptyText();
    void printableKeyKeepsLowTextPrintable();
    void builtKeyIsValid();
    void noAllowedSettingCharacterScramblesToALineBreak_data();
    void noAllowedSettingCharacterScramblesToALineBreak();
    void keyCharacterBelowTheRangeLetsALetterBreakTheLine();
};

void TstScrambler::cipherTableFollowsTheShiftRule() {
    for (int k = First; k <= Last; ++k) {
        for (int c = First; c <= Last; ++c) {
            // Example: k = 115, c = 200 gives sum 306, which wraps to 306 − 247 = 59.
            const int sum = c + (k - 9);
            const int expected = sum <= 255 ? sum : sum - 247;
            if (cipherTable(k, c) != expected) {
                QFAIL(qPrintable(QStringLiteral("T[%1][%2] = %3, expected %4")
                                     .arg(k)
                                     .arg(c)
                                     .arg(cipherTable(k, c))
                                     .arg(expected)));
            }
        }
    }
}

void TstScrambler::cipherTableIsSymmetric() {
    for (int k = First; k <= Last; ++k) {
        // The expected value depends only on c + k, so the table must equal its transpose; the
        // diagonal and lower half need no check.
        for (int c = k + 1; c <= Last; ++c) {
            QCOMPARE(cipherTable(k, c), cipherTable(c, k));
        }
    }
}

void TstScrambler::rowNineIsTheIdentity() {
    QCOMPARE(VigenereEncrypt(allCodes(), chr(9)), allCodes());
    QCOMPARE(VigenereDecrypt(allCodes(), chr(9)), allCodes());
}

void TstScrambler::everyRowIsAPermutationWithItsWrapPoint() {
    // Row 9 is left out here, since its wrap points fall outside the range. For k = 10: 254 → 255,
    // 255 → 9, and 9 → 10.
    for (int k = First + 1; k <= Last; ++k) {
        QSet<int> seen;
        for (int c = First; c <= Last; ++c) {
            seen.insert(cipherTable(k, c));
        }
        QCOMPARE(seen.size(), 247);
        QVERIFY(*std::min_element(seen.begin(), seen.end()) == First);
        QVERIFY(*std::max_element(seen.begin(), seen.end()) == Last);
        QCOMPARE(cipherTable(k, 9), k);
        QCOMPARE(cipherTable(k, 255), k - 1);
        QCOMPARE(cipherTable(k, 264 - k), 255);
        QCOMPARE(cipherTable(k, 265 - k), 9);
    }
}

void TstScrambler::decryptTable_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("scrambled");
    QTest::addColumn<int>("plain"); // -1: dropped

    QTest::newRow("row 9, lowest") << 9 << 9 << 9;
    QTest::newRow("row 9, highest") << 9 << 255 << 255;
    // With x = k the text code is 9, since 9 + (k − 9) = k; below k the search wraps, so under k =
    // 10, x = 9 comes from 255.
    QTest::newRow("x = k gives 9") << 10 << 10 << 9;
    QTest::newRow("x above k") << 10 << 255 << 254;
    QTest::newRow("x below k") << 10 << 9 << 255;
    QTest::newRow("printable key, x = k") << 126 << 126 << 9;
    QTest::newRow("printable key, x = k - 1") << 126 << 125 << 255;
    QTest::newRow("printable key, letter") << 115 << int('a') + 115 - 9 << int('a');
    // Under 115, x = 9 comes from 150: 150 + 106 = 256, which wraps to 9.
    QTest::newRow("printable key, lowest x") << 115 << 9 << 9 - 115 + 256;
    QTest::newRow("row 255, x = 9") << 255 << 9 << 10;
    QTest::newRow("row 255, x = 254") << 255 << 254 << 255;
    QTest::newRow("row 255, x = 255") << 255 << 255 << 9;
    // Codes outside 9..255 are dropped under any key, row 9 included.
    QTest::newRow("dropped 0") << 115 << 0 << -1;
    QTest::newRow("dropped 8") << 115 << 8 << -1;
    QTest::newRow("dropped 8 under row 9") << 9 << 8 << -1;
    QTest::newRow("dropped 256") << 115 << 256 << -1;
    QTest::newRow("dropped euro sign") << 115 << 0x20AC << -1;
    QTest::newRow("dropped surrogate") << 115 << 0xD83D << -1;
    QTest::newRow("dropped FFFF") << 9 << 0xFFFF << -1;
}

void TstScrambler::decryptTable() {
    QFETCH(int, key);
    QFETCH(int, scrambled);
    QFETCH(int, plain);
    QCOMPARE(cipherTableSearch(key, scrambled), plain);
}

// Unscrambling is the search of key code k's row of the cipher table for the first text code c
// that scrambles to x.
void TstScrambler::decryptSearchesTheCipherTableForEveryPair() {
    for (int k = First; k <= Last; ++k) {
        std::vector<int> row;
        for (int c = First; c <= Last; ++c) {
            row.push_back(cipherTable(k, c));
        }
        for (int x = First; x <= Last; ++x) {
            const auto hit = std::find(row.begin(), row.end(), x);
            // The text code is First plus the hit's index, -1 if x is not in the row; as every row
            // is a permutation, each x in range is found.
            const int found = hit == row.end() ? -1 : First + int(hit - row.begin());
            if (cipherTableSearch(k, x) != found) {
                QFAIL(qPrintable(QStringLiteral("key %1, scrambled %2: got %3, expected %4")
                                     .arg(k)
                                     .arg(x)
                                     .arg(cipherTableSearch(k, x))
                                     .arg(found)));
            }
        }
    }
}

void TstScrambler::droppedCharacterStillMovesTheKey_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("code");

    QTest::newRow("first, 0") << 0 << 0;
    QTest::newRow("third, 8") << 2 << 8;
    QTest::newRow("eighth, 256") << 7 << 256;
    QTest::newRow("ninth (key wraps), euro") << 8 << 0x20AC;
    QTest::newRow("last, FFFF") << 15 << 0xFFFF;
}

void TstScrambler::droppedCharacterStillMovesTheKey() {
    QFETCH(int, position);
    QFETCH(int, code);
    // An 8-character key over 16 characters of text, so positions 0..15 run through the key twice
    // and position 8 is where it wraps. The umlauts, ß and the tab all lie within 9..255.
    const QString key = QStringLiteral("sqwzu~rp");
    const QString plain = QStringLiteral("Grüße aus Köln!\t");
    QCOMPARE(plain.size(), 16);

    QString scrambled = VigenereEncrypt(plain, key);
    // Replacing one scrambled character with an out-of-range code must drop just that character,
    // while everything after it still decrypts, which shows the dropped character used its key
    // position.
    scrambled[position] = QChar(code);
    QString expected = plain;
    expected.remove(position, 1);
    QCOMPARE(VigenereDecrypt(scrambled, key), expected);
}

void TstScrambler::roundTrip_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");

    const QString all = allCodes();
    QString reversed = all;
    std::reverse(reversed.begin(), reversed.end());
    // The keys include one-character keys at both ends of the range, a key with codes 128 and 13,
    // and one of 13 characters; "key length + 1" text makes the key wrap once.
    const QStringList keys = {ConfigKey,
                              chr(9),
                              chr(255),
                              QStringLiteral("A"),
                              QStringLiteral("n~x"),
                              chr(9) + chr(255) + chr(128) + chr(13),
                              QStringLiteral("0123456789abc")};
    for (const QString& key : keys) {
        const QString name =
            QStringLiteral("key of %1 (first %2)").arg(key.size()).arg(key.at(0).unicode());
        QTest::newRow(qPrintable(name + QStringLiteral(", all codes"))) << key << all;
        QTest::newRow(qPrintable(name + QStringLiteral(", all codes reversed"))) << key << reversed;
        QTest::newRow(qPrintable(name + QStringLiteral(", key length + 1")))
            << key << all.mid(100, key.size() + 1);
        QTest::newRow(qPrintable(name + QStringLiteral(", one character"))) << key << chr(255);
    }
}

void TstScrambler::roundTrip() {
    QFETCH(QString, key);
    QFETCH(QString, text);
    const QString scrambled = VigenereEncrypt(text, key);
    // Encryption never drops a character, so the lengths match.
    QCOMPARE(scrambled.size(), text.size());
    QCOMPARE(VigenereDecrypt(scrambled, key), text);
}

// The n-th character is scrambled alone, with key character ((n - 1) mod L) + 1.
void TstScrambler::encryptUsesKeyCharactersCyclically() {
    const QString key = QStringLiteral("n~x");
    const QString text = allCodes();
    const QString scrambled = VigenereEncrypt(text, key);
    // The index i counts from 0, so key character i % L scrambles text character i.
    for (qsizetype i = 0; i < text.size(); ++i) {
        QCOMPARE(scrambled.at(i).unicode(),
                 cipherTable(key.at(i % key.size()).unicode(), text.at(i).unicode()));
    }
}

// No defined scrambled form exists for them: they stay as they are and still use up their key
// position, so the characters after them scramble as usual.
void TstScrambler::encryptPassesCharactersOutsideTheAlphabet() {
    const QString key = QStringLiteral("sqwzu~rp");
    const QString text =
        QStringLiteral("ab") + chr(0x20AC) + chr(8) + chr(0) + chr(256) + QStringLiteral("cdefgh");
    const QString scrambled = VigenereEncrypt(text, key);
    QCOMPARE(scrambled.size(), text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int c = text.at(i).unicode();
        // Codes 0x20AC, 8, 0 and 256 come back unchanged, and 'c' at index 6 still uses key
        // character 6, so no position is skipped.
        const int expected =
            (c >= First && c <= Last) ? cipherTable(key.at(i % 8).unicode(), c) : c;
        QCOMPARE(scrambled.at(i).unicode(), expected);
    }
}

void TstScrambler::emptyText() {
    QCOMPARE(VigenereEncrypt(QString(), ConfigKey), QString());
    QCOMPARE(VigenereDecrypt(QString(), ConfigKey), QString());
}

void TstScrambler::printableKeyKeepsLowTextPrintable() {
    // With k in 32..126 and c in 9..126, c + k − 9 never passes 255, so nothing wraps: the results
    // run from 32 (k = 32, c = 9) to 243 (k = 126, c = 126).
    for (int k = 32; k <= 126; ++k) {
        for (int c = First; c <= 126; ++c) {
            const int x = cipherTable(k, c);
            QVERIFY(x >= 32 && x <= 243);
            QCOMPARE(x, c + k - 9);
        }
    }
}

void TstScrambler::builtKeyIsValid() {
    // ConfigKey must be 8 characters, each with a code from 110 to 126.
    QCOMPARE(ConfigKey.size(), 8);
    for (QChar k : ConfigKey) {
        QVERIFY2(k.unicode() >= 110 && k.unicode() <= 126, qPrintable(ConfigKey));
    }
}

void TstScrambler::noAllowedSettingCharacterScramblesToALineBreak_data() {
    QTest::addColumn<QString>("keyCharacters");
    QTest::newRow("the built key") << ConfigKey;
    // All 17 codes from 110 to 126.
    QString everyValidKeyCharacter;
    for (int k = 110; k <= 126; ++k) {
        everyValidKeyCharacter.append(QChar(k));
    }
    QTest::newRow("every character a key may hold") << everyValidKeyCharacter;
}

// The settings text is made of allowed characters and the CR LF after each setting; under a key
// of characters 110..126 none of them becomes a line break, so S always forms one line.
void TstScrambler::noAllowedSettingCharacterScramblesToALineBreak() {
    QFETCH(QString, keyCharacters);
    for (QChar key : keyCharacters) {
        // A line break can only come from a wrap: LF from c = 266 − k and CR from c = 269 − k,
        // that is 140..159 for k in 110..126, all of them C1 codes that settings may not hold; LF
        // and CR themselves move up to 111 or above.
        for (int c = First; c <= Last; ++c) {
            const int x = cipherTable(key.unicode(), c);
            const bool lineBreak = x == 10 || x == 13;
            if (allowedInSetting(c) || c == 10 || c == 13) {
                QVERIFY2(!lineBreak, qPrintable(QStringLiteral("key %1, character %2 -> %3")
                                                    .arg(key.unicode())
                                                    .arg(c)
                                                    .arg(x)));
            }
        }
    }
}

// Why the key stops at 'n': under 'm' (109) the no-break space (160) scrambles to CR.
void TstScrambler::keyCharacterBelowTheRangeLetsALetterBreakTheLine() {
    // Under 109, LF comes from 157, a C1 code that settings never hold, but CR comes from 160,
    // which lies just above that range and is allowed.
    QCOMPARE(cipherTable('m', 160), 13);
    QCOMPARE(cipherTable('m', 157), 10);
}

QTEST_GUILESS_MAIN(TstScrambler)
#include "tst_scrambler.moc"
