#pragma once

#include "KurzError.h"
#include "Remote.h"
#include "RemoteTable.h"

#include <QStringList>
#include <functional>
#include <map>

namespace kurz::test {

// A Remote in memory, for the steps of a table change and the lock. It keeps files and folders
// by name with the time of their last change by a server clock of its own, and logs every
// operation as "<operation> <name>" ("makeFolder config.php.lock", "rename a b", "connect").
//
// The test plays the other publishers and the server's faults:
// - beforeEach runs after an operation is logged and before it is done; it may change the
//   entries (a lock taken or released, a table changed by someone else) or throw;
// - failOn makes every operation whose log line starts with it throw FtpError(failMessage),
//   after the first failSkip of them went through;
// - cancelOn sets the cancel flag at such an operation, which then and from then on throws
//   PublishCancelled (removeFolder and disconnect still run, as the interface says);
// - canMakeFolders, tellsTimes, tellsSizes and tellsOfFolders switch off what some accounts and
// servers lack.
class FakeRemote : public Remote {
  public:
    struct Entry {
        QByteArray bytes;
        QDateTime modified;
        bool folder = false;
    };

    std::map<QString, Entry> entries;
    QDateTime serverNow{QDate(2026, 5, 1), QTime(12, 0), Qt::UTC};
    QStringList log;
    bool connected = false;

    std::function<void(const QString& operation)> beforeEach;
    QString failOn;
    int failSkip = 0;
    QString failMessage = QStringLiteral("550 Vom Server abgelehnt.");
    QString cancelOn;
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);

    bool canMakeFolders = true;
    bool tellsTimes = true;
    bool tellsSizes = true;
    bool tellsOfFolders = true; // false: stamp says nothing of folders, as MDTM-only servers

    void putFile(const QString& name, const QByteArray& bytes) {
        entries[name] = {bytes, serverNow};
    }
    void putFolder(const QString& name, const QDateTime& modified) {
        entries[name] = {{}, modified, true};
    }
    bool has(const QString& name) const { return entries.count(name) != 0; }
    QByteArray bytes(const QString& name) const {
        return has(name) ? entries.at(name).bytes : QByteArray();
    }
    QStringList folders() const {
        QStringList names;
        for (const auto& [name, entry] : entries) {
            if (entry.folder) {
                names.append(name);
            }
        }
        return names;
    }

    void connect() override {
        enter(QStringLiteral("connect"));
        connected = true;
    }
    QByteArray download(const QString& name) override {
        enter(QStringLiteral("download ") + name);
        if (!has(name) || entries[name].folder) {
            throw FtpError(QStringLiteral("550 %1: Datei nicht gefunden.").arg(name));
        }
        return entries[name].bytes;
    }
    std::optional<QByteArray> downloadFrom(const QString& name, qint64 offset) override {
        enter(QStringLiteral("downloadFrom %1 %2").arg(name).arg(offset));
        if (!has(name) || entries[name].folder) {
            throw FtpError(QStringLiteral("550 %1: Datei nicht gefunden.").arg(name));
        }
        if (offset > entries[name].bytes.size()) {
            return std::nullopt;
        }
        return entries[name].bytes.mid(offset);
    }
    // Entries are named "folder/name" for files in a folder.
    QStringList namesIn(const QString& folder) override {
        enter(QStringLiteral("namesIn ") + folder);
        QStringList names;
        for (const auto& [name, entry] : entries) {
            if (name.startsWith(folder + QLatin1Char('/'))) {
                names.append(name.mid(folder.size() + 1));
            }
        }
        return names;
    }
    void replace(const QByteArray& bytes, const QString& name) override {
        enter(QStringLiteral("replace ") + name);
        putFile(name, bytes);
    }
    std::optional<RemoteStamp> stamp(const QString& name) override {
        enter(QStringLiteral("stamp ") + name);
        if (!has(name) || (entries[name].folder && !tellsOfFolders)) {
            return std::nullopt;
        }
        RemoteStamp result;
        if (tellsSizes) {
            result.size = entries[name].bytes.size();
        }
        if (tellsTimes) {
            result.modified = entries[name].modified;
        }
        return result;
    }
    bool makeFolder(const QString& name) override {
        enter(QStringLiteral("makeFolder ") + name);
        if (!canMakeFolders || has(name)) {
            return false;
        }
        putFolder(name, serverNow);
        return true;
    }
    bool removeFolder(const QString& name) override {
        enter(QStringLiteral("removeFolder ") + name, false);
        if (!has(name) || !entries[name].folder) {
            return false;
        }
        entries.erase(name);
        return true;
    }
    bool rename(const QString& from, const QString& to) override {
        enter(QStringLiteral("rename %1 %2").arg(from, to));
        if (!has(from) || has(to)) {
            return false;
        }
        entries[to] = entries[from];
        entries.erase(from);
        return true;
    }
    void disconnect() noexcept override {
        log.append(QStringLiteral("disconnect"));
        connected = false;
    }

  private:
    void enter(const QString& operation, bool watchesCancel = true) {
        log.append(operation);
        if (beforeEach) {
            beforeEach(operation);
        }
        if (!cancelOn.isEmpty() && operation.startsWith(cancelOn)) {
            cancelled->store(true);
        }
        if (watchesCancel && cancelled->load()) {
            throw PublishCancelled{};
        }
        if (!connected && operation != QLatin1String("connect")) {
            throw FtpError(QStringLiteral("Nicht verbunden."));
        }
        if (!failOn.isEmpty() && operation.startsWith(failOn) && failSkip-- <= 0) {
            throw FtpError(failMessage);
        }
    }
};

} // namespace kurz::test
