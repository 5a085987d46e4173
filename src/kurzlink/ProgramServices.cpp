#include "ProgramServices.h"

#include "SettingsPlace.h"
#include "UserFiles.h"

namespace kurz {

TkurzServices ProgramServices(const WindowAdapters& adapters, const QString& programFile,
                              const RemoteOptions& remoteOptions) {
    // Trusted certificates and host keys live beside the kurz.ini in use: in the program's
    // folder, or in the user's configuration folder where the program's folder is read-only.
    RemoteOptions options = remoteOptions;
    if (options.knownHostsFile.isEmpty()) {
        options.knownHostsFile = KnownHostsFileBeside(SettingsFilePath(programFile));
    }
    if (options.userKnownHostsFile.isEmpty()) {
        options.userKnownHostsFile = OpenSshKnownHostsFile();
    }
    return TkurzServices{
        .dialogs = adapters.dialogs,
        .clipboard = adapters.clipboard,
        .shell = adapters.shell,
        .clock = adapters.clock,
        .makeRemote = [options](const Login& login,
                                RemoteHooks hooks) { return MakeRemote(login, options, hooks); },
        .requestWeb =
            [options](const QString& address, const RemoteHooks& hooks) {
                return RequestWebAddress(address, options, hooks);
            },
        .tableChange = {},
        .programFile = programFile,
        .passwords = adapters.passwords,
    };
}

} // namespace kurz
