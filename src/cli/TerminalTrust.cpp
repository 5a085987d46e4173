/*
 * Answers a trust question on the terminal: ask prints the question, then refuses in Refuse mode,
 * checks a given fingerprint with FingerprintMatches, or waits for a typed "ja". Each refusal goes
 * through refuse, which prints the reason and sets m_refused; a yes keeps the question's trust key
 * in m_trusted.
 */
#include "TerminalTrust.h"

#include "FingerprintMatch.h"
#include "InterruptWatch.h"
#include "TerminalText.h"
#include "TrustQuestionText.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace kurz {

namespace {

void printError(const QString& text) {
    std::fputs(TerminalLines(text).toUtf8().constData(), stderr);
    std::fflush(stderr);
}

// One line typed on standard input, at most 256 bytes; empty when Ctrl+C came meanwhile or the
// input ended.
QString readTerminalLine() {
    QByteArray line;
    // Reads one byte at a time so nothing past the newline is taken from standard input; a longer
    // line is cut at 256 bytes and the rest stays unread.
    while (line.size() < 256) {
        char byte = 0;
        const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
        // Without SA_RESTART a signal makes read fail with EINTR; it retries only when the flag is
        // unset, that is for a signal the watch does not handle.
        if (got < 0 && errno == EINTR && !InterruptWatch::interrupted()) {
            continue;
        }
        if (got <= 0 || byte == '\n') {
            break;
        }
        line.append(byte);
    }
    // After Ctrl+C the answer is empty, so it never equals "ja".
    return InterruptWatch::interrupted() ? QString() : QString::fromUtf8(line).trimmed();
}

} // namespace

TerminalTrust::TerminalTrust(Mode mode, QString fingerprint)
    : m_mode(mode), m_fingerprint(std::move(fingerprint)) {}

bool TerminalTrust::ask(const TrustQuestion& question) {
    m_asked = true;
    // The question as the window shows it, without the window's buttons.
    QString text = TrustQuestionText(question);
    // If the text has no line break, lastIndexOf gives -1 and truncate empties it.
    text.truncate(text.lastIndexOf(QLatin1Char('\n')));
    printError(text);
    if (m_mode == Mode::Refuse) {
        return refuse(QStringLiteral("kurz vertraut diesem Server noch nicht; es wurde nichts "
                                     "gesendet. Prüfen Sie den Fingerabdruck und speichern Sie "
                                     "ihn mit „kurz-cli trust“."));
    }
    if (!m_fingerprint.isEmpty()) {
        if (!FingerprintMatches(question, m_fingerprint)) {
            return refuse(QStringLiteral("Der angegebene Fingerabdruck „%1“ stimmt nicht mit dem "
                                         "des Servers überein; es wurde nichts gespeichert.")
                              .arg(m_fingerprint));
        }
    } else if (!confirmOnTerminal()) {
        // confirmOnTerminal has already printed its reason and set m_refused.
        return false;
    }
    m_trusted = question.trustKey;
    return true;
}

bool TerminalTrust::confirmOnTerminal() {
    if (!::isatty(STDIN_FILENO)) {
        return refuse(QStringLiteral("Vergleichen Sie den Fingerabdruck mit dem, den Ihr Anbieter "
                                     "nennt, und bestätigen Sie ihn am Terminal mit „ja“ oder "
                                     "geben Sie ihn mit --fingerprint an. Es wurde nichts "
                                     "gespeichert."));
    }
    std::fputs("\nVergleichen Sie den Fingerabdruck mit dem, den Ihr Anbieter nennt.\n"
               "Diesem Server vertrauen? Zum Speichern „ja“ eingeben: ",
               stderr);
    std::fflush(stderr);
    if (readTerminalLine().compare(QLatin1String("ja"), Qt::CaseInsensitive) != 0) {
        return refuse(QStringLiteral("Nicht bestätigt; es wurde nichts gespeichert."));
    }
    return true;
}

bool TerminalTrust::refuse(const QString& why) {
    printError(why);
    m_refused = true;
    return false;
}

} // namespace kurz
