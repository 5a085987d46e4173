#pragma once

#include "Remote.h"

#include <QByteArray>
#include <QString>
#include <curl/curl.h>

namespace kurz {

// Trust in an SFTP server's host key, checked by libcurl's host-key callback before anything of
// the login is sent. A key in our known-hosts file or in the user's OpenSSH known_hosts (read
// only, OpenSSH's rules: KnownHostsFile) is taken; an unknown key is put to the user as a
// TrustQuestion and stored after "Vertrauen"; a key that differs from a stored one, or a host
// that known_hosts lists only with other keys (of any type), is refused without a question, and
// so is a key known_hosts marks @revoked, even one kurz's own file trusts.
class SshTrust {
  public:
    SshTrust(HostSetting host, RemoteOptions options, RemoteHooks hooks);

    // Sets the callback on the handle (libcurl accepts any key when none is set).
    void install(CURL* handle);
    // Why the last key was refused (German); empty when it was not.
    const QString& refusal() const { return m_refusal; }
    // Whether the last key was refused because it differs from a trusted one.
    bool keyChanged() const { return m_keyChanged; }

  private:
    static int hostKeyCallback(void* self, int type, const char* key, size_t length);
    bool check(const QByteArray& key);
    bool ask(const QByteArray& key, const QString& type, const QString& fingerprint);

    HostSetting m_host;
    RemoteOptions m_options;
    RemoteHooks m_hooks;
    QString m_refusal;
    bool m_keyChanged = false;
};

// The OpenSSH fingerprint of a host key blob: "SHA256:" and the base64 of its SHA-256, without
// padding.
QString SshFingerprint(const QByteArray& key);

} // namespace kurz
