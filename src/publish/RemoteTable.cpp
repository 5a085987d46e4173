#include "RemoteTable.h"

#include "RemoteLock.h"
#include "TableChangeTexts.h"
#include "TextLineList.h"

#include <optional>

namespace kurz {

namespace {

// Runs one operation of a step; a failure becomes a RemoteTableError of that step with the same
// German message. PublishCancelled passes through.
template <typename Operation> auto inStep(PublishStep step, Operation operation) {
    try {
        return operation();
    } catch (const RemoteTableError&) {
        throw;
    } catch (const KurzError& error) {
        throw RemoteTableError(step, error.message());
    }
}

// Whether the table is still the file described by before, as far as the server tells.
bool unchanged(const std::optional<RemoteStamp>& before, const std::optional<RemoteStamp>& now) {
    if (!before) {
        return true; // the server told nothing of it before the download: nothing to compare
    }
    if (!now) {
        return false; // removed since
    }
    if (before->size >= 0 && now->size >= 0 && before->size != now->size) {
        return false;
    }
    return !(before->modified.isValid() && now->modified.isValid() &&
             before->modified != now->modified);
}

class TableChange {
  public:
    TableChange(Remote& remote, const TableChangeEvents& events, const TableChangeOptions& options)
        : m_remote(remote), m_events(events), m_options(options) {}

    void run(const std::function<void(const QByteArray&, TextLineList&)>& change) {
        step(PublishStep::Connect);
        const RemoteConnection connection(m_remote);
        inStep(PublishStep::Connect, [&] { m_remote.connect(); });

        step(PublishStep::Lock);
        RemoteLock lock(m_remote, m_options, m_events);
        inStep(PublishStep::Lock, [&] { lock.acquire(); });

        for (int attempt = 1; attempt <= m_options.maxAttempts; ++attempt) {
            if (attempt > 1 && m_events.note) {
                m_events.note(QString::fromUtf16(tabletext::TableChanged));
            }
            if (tryOnce(change)) {
                if (m_events.tableUp) {
                    m_events.tableUp();
                }
                lock.release();
                step(PublishStep::Done);
                return;
            }
        }
        throw TableChangedTooOftenError(
            QString::fromUtf16(tabletext::TableChangedTooOften).arg(m_options.maxAttempts));
    }

  private:
    // Download, change, check, keep, replace. False when the table changed under us; nothing
    // was uploaded then. Of a large table no more copies are held than needed: the line list
    // shares the downloaded bytes; once the change and the keep step have seen them they are left
    // to it, and it gives them back changed (in place where it can) for the upload.
    bool tryOnce(const std::function<void(const QByteArray&, TextLineList&)>& change) {
        const QString& name = m_options.tableName;
        step(PublishStep::Download);
        const std::optional<RemoteStamp> before =
            inStep(PublishStep::Download, [&] { return m_remote.stamp(name); });
        QByteArray downloaded =
            inStep(PublishStep::Download, [&] { return m_remote.download(name); });
        TextLineList table;
        inStep(PublishStep::Download, [&] { table.loadFromBytes(downloaded); });

        step(PublishStep::Change);
        change(downloaded, table);

        step(PublishStep::Upload);
        const std::optional<RemoteStamp> now =
            inStep(PublishStep::Upload, [&] { return m_remote.stamp(name); });
        if (m_options.checkUnchanged && !unchanged(before, now)) {
            return false;
        }
        if (m_options.keep) {
            m_options.keep(downloaded, table);
        }
        downloaded = QByteArray();
        const QByteArray changed = std::move(table).saveToBytes();
        inStep(PublishStep::Upload, [&] { m_remote.replace(changed, name); });
        return true;
    }

    void step(PublishStep which) const {
        if (m_events.step) {
            m_events.step(which);
        }
    }

    Remote& m_remote;
    const TableChangeEvents& m_events;
    const TableChangeOptions& m_options;
};

} // namespace

void ChangeRemoteTable(
    Remote& remote, const std::function<void(const QByteArray& bytes, TextLineList& table)>& change,
    const TableChangeEvents& events, const TableChangeOptions& options) {
    TableChange(remote, events, options).run(change);
}

} // namespace kurz
