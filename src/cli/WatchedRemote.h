#pragma once

#include "Remote.h"

#include <atomic>
#include <memory>

namespace kurz {

// A Remote that notes in refused when its connect met a refusal (a changed host key, a trust file
// others may write), before the table change wraps that failure into its connect step's error;
// the exit status then says "refused", not "failed". Everything else goes to the inner Remote.
class WatchedRemote : public Remote {
  public:
    WatchedRemote(std::unique_ptr<Remote> inner, std::shared_ptr<std::atomic<bool>> refused);

    void connect() override;
    QByteArray download(const QString& name) override { return m_inner->download(name); }
    std::optional<QByteArray> downloadFrom(const QString& name, qint64 offset) override {
        return m_inner->downloadFrom(name, offset);
    }
    QStringList namesIn(const QString& folder) override { return m_inner->namesIn(folder); }
    void replace(const QByteArray& bytes, const QString& name) override {
        m_inner->replace(bytes, name);
    }
    std::optional<RemoteStamp> stamp(const QString& name) override { return m_inner->stamp(name); }
    bool makeFolder(const QString& name) override { return m_inner->makeFolder(name); }
    bool removeFolder(const QString& name) override { return m_inner->removeFolder(name); }
    bool rename(const QString& from, const QString& to) override {
        return m_inner->rename(from, to);
    }
    void disconnect() noexcept override { m_inner->disconnect(); }

  private:
    std::unique_ptr<Remote> m_inner;
    std::shared_ptr<std::atomic<bool>> m_refused;
};

} // namespace kurz
