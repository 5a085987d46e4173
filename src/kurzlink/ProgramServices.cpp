#include "ProgramServices.h"

namespace kurz {

TkurzServices ProgramServices(const WindowAdapters& adapters, const QString& programFile,
                              const RemoteOptions& options) {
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
