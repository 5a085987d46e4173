/*
 * Gives the link list a table on the server that opens a new Remote for every call. download
 * connects one Remote and fetches the configured table. change hands a Remote and the options to
 * ChangeRemoteTable, then runs the verifier for each code the last edit touched. One cancel flag
 * is shared by the change options, every hooks() result and the trust questions, so cancel reaches
 * all of them. RemoteLinkTableOpener builds the verifier from the setup and returns a factory that
 * makes a new table with its own flag on each call.
 */
#include "RemoteLinkTable.h"

#include "ResolverCheck.h"
#include "TableEdit.h"
#include "TableLine.h"
#include "TextLineList.h"
#include "WebSpace.h"

#include <QStringList>
#include <utility>
#include <vector>

namespace kurz {

RemoteLinkTable::RemoteLinkTable(RemoteMaker makeRemote, TableChangeOptions options,
                                 TrustAsker askTrust, Verifier verify)
    : m_makeRemote(std::move(makeRemote)), m_options(std::move(options)),
      m_askTrust(std::move(askTrust)), m_verify(std::move(verify)) {
    // The change options get the same flag, so cancel() stops ChangeRemoteTable as well as the
    // Remotes.
    m_options.cancelled = m_cancelled;
}

// Builds fresh hooks around the shared flag for each Remote; askTrust is wrapped only when one was
// given, so hooks.askTrust otherwise stays empty.
RemoteHooks RemoteLinkTable::hooks() const {
    RemoteHooks hooks;
    hooks.cancelled = m_cancelled;
    if (m_askTrust) {
        hooks.askTrust = [askTrust = m_askTrust,
                          cancelled = m_cancelled](const TrustQuestion& question) {
            return askTrust(question, cancelled);
        };
    }
    return hooks;
}

// Nothing in this class clears the flag again: after one cancel, every later call sees it set.
void RemoteLinkTable::cancel() {
    *m_cancelled = true;
}

QByteArray RemoteLinkTable::download(const std::function<void(qint64, qint64)>& progress) {
    RemoteHooks withProgress = hooks();
    withProgress.progress = progress;
    // The progress callback goes only into this download's hooks; change never reports progress.
    const std::unique_ptr<Remote> remote = m_makeRemote(std::move(withProgress));
    const RemoteConnection connection(*remote);
    remote->connect();
    return remote->download(m_options.tableName);
}

void RemoteLinkTable::change(const std::function<void(const QByteArray&, TextLineList&)>& edit) {
    // The codes that the edit of the try that went up (the last one) changed, with the links the
    // table gives them after it. Only these are kept, not the table: it goes up on its own.
    std::vector<std::pair<QString, std::optional<QString>>> changed;
    {
        // The inner block destroys the Remote before the verifier runs, so the resolver is asked
        // only after the change is finished and the connection is gone.
        const std::unique_ptr<Remote> remote = m_makeRemote(hooks());
        ChangeRemoteTable(
            *remote,
            [&](const QByteArray& bytes, TextLineList& table) {
                const TextLineList before = table; // shares the downloaded bytes
                edit(bytes, table);
                // The edit may run once per try, so the list is cleared first and only the last
                // try's codes remain; e.g. a retry after a failed upload does not keep the first
                // try's codes.
                changed.clear();
                // Without a verifier nothing is collected, and the loop below does nothing.
                if (m_verify) {
                    for (const QString& code : ChangedCodes(before, table)) {
                        // A removed code gets nullopt here, so ("ab", nullopt) expects 404; an
                        // altered one gets its new link and expects a redirect to it.
                        changed.emplace_back(code, EntryLink(table, code));
                    }
                }
            },
            TableChangeEvents{}, m_options);
    }
    // A throwing verifier ends the loop at the first fault, so later codes go unchecked.
    for (const auto& [code, link] : changed) {
        m_verify(code, link, hooks());
    }
}

std::function<std::unique_ptr<LinkTable>()>
RemoteLinkTableOpener(const WebSpaceServices& services, const LinkTableSetup& setup,
                      RemoteLinkTable::TrustAsker askTrust) {
    // After a change, the resolver is asked for the short link, as after a publish.
    RemoteLinkTable::Verifier verify;
    // With checkRedirect off, verify stays empty, and change collects no codes.
    if (setup.checkRedirect) {
        verify = [base = setup.baseAddress, requestWeb = services.requestWeb,
                  optionsFile = setup.optionsFile](const QString& code,
                                                   const std::optional<QString>& link,
                                                   const RemoteHooks& hooks) {
            if (const std::optional<QString> fault =
                    ResolverFault(base, code, link, [&](const QString& address) {
                        // The request runs with the change's hooks, so a cancel also stops the
                        // question to the resolver.
                        return requestWeb(address, hooks);
                    })) {
                // This is thrown after the table is up; the message names optionsFile so the user
                // can switch the check off.
                throw ResolverFaultError(ResolverWarning(*fault, optionsFile));
            }
        };
    }
    // The options are computed once and shared by every table the returned factory makes.
    const TableChangeOptions options =
        ChangeOptionsFor(services, setup.iniPath, setup.login, setup.tableName);
    // Everything is captured by value, so the factory may outlive services and setup.
    return [login = setup.login, makeRemote = services.makeRemote, options,
            askTrust = std::move(askTrust), verify]() -> std::unique_ptr<LinkTable> {
        return std::make_unique<RemoteLinkTable>(
            [login, makeRemote](RemoteHooks hooks) { return makeRemote(login, std::move(hooks)); },
            options, askTrust, verify);
    };
}

} // namespace kurz
