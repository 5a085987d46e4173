#pragma once

#include "LinkTable.h"
#include "Remote.h"
#include "RemoteTable.h"

#include <functional>
#include <memory>
#include <optional>

namespace kurz {

// The link table over the publishing module: one Remote of the configured connection kind per
// call; a change goes through ChangeRemoteTable (lock, download, change, check, safe replace).
// A certificate or host key to trust is put to askTrust, on the thread that runs the call; it
// gets the table's cancel flag so that it can stop waiting for the answer when the list closes.
// After a change is up, verify (when set) is called for every code whose entry the change made,
// altered or removed, with the link the new table gives it (nullopt: none); it throws to report
// that the resolver does not answer so (ResolverFaultError).
class RemoteLinkTable : public LinkTable {
  public:
    using RemoteMaker = std::function<std::unique_ptr<Remote>(RemoteHooks)>;
    using TrustAsker = std::function<bool(const TrustQuestion&,
                                          std::shared_ptr<const std::atomic<bool>> cancelled)>;
    using Verifier = std::function<void(const QString& code, const std::optional<QString>& link,
                                        const RemoteHooks& hooks)>;

    RemoteLinkTable(RemoteMaker makeRemote, TableChangeOptions options, TrustAsker askTrust = {},
                    Verifier verify = {});

    QByteArray download(const std::function<void(qint64, qint64)>& progress) override;
    void change(const std::function<void(const QByteArray&, TextLineList&)>& edit) override;
    void cancel() override;

  private:
    RemoteHooks hooks() const;

    RemoteMaker m_makeRemote;
    TableChangeOptions m_options;
    TrustAsker m_askTrust;
    Verifier m_verify;
    std::shared_ptr<std::atomic<bool>> m_cancelled = std::make_shared<std::atomic<bool>>(false);
};

struct WebSpaceServices;

// What the link list's table is opened with: the login and table name of the settings, and
// (checkRedirect) the question to the resolver at baseAddress after every change, whose warning
// names optionsFile (where the question is switched off).
struct LinkTableSetup {
    // The kurz.ini in use: the local history of the table lies beside it.
    QString iniPath;
    Login login;
    QString tableName;
    QString baseAddress;
    bool checkRedirect = true;
    QString optionsFile;
};

// Opens the RemoteLinkTable of setup over services' Remotes, once per call: the link list and
// the command line reach the table through it.
std::function<std::unique_ptr<LinkTable>()>
RemoteLinkTableOpener(const WebSpaceServices& services, const LinkTableSetup& setup,
                      RemoteLinkTable::TrustAsker askTrust);

} // namespace kurz
