#include "RemoteLock.h"

#include "Remote.h"
#include "TableChangeTexts.h"

#include <QUuid>
#include <algorithm>
#include <thread>

namespace kurz {

namespace {

// How often the wait for a taken lock looks at the cancel flag.
constexpr std::chrono::milliseconds CancelSlice{50};
// Removals of the own lock that find no folder before the lock is left alone.
constexpr int ReleaseTries = 3;

// Removes a folder of this publisher's own; a failure leaves it for the next publisher.
void removeQuietly(Remote& remote, const QString& name) noexcept {
    try {
        remote.removeFolder(name);
    } catch (...) {
    }
}

} // namespace

RemoteLock::RemoteLock(Remote& remote, const TableChangeOptions& options,
                       const TableChangeEvents& events)
    : m_remote(remote), m_options(options), m_events(events),
      m_name(options.tableName + QStringLiteral(".lock")) {}

RemoteLock::~RemoteLock() {
    release();
}

void RemoteLock::acquire() {
    if (!m_options.useLock) {
        return;
    }
    const Clock::time_point deadline = Clock::now() + m_options.lockWait;
    bool told = false;
    bool ageUnknown = false;
    int unseen = 0;
    while (!tryTake()) {
        const std::optional<RemoteStamp> lock = m_remote.stamp(m_name);
        if (!lock && !canMakeFolders()) {
            note(tabletext::NoLock);
            return;
        }
        if (lock && isStale(lock->modified)) {
            if (breakStale(lock->modified)) {
                note(tabletext::StaleLockRemoved);
            }
        } else if (lock || ++unseen > 1) {
            // Taken. A lock refused again and again that the server will not show is taken as
            // well, only its age is unknown.
            ageUnknown = !lock || !lock->modified.isValid() || !m_serverClock;
            if (!told) {
                note(tabletext::LockWaiting);
                told = true;
            }
            pause(deadline);
        }
        // Otherwise released or broken just now: the next makeFolder decides, at once.
        if (Clock::now() >= deadline) {
            // Waiting helps only where a lock left behind can be told by its age.
            const auto seconds = (m_options.lockWait.count() + 999) / 1000;
            throw RemoteTableError(PublishStep::Lock,
                                   QString::fromUtf16(ageUnknown ? tabletext::LockAgeUnknown
                                                                 : tabletext::LockStillTaken)
                                       .arg(seconds)
                                       .arg(m_name));
        }
    }
}

void RemoteLock::release() noexcept {
    if (!m_held) {
        return;
    }
    m_held = false;
    try {
        removeOwnLock();
        return;
    } catch (const PublishCancelled&) {
        return;
    } catch (...) {
        // The connection broke (the step that failed may have broken it): one new connection
        // to release the lock, so others need not wait for it to go stale.
    }
    try {
        m_remote.disconnect();
        m_remote.connect();
        removeOwnLock();
    } catch (...) {
    }
}

void RemoteLock::removeOwnLock() {
    for (int tries = 1; !m_remote.removeFolder(m_name) && tries < ReleaseTries; ++tries) {
        // No folder to remove: a publisher breaking a stale lock may have moved this fresh one
        // aside for a moment to read its time, and gives it back at once (breakStale). Left
        // alone, it would come back without an owner and hold every publisher off until stale.
        if (m_options.cancelled && m_options.cancelled->load()) {
            return;
        }
        std::this_thread::sleep_for(m_options.lockRetry);
    }
}

bool RemoteLock::tryTake() {
    checkCancelled();
    m_held = m_remote.makeFolder(m_name);
    return m_held;
}

bool RemoteLock::canMakeFolders() {
    return probe().made;
}

bool RemoteLock::isStale(const QDateTime& lockTime) {
    if (!lockTime.isValid()) {
        return false;
    }
    if (!m_serverClock && !m_serverHasNoClock) {
        probe(); // sets m_serverClock where the server tells the time
        m_serverHasNoClock = !m_serverClock;
    }
    if (!m_serverClock) {
        return false;
    }
    const auto [serverTime, at] = *m_serverClock;
    const auto passed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - at);
    const QDateTime serverNow = serverTime.addMSecs(passed.count());
    return lockTime.msecsTo(serverNow) > m_options.staleAge.count();
}

bool RemoteLock::breakStale(const QDateTime& lockTime) {
    const QString aside = uniqueName(QStringLiteral("stale"));
    if (!m_remote.rename(m_name, aside)) {
        return false; // another publisher broke it first, or its owner released it
    }
    const std::optional<RemoteStamp> moved = m_remote.stamp(aside);
    if (moved && moved->modified == lockTime) {
        removeQuietly(m_remote, aside);
        return true;
    }
    // Between the look and the rename another publisher broke the stale lock and took a fresh
    // one: give it back. If someone has taken the lock again meanwhile, drop the moved one; the
    // check before the upload still keeps both changes.
    if (!m_remote.rename(aside, m_name)) {
        removeQuietly(m_remote, aside);
    }
    return false;
}

RemoteLock::Probe RemoteLock::probe() {
    const QString name = uniqueName(QStringLiteral("now"));
    bool made = false;
    try {
        made = m_remote.makeFolder(name);
    } catch (...) {
        // Stopped or broken after MKD went out: the server may have made the folder. Its name is
        // this publisher's own, so it can go without asking.
        removeQuietly(m_remote, name);
        throw;
    }
    if (!made) {
        return {};
    }
    Probe result{true, {}};
    try {
        if (const std::optional<RemoteStamp> made = m_remote.stamp(name)) {
            result.serverTime = made->modified;
        }
    } catch (...) {
        removeQuietly(m_remote, name);
        throw;
    }
    removeQuietly(m_remote, name);
    if (result.serverTime.isValid() && !m_serverClock) {
        m_serverClock.emplace(result.serverTime, Clock::now());
    }
    return result;
}

void RemoteLock::pause(Clock::time_point deadline) const {
    const Clock::time_point until = std::min(deadline, Clock::now() + m_options.lockRetry);
    for (Clock::time_point now = Clock::now(); now < until; now = Clock::now()) {
        checkCancelled();
        std::this_thread::sleep_for(std::min<Clock::duration>(CancelSlice, until - now));
    }
    checkCancelled();
}

void RemoteLock::note(const char16_t* text) const {
    if (m_events.note) {
        m_events.note(QString::fromUtf16(text));
    }
}

void RemoteLock::checkCancelled() const {
    if (m_options.cancelled && m_options.cancelled->load()) {
        throw PublishCancelled{};
    }
}

QString RemoteLock::uniqueName(const QString& what) const {
    return m_name + QLatin1Char('-') + what + QLatin1Char('-') +
           QUuid::createUuid().toString(QUuid::Id128);
}

} // namespace kurz
