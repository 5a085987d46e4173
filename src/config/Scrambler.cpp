#include "Scrambler.h"

namespace kurz {

const QString ConfigKey = QStringLiteral(KURZ_CONFIG_KEY);

namespace {

constexpr int AlphabetFirst = 9;
constexpr int AlphabetLast = 255;
constexpr int AlphabetSize = AlphabetLast - AlphabetFirst + 1; // 247

bool inAlphabet(int code) {
    return code >= AlphabetFirst && code <= AlphabetLast;
}

// T[k][c], both codes in the alphabet.
int scrambleCode(int k, int c) {
    return ((k - AlphabetFirst) + (c - AlphabetFirst)) % AlphabetSize + AlphabetFirst;
}

// The c with T[k][c] = x, both codes in the alphabet. Every row holds each code once, so the
// search of the tableau has exactly this one answer.
int unscrambleCode(int k, int x) {
    return ((x - k) % AlphabetSize + AlphabetSize) % AlphabetSize + AlphabetFirst;
}

int keyCodeAt(const QString& key, qsizetype index) {
    return key.at(index % key.size()).unicode();
}

} // namespace

QString VigenereEncrypt(QString text, QString key) {
    if (key.isEmpty()) {
        return text;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int c = text.at(i).unicode();
        const int k = keyCodeAt(key, i);
        if (inAlphabet(c) && inAlphabet(k)) {
            text[i] = QChar(scrambleCode(k, c));
        }
    }
    return text;
}

QString VigenereDecrypt(QString text, QString key) {
    if (key.isEmpty()) {
        return text;
    }
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int x = text.at(i).unicode();
        const int k = keyCodeAt(key, i);
        if (inAlphabet(x) && inAlphabet(k)) {
            result.append(QChar(unscrambleCode(k, x)));
        }
    }
    return result;
}

} // namespace kurz
