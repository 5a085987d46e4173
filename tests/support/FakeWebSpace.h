#pragma once

#include "EntryRules.h"
#include "KurzError.h"
#include "Remote.h"
#include "RemoteTable.h"
#include "TableEdit.h"
#include "TextLineList.h"
#include "WebProbe.h"

#include <QDateTime>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <QThread>
#include <QTimeZone>
#include <functional>
#include <memory>
#include <mutex>

namespace kurz::test {

// A web space in memory and the Remotes that reach it, for the tests of the window and of the
// application layer (Qt Core only): it logs the transfers ("connect", "download config.php",
// "replace config.php", "disconnect"), can be told to fail at each of them or to hang there until
// the publish is cancelled, and lets a test act on the worker thread before each transfer.
// Replacing a file is one step, so the table is always the old whole one or the new whole one.
// Operations without a connection fail, so a change that forgets to connect is caught.
class FakeWebSpace {
  public:
    FakeWebSpace() { files.insert(QStringLiteral("config.php"), QByteArray()); }

    // The Remote of one publish, as WebSpaceServices::makeRemote makes it.
    std::unique_ptr<Remote> open(const Login& login, RemoteHooks hooks);

    // The resolver of the web space, as WebSpaceServices::requestWeb reaches it: the last path
    // segment of address is the code; a redirect to the link config.php gives it, if the
    // desktop's rules let the resolver serve it, otherwise 404. resolverAnswer, when set, is the
    // answer instead. Logs the address in `resolved`; hangAt "resolve" waits for the cancel.
    WebAnswer resolve(const QString& address, const RemoteHooks& hooks) {
        {
            std::lock_guard lock(mutex);
            resolved.append(address);
        }
        while (hangAt == QStringLiteral("resolve") && !*hooks.cancelled) {
            QThread::msleep(5);
        }
        if (*hooks.cancelled) {
            throw PublishCancelled{};
        }
        std::lock_guard lock(mutex);
        if (resolverAnswer) {
            return *resolverAnswer;
        }
        TextLineList table;
        table.loadFromBytes(files.value(QStringLiteral("config.php")));
        const QString code = address.section(QLatin1Char('/'), -1);
        const std::optional<QString> link = EntryLink(table, code);
        try {
            if (link) {
                CheckEntry(code, *link);
                return WebAnswer{302, QString::fromLatin1(RedirectLocation(*link))};
            }
        } catch (const InvalidEntryError&) {
        }
        return WebAnswer{404, QString()};
    }

    QByteArray table() const {
        std::lock_guard lock(mutex);
        return files.value(QStringLiteral("config.php"));
    }
    void setTable(const QByteArray& bytes) {
        std::lock_guard lock(mutex);
        files.insert(QStringLiteral("config.php"), bytes);
    }
    QStringList transfers() const {
        std::lock_guard lock(mutex);
        return log;
    }

    mutable std::mutex mutex;
    QMap<QString, QByteArray> files;
    QSet<QString> folders;
    QStringList log;
    Login login; // of the last Remote made
    bool connected = false;
    int replaces = 0;
    // Non-empty: the operation fails with this message.
    QString connectFailure;
    QString downloadFailure;
    QString replaceFailure;
    // "connect", "download" or "replace": that operation waits until the publish is cancelled.
    QString hangAt;
    // Runs on the worker thread before each transfer, with the operation's name.
    std::function<void(const QString& operation)> before;
    // Runs on the worker thread after the halfway report of a transfer's progress.
    std::function<void()> progressed;
    // Set: connect asks this question first and fails when it is not trusted.
    std::optional<TrustQuestion> trustQuestion;
    // The addresses requested from the resolver, and its answer when a test decides it.
    QStringList resolved;
    std::optional<WebAnswer> resolverAnswer;
};

// The Remote of FakeWebSpace (one per job); tests/publish has a FakeRemote of its own for the
// table change alone.
class WebSpaceRemote : public Remote {
  public:
    WebSpaceRemote(FakeWebSpace& web, RemoteHooks hooks) : m_web(web), m_hooks(std::move(hooks)) {}
    ~WebSpaceRemote() override {
        std::lock_guard lock(m_web.mutex);
        m_web.connected = false;
    }

    void connect() override {
        enter(QStringLiteral("connect"), QString());
        if (m_web.trustQuestion && !(m_hooks.askTrust && m_hooks.askTrust(*m_web.trustQuestion))) {
            throw FtpError(QStringLiteral("Dem Server wird nicht vertraut"));
        }
        std::lock_guard lock(m_web.mutex);
        if (!m_web.connectFailure.isEmpty()) {
            throw FtpError(m_web.connectFailure);
        }
        m_web.connected = true;
    }
    QByteArray download(const QString& name) override {
        enter(QStringLiteral("download"), name);
        std::lock_guard lock(m_web.mutex);
        requireConnection();
        if (!m_web.downloadFailure.isEmpty()) {
            throw FtpError(m_web.downloadFailure);
        }
        if (!m_web.files.contains(name)) {
            throw FtpError(QStringLiteral("550 ") + name + QStringLiteral(": not found"));
        }
        const QByteArray bytes = m_web.files.value(name);
        report(bytes.size());
        return bytes;
    }
    std::optional<QByteArray> downloadFrom(const QString& name, qint64 offset) override {
        enter(QStringLiteral("downloadFrom"), name);
        std::lock_guard lock(m_web.mutex);
        requireConnection();
        if (!m_web.files.contains(name)) {
            throw FtpError(QStringLiteral("550 ") + name + QStringLiteral(": not found"));
        }
        const QByteArray bytes = m_web.files.value(name);
        if (offset > bytes.size()) {
            return std::nullopt;
        }
        report(bytes.size() - offset);
        return bytes.mid(offset);
    }
    // Files in a folder are named "folder/name".
    QStringList namesIn(const QString& folder) override {
        std::lock_guard lock(m_web.mutex);
        requireConnection();
        QStringList names;
        for (const QString& name : m_web.files.keys()) {
            if (name.startsWith(folder + QLatin1Char('/'))) {
                names.append(name.mid(folder.size() + 1));
            }
        }
        return names;
    }
    void replace(const QByteArray& bytes, const QString& name) override {
        enter(QStringLiteral("replace"), name);
        std::lock_guard lock(m_web.mutex);
        requireConnection();
        if (!m_web.replaceFailure.isEmpty()) {
            throw FtpError(m_web.replaceFailure);
        }
        report(bytes.size());
        m_web.files.insert(name, bytes);
        ++m_web.replaces;
    }
    std::optional<RemoteStamp> stamp(const QString& name) override {
        std::lock_guard lock(m_web.mutex);
        requireConnection();
        const QDateTime time(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
        if (m_web.files.contains(name)) {
            return RemoteStamp{m_web.files.value(name).size(), time.addSecs(m_web.replaces)};
        }
        if (m_web.folders.contains(name)) {
            return RemoteStamp{0, time};
        }
        return std::nullopt;
    }
    bool makeFolder(const QString& name) override {
        std::lock_guard lock(m_web.mutex);
        requireConnection();
        if (m_web.folders.contains(name) || m_web.files.contains(name)) {
            return false;
        }
        m_web.folders.insert(name);
        return true;
    }
    bool removeFolder(const QString& name) override {
        std::lock_guard lock(m_web.mutex);
        requireConnection();
        return m_web.folders.remove(name);
    }
    bool rename(const QString& from, const QString& to) override {
        std::lock_guard lock(m_web.mutex);
        requireConnection();
        if (m_web.files.contains(to) || m_web.folders.contains(to)) {
            return false;
        }
        if (m_web.folders.remove(from)) {
            m_web.folders.insert(to);
            return true;
        }
        if (!m_web.files.contains(from)) {
            return false;
        }
        m_web.files.insert(to, m_web.files.take(from));
        return true;
    }
    void disconnect() noexcept override {
        std::lock_guard lock(m_web.mutex);
        m_web.log.append(QStringLiteral("disconnect"));
        m_web.connected = false;
    }

  private:
    // Logs the transfer, runs the test's hook, and waits here while the operation hangs.
    void enter(const QString& operation, const QString& name) {
        {
            std::lock_guard lock(m_web.mutex);
            m_web.log.append(name.isEmpty() ? operation : operation + QLatin1Char(' ') + name);
        }
        if (m_web.before) {
            m_web.before(operation);
        }
        const bool hangs = [&] {
            std::lock_guard lock(m_web.mutex);
            return m_web.hangAt == operation;
        }();
        while (hangs && !*m_hooks.cancelled) {
            QThread::msleep(5);
        }
        if (*m_hooks.cancelled) {
            throw PublishCancelled{};
        }
    }
    // Halfway and whole; called with the web space's mutex held.
    void report(qint64 total) {
        if (m_hooks.progress) {
            m_hooks.progress(total / 2, total);
        }
        if (m_web.progressed) {
            m_web.mutex.unlock();
            m_web.progressed();
            m_web.mutex.lock();
        }
        if (m_hooks.progress) {
            m_hooks.progress(total, total);
        }
    }
    void requireConnection() const {
        if (!m_web.connected) {
            throw FtpError(QStringLiteral("nicht verbunden"));
        }
    }

    FakeWebSpace& m_web;
    RemoteHooks m_hooks;
};

inline std::unique_ptr<Remote> FakeWebSpace::open(const Login& newLogin, RemoteHooks hooks) {
    {
        std::lock_guard lock(mutex);
        login = newLogin;
    }
    return std::make_unique<WebSpaceRemote>(*this, std::move(hooks));
}

} // namespace kurz::test
