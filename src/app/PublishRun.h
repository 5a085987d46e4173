#pragma once

#include "RemoteTable.h"

#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <thread>

namespace kurz {

class TextLineList;

// What a PublishRun reports to the window. Each call comes on the window's thread.
struct PublishReports {
    std::function<void(PublishStep)> step;
    std::function<void(const QString&)> note;
    // Bytes moved of the current transfer; total is -1 where unknown. Called when the whole
    // percentage changes, not for every block.
    std::function<void(qint64 done, qint64 total)> progress;
    // A certificate or host key to trust or not; true for "Vertrauen".
    std::function<bool(const TrustQuestion&)> askTrust;
    // The changed table is in place on the server; the unlock (and what the job does after the
    // change) still follow on the worker, but nothing of the change can fail any more.
    std::function<void()> tableUp;
};

// One change of the remote link table, or another job against the web space (the settings
// check), on a worker thread of its own, so that the window stays alive while the transfers wait
// for the server.
//
// wait() starts the worker and runs the window's event loop until the worker is done: the
// window repaints, the timer ticks and the reports arrive in between. It then returns what the
// job threw (RemoteTableError, the change's own refusal, PublishCancelled), or null when the job
// went through. start() starts the worker and returns at once, for a front end that goes on
// (the link list): finished gets the same once the worker is done, on the run's thread; it must
// not delete the run (deleteLater does).
// cancel() may be called from any event meanwhile; the Remote then stops within a moment.
// The destructor cancels and joins, so no thread and no connection outlives the run.
class PublishRun : public QObject {
  public:
    using RemoteMaker = std::function<std::unique_ptr<Remote>(RemoteHooks)>;
    using TableChange = std::function<void(const QByteArray& bytes, TextLineList& table)>;
    // A job on the worker: hooks for its Remotes (trust questions and progress reach the window,
    // the cancel flag is the run's), events for its steps and notes.
    using Job = std::function<void(RemoteHooks hooks, const TableChangeEvents& events)>;

    // The change of the remote table through ChangeRemoteTable.
    PublishRun(RemoteMaker makeRemote, TableChange change, TableChangeOptions options,
               PublishReports reports);
    // That change as a job, for a job that does more after it.
    static Job tableChange(RemoteMaker makeRemote, TableChange change, TableChangeOptions options);
    PublishRun(Job job, PublishReports reports);
    ~PublishRun() override;
    PublishRun(const PublishRun&) = delete;
    PublishRun& operator=(const PublishRun&) = delete;

    using Finished = std::function<void(std::exception_ptr failure)>;

    [[nodiscard]] std::exception_ptr wait();
    // Once per run: either wait() or start().
    void start(Finished finished);
    void cancel();

  private:
    void work();
    bool askOnWindowThread(const TrustQuestion& question);
    void post(std::function<void()> call);
    void join();

    Job m_job;
    PublishReports m_reports;
    RemoteHooks m_hooks;
    std::thread m_worker;
    // Told on this object's thread when the worker is done; and whether it has been.
    Finished m_finished;
    bool m_done = false;
    // Written by the worker before it ends, read after join.
    std::exception_ptr m_failure;
};

} // namespace kurz
