#pragma once

#include "LinkTable.h"
#include "Remote.h"
#include "RemoteTable.h"

#include <functional>
#include <memory>

namespace kurz {

// The link table over the publishing module: one Remote of the configured connection kind per
// call; a change goes through ChangeRemoteTable (lock, download, change, check, safe replace).
// A certificate or host key to trust is put to askTrust, on the thread that runs the call; it
// gets the table's cancel flag so that it can stop waiting for the answer when the list closes.
class RemoteLinkTable : public LinkTable {
  public:
    using RemoteMaker = std::function<std::unique_ptr<Remote>(RemoteHooks)>;
    using TrustAsker = std::function<bool(const TrustQuestion&,
                                          std::shared_ptr<const std::atomic<bool>> cancelled)>;

    RemoteLinkTable(RemoteMaker makeRemote, TableChangeOptions options, TrustAsker askTrust = {});

    QByteArray download(const std::function<void(qint64, qint64)>& progress) override;
    void change(const std::function<void(const QByteArray&, TextLineList&)>& edit) override;
    void cancel() override;

  private:
    RemoteHooks hooks() const;

    RemoteMaker m_makeRemote;
    TableChangeOptions m_options;
    TrustAsker m_askTrust;
    std::shared_ptr<std::atomic<bool>> m_cancelled = std::make_shared<std::atomic<bool>>(false);
};

} // namespace kurz
