#pragma once

#include <QString>

namespace kurz {

// How kurz reaches the web space, named by the Host setting of kurz.ini:
//   name or name:port                 ClassicFtp  plain FTP, active mode (port 21 unless given)
//   ftp://name[:port][/folder/]       PassiveFtp  plain FTP, passive mode (EPSV, then PASV)
//   ftpes://name[:port][/folder/]     Ftpes       FTP with explicit TLS (AUTH TLS, PROT P), passive
//   sftp://name[:port][/folder/]      Sftp        SSH file transfer, port 22 unless given
enum class ConnectionKind { ClassicFtp, PassiveFtp, Ftpes, Sftp };

// The Host setting taken apart.
struct HostSetting {
    ConnectionKind kind = ConnectionKind::ClassicFtp;
    // Host name or address; an IPv6 address without its brackets.
    QString host;
    int port = 21;
    // Where config.php lives, relative to the folder the login lands in: empty for that folder
    // itself, otherwise relative folder names each ending in '/' ("k/", "web/k/").
    QString folder;

    // The key under which trusted certificates and host keys are stored: "ftpes://name:port",
    // "sftp://[::1]:2222".
    QString trustKey() const;
    // "name:port", "[::1]:2222": the host as URLs and messages write it, with its port.
    QString authority() const;
};

// Takes the Host setting apart. Throws InvalidSettingError with a German message for a prefix
// in any other form, an empty host, a bad port or a folder with "..". Nothing is sent.
HostSetting ParseHostSetting(const QString& text);

} // namespace kurz
