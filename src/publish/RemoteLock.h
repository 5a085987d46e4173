#pragma once

#include "RemoteTable.h"

#include <QDateTime>
#include <QString>
#include <chrono>
#include <optional>

namespace kurz {

class Remote;

// The lock around one change of the remote table: a folder "<table>.lock" beside the table
// (config.php.lock). Creating a folder fails on every protocol when it exists, so exactly one
// publisher gets it.
//
// - Taken: waits, trying again every lockRetry, for up to lockWait, then fails (step Lock).
// - Left behind by a crashed publisher (older than staleAge by the server's clock): renamed to
//   "<table>.lock-stale-<random>" and removed. Only one rename of the same folder succeeds, so
//   of two publishers breaking it at once exactly one wins.
// - The account may not create folders: the change goes on without a lock.
//
// The server's clock is read once per wait from a folder "<table>.lock-now-<random>" made and
// removed at once; the client's clock only measures the time passed since then. Both folder
// times come the same way: MLST, or on servers without it (vsftpd) the listing, to the minute in
// the server's wall clock, local time or not. With a stale age of whole minutes a listed lock is
// still never broken early. A lock whose age the server does not tell is waited for, and the
// failure then names the folder to delete instead of asking to try later.
class RemoteLock {
  public:
    RemoteLock(Remote& remote, const TableChangeOptions& options, const TableChangeEvents& events);
    // Releases the lock if it is still held.
    ~RemoteLock();
    RemoteLock(const RemoteLock&) = delete;
    RemoteLock& operator=(const RemoteLock&) = delete;

    // Takes the lock, or finds that the account cannot make one. Throws RemoteTableError (step
    // Lock) when it stays taken, PublishCancelled when the user stops.
    void acquire();
    // Removes the lock folder if this publisher holds it. Never fails: a lock that cannot be
    // removed is broken as stale by the next publisher.
    void release() noexcept;

    bool held() const { return m_held; }

  private:
    using Clock = std::chrono::steady_clock;

    // A folder of a unique name made on the server, or nothing when the server refuses.
    struct Probe {
        bool made = false;
        QDateTime serverTime; // invalid where the server does not say
    };

    bool tryTake();
    // removeFolder of the lock, tried again a few times when there is no folder to remove.
    void removeOwnLock();
    // After a refused makeFolder with no lock folder to be seen: true when the account can make
    // folders at all (the lock was released in between), false when it cannot.
    bool canMakeFolders();
    bool isStale(const QDateTime& lockTime);
    // Moves the stale lock aside and removes it; true when this publisher broke it.
    bool breakStale(const QDateTime& lockTime);
    Probe probe();
    void pause(Clock::time_point deadline) const;
    void note(const char16_t* text) const;
    void checkCancelled() const;
    QString uniqueName(const QString& what) const;

    Remote& m_remote;
    const TableChangeOptions& m_options;
    const TableChangeEvents& m_events;
    QString m_name;
    bool m_held = false;
    // The server's time at a moment of the client's steady clock; unset until first needed.
    std::optional<std::pair<QDateTime, Clock::time_point>> m_serverClock;
    bool m_serverHasNoClock = false;
};

} // namespace kurz
