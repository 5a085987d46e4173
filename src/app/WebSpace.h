#pragma once

#include "Remote.h"
#include "RemoteTable.h"
#include "TableHistory.h"
#include "WebProbe.h"

#include <functional>
#include <memory>

namespace kurz {

struct Settings;

// What every job against the web space reaches outside itself: the window and the command line
// get the publishing module's Remotes and web request (ProgramWebSpace); tests hand in fakes.
struct WebSpaceServices {
    // Makes the Remote of one job for a login. Called on the job's worker thread; the hooks
    // report back to whoever started it.
    std::function<std::unique_ptr<Remote>(const Login&, RemoteHooks)> makeRemote;
    // Requests a web address without following redirects (the settings check, the question to
    // the resolver); called on a worker thread, hooks.cancelled stops it.
    std::function<WebAnswer(const QString& address, const RemoteHooks& hooks)> requestWeb;
    // The lock and retries of a change of the remote table (the table's name is set per job).
    TableChangeOptions tableChange;
};

// The publishing module's Remotes and web request with options; the known-hosts files, where
// options leaves them empty, are kurz's own beside the kurz.ini at iniPath and the user's
// OpenSSH one.
WebSpaceServices ProgramWebSpace(const QString& iniPath, const RemoteOptions& options = {});

// The local history of the table tableName reached with login, beside the kurz.ini at iniPath.
TableHistory HistoryOf(const QString& iniPath, const Login& login, const QString& tableName);

// The options of a change of the table tableName reached with login: services' lock and
// retries, and the keep step into the local history beside the kurz.ini at iniPath, before
// every change goes up. The front ends always name their kurz.ini; without one (tests of the
// flows) no history is kept.
TableChangeOptions ChangeOptionsFor(const WebSpaceServices& services, const QString& iniPath,
                                    const Login& login, const QString& tableName);

// The login of settings; a Host setting in no known form throws InvalidSettingError before
// anything is sent.
Login LoginOf(const Settings& settings);

} // namespace kurz
