#pragma once

#include "KurzError.h"
#include "Remote.h"
#include "RemoteErrors.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace kurz {

class TextLineList;

// The steps of one change of the remote link table, in their order.
enum class PublishStep { Connect, Lock, Download, Change, Upload, Done };

// A change of the remote table that failed; step says where (the window shows a connect failure
// as the error report, a download failure in the download box, …). The message is German.
class RemoteTableError : public KurzError {
  public:
    RemoteTableError(PublishStep step, QString message)
        : KurzError(std::move(message)), m_step(step) {}
    PublishStep step() const { return m_step; }

  private:
    PublishStep m_step;
};

// The table changed on the server during every try (another publisher); nothing was uploaded.
class TableChangedTooOftenError : public RemoteTableError {
  public:
    explicit TableChangedTooOftenError(QString message)
        : RemoteTableError(PublishStep::Upload, std::move(message)) {}
};

// Reports of a change in progress, called on the thread that runs it.
struct TableChangeEvents {
    std::function<void(PublishStep)> step;
    // The new table is in place on the server: the change has succeeded, and the short link
    // works. Comes before the lock is released and the connection closed (PublishStep::Done
    // after them), so that the user need not wait for those.
    std::function<void()> tableUp;
    // A line for the status label: "Warte auf einen anderen Upload …", a stale lock removed, no
    // lock possible on this account.
    std::function<void(const QString&)> note;
};

struct TableChangeOptions {
    QString tableName = QStringLiteral("config.php");
    // Lock folder config.php.lock: how long to wait for another publisher, and the age after
    // which a lock is taken as left behind by a crashed one.
    std::chrono::milliseconds lockWait{20000};
    std::chrono::milliseconds lockRetry{500};
    std::chrono::milliseconds staleAge{120000};
    bool useLock = true;        // tests switch it off to show what the lock prevents
    int maxAttempts = 3;        // start over when the table changed under us
    bool checkUnchanged = true; // tests switch it off with useLock to show lost entries
    // The Remote's cancel flag (RemoteHooks::cancelled): the wait for a taken lock watches it as
    // well and ends with PublishCancelled (RemoteHooks::cancelled). Unset: only the Remote
    // watches.
    std::shared_ptr<const std::atomic<bool>> cancelled;
    // Set: called once the changed table is about to be uploaded (the table found unchanged on
    // the server), with the table as downloaded and the line list that goes up, so that it can
    // be kept (the local history). Both share the downloaded bytes: nothing is copied for it. A
    // KurzError it throws stops the change unchanged: nothing is uploaded.
    std::function<void(const QByteArray& downloaded, const TextLineList& changed)> keep;
};

// Changes the remote table: connect, lock, download, change, check that the table is still the
// one downloaded, safe replace, unlock, disconnect. change gets the downloaded bytes and the
// table loaded from them, edits the table, and may throw a KurzError to refuse: that error
// passes through unchanged and nothing is uploaded. change may run more than once (when the
// table changed under us) and must depend on its arguments only. Failures of the steps throw
// RemoteTableError; PublishCancelled when the user stopped. The lock is released on every path,
// the connection is closed on every path.
void ChangeRemoteTable(
    Remote& remote, const std::function<void(const QByteArray& bytes, TextLineList& table)>& change,
    const TableChangeEvents& events, const TableChangeOptions& options = {});

} // namespace kurz
