#include "ProgramServices.h"

#include "UserFiles.h"

#include <QFileInfo>

namespace kurz {

TkurzServices ProgramServices(const WindowAdapters& adapters, const QString& programFile,
                              const RemoteOptions& remoteOptions) {
    // Trusted certificates and host keys live beside kurz.ini, in the program's folder.
    RemoteOptions options = remoteOptions;
    if (options.knownHostsFile.isEmpty()) {
        options.knownHostsFile = KnownHostsFileBeside(QFileInfo(programFile).absolutePath() +
                                                      QStringLiteral("/kurz.ini"));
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
        .tableChange = {},
        .programFile = programFile,
        .passwords = adapters.passwords,
    };
}

} // namespace kurz
