#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace kurz {

// The replies on an FTP control connection as libcurl's debug output shows them, and the names of
// the commands sent. A reply spans one line or, for "NNN-", every line up to the one that starts
// with "NNN ". Only command names are kept: the argument of PASS is the password.
class FtpReplyLog {
  public:
    // One command and the code of the reply that answered it (0 while none came).
    struct Exchange {
        QString command;
        int code = 0;
        QString reply;
    };

    // Forgets what one operation saw.
    void reset();
    void commandSent(const char* data, size_t size);
    void replyLine(const char* data, size_t size);

    // The last complete reply, code and text, e.g. "550 No such file."; cleaned for a message.
    const QString& lastReply() const { return m_lastReply; }
    int lastCode() const { return m_lastReply.left(3).toInt(); }
    const QString& lastCommand() const { return m_lastCommand; }
    // The last exchange of the command name; a default one when it was not sent.
    Exchange lastExchange(const QString& command) const;

  private:
    void finish();

    QString m_lastReply;
    QString m_lastCommand;
    QByteArray m_current;
    QByteArray m_multiCode;
    QList<Exchange> m_exchanges;
};

// A reply or library text made safe to show (ShownText), at most 300 characters.
QString CleanReplyText(const QByteArray& raw);

} // namespace kurz
