#pragma once

#include "LinkTable.h"
#include "Remote.h"
#include "RemoteTable.h"

#include <functional>
#include <memory>

namespace kurz {

// The link table over the publishing module: one Remote of the configured connection kind per
// call; a change goes through ChangeRemoteTable (lock, download, change, check, safe replace).
class RemoteLinkTable : public LinkTable {
  public:
    using RemoteMaker = std::function<std::unique_ptr<Remote>(RemoteHooks)>;

    RemoteLinkTable(RemoteMaker makeRemote, TableChangeOptions options);

    QByteArray download(const std::function<void(qint64, qint64)>& progress) override;
    void change(const std::function<void(const QByteArray&, TextLineList&)>& edit) override;
    void cancel() override;

  private:
    RemoteHooks hooks() const;

    RemoteMaker m_makeRemote;
    TableChangeOptions m_options;
    std::shared_ptr<std::atomic<bool>> m_cancelled = std::make_shared<std::atomic<bool>>(false);
};

} // namespace kurz
