#include "ProgramServices.h"

namespace kurz {

// Apart from ProgramServices: the program links this without the publishing module.
TkurzServices WindowServices(const WindowAdapters& adapters, const QString& programFile,
                             WebSpaceServices webSpace, StatsServices stats) {
    return TkurzServices{
        .dialogs = adapters.dialogs,
        .clipboard = adapters.clipboard,
        .shell = adapters.shell,
        .clock = adapters.clock,
        .webSpace = std::move(webSpace),
        .programFile = programFile,
        .passwords = adapters.passwords,
        .stats = std::move(stats),
    };
}

} // namespace kurz
