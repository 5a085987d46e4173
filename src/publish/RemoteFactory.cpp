/*
 * Picks the Remote implementation by the login's connection kind and passes the login, options and
 * hooks to it.
 */
#include "FtpRemote.h"
#include "KurzError.h"
#include "Remote.h"
#include "SftpRemote.h"

namespace kurz {

std::unique_ptr<Remote> MakeRemote(const Login& login, const RemoteOptions& options,
                                   RemoteHooks hooks) {
    if (login.host.kind == ConnectionKind::Sftp)
        return std::make_unique<SftpRemote>(login, options, std::move(hooks));
    // Every kind other than Sftp goes to FtpRemote.
    return std::make_unique<FtpRemote>(login, options, std::move(hooks));
}

} // namespace kurz
