/*
 * Each download or change builds a fresh Remote through the maker, giving it hooks that carry the
 * table's shared cancel flag and the trust asker when one was given.
 */
#include "RemoteLinkTable.h"

namespace kurz {

RemoteLinkTable::RemoteLinkTable(RemoteMaker makeRemote, TableChangeOptions options,
                                 TrustAsker askTrust)
    : m_makeRemote(std::move(makeRemote)), m_options(std::move(options)),
      m_askTrust(std::move(askTrust)) {
    // The change options share the same flag, so cancel() also stops a running ChangeRemoteTable.
    m_options.cancelled = m_cancelled;
}

RemoteHooks RemoteLinkTable::hooks() const {
    RemoteHooks hooks;
    hooks.cancelled = m_cancelled;
    if (m_askTrust) {
        // The lambda holds its own copies of the asker and the flag, so it does not depend on this
        // table.
        hooks.askTrust = [askTrust = m_askTrust,
                          cancelled = m_cancelled](const TrustQuestion& question) {
            return askTrust(question, cancelled);
        };
    }
    return hooks;
}

void RemoteLinkTable::cancel() {
    *m_cancelled = true;
}

QByteArray RemoteLinkTable::download(const std::function<void(qint64, qint64)>& progress) {
    RemoteHooks withProgress = hooks();
    withProgress.progress = progress;
    const std::unique_ptr<Remote> remote = m_makeRemote(std::move(withProgress));
    const RemoteConnection connection(*remote);
    remote->connect();
    return remote->download(m_options.tableName);
}

void RemoteLinkTable::change(const std::function<void(const QByteArray&, TextLineList&)>& edit) {
    const std::unique_ptr<Remote> remote = m_makeRemote(hooks());
    ChangeRemoteTable(*remote, edit, TableChangeEvents{}, m_options);
}

} // namespace kurz
