#pragma once

#include "CliArguments.h"
#include "LinkTable.h"
#include "PublishRun.h"
#include "Settings.h"
#include "WebSpace.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace kurz {

class CliKeyring;
class PasswordStore;
class InterruptWatch;
class TerminalTrust;

// The commands of kurz-cli over the application layer, with the kurz.ini, trust file and
// kurz-options.ini of the window. Each returns the exit status (ExitStatus.h); the result goes
// to standard output, messages (German) to standard error. Every job against the web space runs
// in a PublishRun, which Ctrl+C cancels.
class CommandLine {
  public:
    CommandLine(QString iniPath, CliKeyring& keyring, InterruptWatch& interrupt);

    int run(const CliRequest& request);

  private:
    struct WebSpace {
        Settings settings;
        WebSpaceServices services;
    };

    int publish(const CliRequest& request);
    int check();
    int list(bool csv);
    int changeEntry(const CliRequest& request);
    int history();
    int restore(const QString& code);
    int stats(const CliRequest& request);
    int refreshStats(const WebSpace& space);
    int trust(const QString& fingerprint);
    int trustList();
    int trustRemove(const QString& host);

    Settings loadSettings(PasswordStore& passwords) const;
    WebSpace openWebSpace();
    // The link table of space, its trust questions refused or put to trust.
    std::shared_ptr<LinkTable> openTable(const WebSpace& space, bool verify, TerminalTrust& trust);
    // The table's bytes, downloaded in a run; nullopt after a failure, whose status is in status.
    std::optional<QByteArray> download(const std::shared_ptr<LinkTable>& table,
                                       TerminalTrust& trust, int& status);
    bool checkRedirect() const;
    std::exception_ptr runJob(PublishRun::Job job, TerminalTrust& trust,
                              const std::function<void()>& cancelToo = {});
    int failed(std::exception_ptr failure, const TerminalTrust* trust = nullptr);
    QString trustFile() const;

    QString m_iniPath;
    CliKeyring& m_keyring;
    InterruptWatch& m_interrupt;
    // Noted by the Remotes' connect (WatchedRemote) on the worker.
    std::shared_ptr<std::atomic<bool>> m_refused = std::make_shared<std::atomic<bool>>(false);
    // Questions from the link table's worker are answered on this object's thread, the main one.
    QObject m_mainThread;
};

} // namespace kurz
