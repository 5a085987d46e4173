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

// The window's services as the program wires them: the given adapters and the publishing
// module's Remotes and web request (MakeRemote, RequestWebAddress with options; the known-hosts
// files, where options leaves them empty, are kurz's own beside the kurz.ini in use and the
// user's OpenSSH one). The program, its screenshots
// and the tests make their windows through this one function; tests then change what they fake.
TkurzServices ProgramServices(const WindowAdapters& adapters, const QString& programFile,
                              const RemoteOptions& remoteOptions = {});

} // namespace kurz
