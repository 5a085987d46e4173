/*
 * Turns text from outside into one line fit for a message: hidden units become spaces, white space
 * folds, and long text is cut. It also classifies a single code point as showing as itself or not.
 */
#include "ShownText.h"

namespace kurz {

namespace {

bool hidden(QChar c) {
    switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

// A high surrogate with no low one right after it, or a low one with no high one right before it,
// is lone.
bool loneSurrogate(const QString& text, qsizetype i) {
    const QChar c = text[i];
    if (c.isHighSurrogate())
        return i + 1 >= text.size() || !text[i + 1].isLowSurrogate();
    if (c.isLowSurrogate())
        return i == 0 || !text[i - 1].isHighSurrogate();
    return false;
}

} // namespace

QString ShownText(const QString& text, qsizetype maxChars) {
    QString shown = text;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        // Characters outside the BMP (emoji, rare scripts) are letters or symbols: none is in
        // the hidden categories except the tag characters, which are format characters.
        if (shown[i].isHighSurrogate() && !loneSurrogate(shown, i)) {
            // A valid pair is judged as one code point; a format one blanks both units, and i then
            // skips the low unit.
            const char32_t code = QChar::surrogateToUcs4(shown[i], shown[i + 1]);
            if (QChar::category(code) == QChar::Other_Format) {
                shown[i] = QLatin1Char(' ');
                shown[i + 1] = QLatin1Char(' ');
            }
            ++i;
            continue;
        }
        if (hidden(shown[i]) || loneSurrogate(shown, i))
            shown[i] = QLatin1Char(' ');
    }
    // Trims both ends and folds every run of white space, the blanks just written included, into
    // one space.
    shown = shown.simplified();
    if (shown.size() > maxChars) {
        qsizetype cut = maxChars;
        // A cut right after a high surrogate would split a pair, so it moves one unit back: with
        // maxChars 5 and a pair at 4 and 5, four units stay before " …".
        if (cut > 0 && shown[cut - 1].isHighSurrogate())
            --cut;
        shown = shown.left(cut) + QStringLiteral(" …");
    }
    return shown;
}

bool ShowsAsItself(char32_t character) {
    switch (QChar::category(character)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return false;
    case QChar::Separator_Space:
        // Of all space separators only U+0020 passes; U+00A0 and the other spaces are shown by
        // their code.
        return character == U' ';
    default:
        return true;
    }
}

} // namespace kurz
