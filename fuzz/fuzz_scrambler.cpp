// VigenereDecrypt(VigenereEncrypt(text, key), key) == text for every text of the codes 9 to 255
// under every key of that range. The first byte gives the key's length (1 to 64), the next bytes
// the key, the rest the text, each byte mapped onto 9..255. With the lowest bit of the second
// byte set, the text is read as UTF-16 units instead, of any code: encrypting passes a unit
// outside 9..255 through and decrypting drops it, so exactly the units outside go missing.

#include "FuzzSupport.h"
#include "Scrambler.h"

namespace {

namespace fz = kurz::fuzz;

QChar alphabetChar(uint8_t byte) {
    return QChar(char16_t(9 + byte % 247));
}

QString alphabetText(const uint8_t* data, size_t size) {
    QString text;
    text.reserve(qsizetype(size));
    for (size_t i = 0; i < size; ++i) {
        text.append(alphabetChar(data[i]));
    }
    return text;
}

QString anyUnits(const uint8_t* data, size_t size) {
    QString text;
    for (size_t i = 0; i + 1 < size; i += 2) {
        text.append(QChar(char16_t(data[i] | data[i + 1] << 8)));
    }
    return text;
}

bool inAlphabet(QChar c) {
    return c.unicode() >= 9 && c.unicode() <= 255;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    const size_t keyLength = std::min<size_t>(1 + data[0] % 64, size - 1);
    const bool anyCode = data[1] & 1;
    const QString key = alphabetText(data + 1, keyLength);
    const uint8_t* rest = data + 1 + keyLength;
    const size_t restSize = size - 1 - keyLength;
    const QString text = anyCode ? anyUnits(rest, restSize) : alphabetText(rest, restSize);

    const QString scrambled = kurz::VigenereEncrypt(text, key);
    fz::check(scrambled.size() == text.size(), "scrambling keeps the length");
    for (qsizetype i = 0; i < text.size(); ++i) {
        fz::check(inAlphabet(scrambled[i]) == inAlphabet(text[i]),
                  "scrambling keeps the alphabet, and passes other units through");
    }
    QString expected = text;
    expected.removeIf([](QChar c) { return !inAlphabet(c); });
    fz::check(kurz::VigenereDecrypt(scrambled, key) == expected, "unscrambling gives the text back",
              text.toUtf8().toHex());
    return 0;
}
