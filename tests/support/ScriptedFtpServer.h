#pragma once

#include "FtpTestServer.h"

namespace kurz::test {

// A scripted FTP server (scriptedftp.py) that behaves as the named scenario says, for faults a
// real server will not produce. "normal" is a plain, well-behaved server that passes file bytes
// through unchanged in either type; the other scenarios are listed and explained in the script
// (login-refused, type-refused, no-greeting, no-data-connection, stor-refused,
// drop-download, drop-upload, rename-refused, long-reply, tiny-packets, multiline,
// endless-greeting, endless-data, rival-data-connection (a data connection from 127.0.0.2
// instead), trickling-data (2 bytes a second), temp-stor-refused, ...). Besides the commands, its
// log holds "(closed)" where the client closed a control connection without QUIT.
class ScriptedFtpServer : public FtpTestServer {
  public:
    explicit ScriptedFtpServer(const QString& scenario,
                               const QString& user = QStringLiteral("kurz"),
                               const QString& password = QStringLiteral("Geheim-42!"));
};

} // namespace kurz::test
