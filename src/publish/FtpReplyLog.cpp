/*
 * Turns libcurl's debug output of one FTP control connection into complete replies. commandSent
 * records each command's upper-cased name as an exchange still awaiting a reply; replyLine gathers
 * reply lines, joining a multi-line "NNN-" reply into one text; finish cleans the text and gives
 * its code to the newest waiting exchange. lastExchange searches newest first.
 */
#include "FtpReplyLog.h"

#include "ShownText.h"

namespace kurz {

namespace {

constexpr qsizetype MaxReplyChars = 300;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

QString CleanReplyText(const QByteArray& raw) {
    return ShownText(QString::fromUtf8(raw), MaxReplyChars);
}

void FtpReplyLog::reset() {
    m_lastReply.clear();
    m_lastCommand.clear();
    m_current.clear();
    m_multiCode.clear();
    m_exchanges.clear();
}

void FtpReplyLog::commandSent(const char* data, size_t size) {
    const QByteArray line = QByteArray(data, qsizetype(size)).trimmed();
    // Keeps only the word before the first space, so "PASS secret" is logged as "PASS"; with no
    // space, indexOf gives -1 and left(-1) keeps the whole line.
    m_lastCommand = QString::fromLatin1(line.left(line.indexOf(' '))).toUpper();
    m_exchanges.append(Exchange{m_lastCommand, 0, QString()});
}

void FtpReplyLog::replyLine(const char* data, size_t size) {
    QByteArray line(data, qsizetype(size));
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    const bool coded = line.size() >= 3 && isDigit(line[0]) && isDigit(line[1]) &&
                       isDigit(line[2]) && (line.size() == 3 || line[3] == ' ' || line[3] == '-');
    if (m_multiCode.isEmpty()) {
        // At most 1200 bytes of a reply are kept.
        m_current = line.left(4 * MaxReplyChars);
        if (coded && line.size() > 3 && line[3] == '-') {
            m_multiCode = line.left(3);
            // "230-Welcome" becomes "230 Welcome", so lastCode reads the code and the joined lines
            // read as one reply.
            m_current[3] = ' ';
        } else {
            finish();
        }
        return;
    }
    // A reply ends only on a line with the same code followed by a space or nothing; "230-a", "b",
    // "230 ok" gives "230 a b ok".
    const bool last = coded && line.left(3) == m_multiCode && (line.size() == 3 || line[3] == ' ');
    if (m_current.size() < 4 * MaxReplyChars)
        m_current += ' ' + (coded ? line.mid(4) : line);
    if (last)
        finish();
}

FtpReplyLog::Exchange FtpReplyLog::lastExchange(const QString& command) const {
    for (auto it = m_exchanges.crbegin(); it != m_exchanges.crend(); ++it) {
        if (it->command == command)
            return *it;
    }
    return {};
}

void FtpReplyLog::finish() {
    m_lastReply = CleanReplyText(m_current);
    // Only a waiting exchange takes the reply, so a command answered by 150 and then 226 keeps
    // 150.
    if (!m_exchanges.isEmpty() && m_exchanges.last().code == 0) {
        m_exchanges.last().code = lastCode();
        m_exchanges.last().reply = m_lastReply;
    }
    m_current.clear();
    m_multiCode.clear();
}

} // namespace kurz
