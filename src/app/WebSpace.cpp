/*
 * Builds the program's services from MakeRemote and RequestWebAddress. Both close over one copy of
 * the options, in which empty known-hosts paths are filled in.
 */
#include "WebSpace.h"

#include "UserFiles.h"

namespace kurz {

WebSpaceServices ProgramWebSpace(const QString& iniPath, const RemoteOptions& remoteOptions) {
    // Trusted certificates and host keys live beside the kurz.ini in use.
    RemoteOptions options = remoteOptions;
    // Only empty paths are filled; any path the caller gave is kept.
    if (options.knownHostsFile.isEmpty()) {
        options.knownHostsFile = KnownHostsFileBeside(iniPath);
    }
    if (options.userKnownHostsFile.isEmpty()) {
        options.userKnownHostsFile = OpenSshKnownHostsFile();
    }
    return WebSpaceServices{
        .makeRemote = [options](const Login& login,
                                RemoteHooks hooks) { return MakeRemote(login, options, hooks); },
        .requestWeb =
            [options](const QString& address, const RemoteHooks& hooks) {
                return RequestWebAddress(address, options, hooks);
            },
        .tableChange = {},
    };
}

} // namespace kurz
