#pragma once

#include "PasswordStore.h"
#include "TkurzServices.h"

namespace kurz {

// The adapters the window talks to the desktop through.
struct WindowAdapters {
    Dialogs& dialogs;
    Clipboard& clipboard;
    Shell& shell;
    Clock& clock;
    // The desktop's keyring for the FTP password; by default none.
    PasswordStore& passwords = NoKeyring();
};

// The window's services over the given adapters, web space and statistics. The program hands in
// the web space and the statistics it loads at first use (LazyWebSpace, StatsFromModule), so that
// this links neither the publishing module nor the statistics store.
TkurzServices WindowServices(const WindowAdapters& adapters, const QString& programFile,
                             WebSpaceServices webSpace, StatsServices stats);

// The window's services as the screenshots and tests wire them: the given adapters and the
// publishing module's Remotes and web request (MakeRemote, RequestWebAddress with options; the
// known-hosts files, where options leaves them empty, are kurz's own beside the kurz.ini in use and
// the user's OpenSSH one) and the statistics' store (LinkedStats), linked in. Tests then change
// what they fake.
TkurzServices ProgramServices(const WindowAdapters& adapters, const QString& programFile,
                              const RemoteOptions& remoteOptions = {});

} // namespace kurz
