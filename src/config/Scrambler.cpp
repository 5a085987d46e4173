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

// The text code scrambled under the key code, both in the alphabet.
int scrambleCode(int keyCode, int textCode) {
    return ((keyCode - AlphabetFirst) + (textCode - AlphabetFirst)) % AlphabetSize + AlphabetFirst;
}

// The text code that scrambles to scrambled under the key code, both in the alphabet. Under one
// key code every text code scrambles to a different code, so there is exactly one answer.
int unscrambleCode(int keyCode, int scrambled) {
    return ((scrambled - keyCode) % AlphabetSize + AlphabetSize) % AlphabetSize + AlphabetFirst;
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
        const int textCode = text.at(i).unicode();
        const int keyCode = keyCodeAt(key, i);
        if (inAlphabet(textCode) && inAlphabet(keyCode)) {
            text[i] = QChar(scrambleCode(keyCode, textCode));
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
        const int scrambled = text.at(i).unicode();
        const int keyCode = keyCodeAt(key, i);
        if (inAlphabet(scrambled) && inAlphabet(keyCode)) {
            result.append(QChar(unscrambleCode(keyCode, scrambled)));
        }
    }
    return result;
}

} // namespace kurz
