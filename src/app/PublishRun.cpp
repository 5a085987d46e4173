#include "PublishRun.h"

#include "AskOnThread.h"

#include <QEventLoop>
#include <QMetaObject>

namespace kurz {

PublishRun::PublishRun(RemoteMaker makeRemote, TableChange change, TableChangeOptions options,
                       PublishReports reports)
    : PublishRun(tableChange(std::move(makeRemote), std::move(change), std::move(options)),
                 std::move(reports)) {}

PublishRun::Job PublishRun::tableChange(RemoteMaker makeRemote, TableChange change,
                                        TableChangeOptions options) {
    return [makeRemote = std::move(makeRemote), change = std::move(change),
            options = std::move(options)](RemoteHooks hooks, const TableChangeEvents& events) {
        TableChangeOptions withCancel = options;
        withCancel.cancelled = hooks.cancelled;
        const std::unique_ptr<Remote> remote = makeRemote(std::move(hooks));
        ChangeRemoteTable(*remote, change, events, withCancel);
    };
}

PublishRun::PublishRun(Job job, PublishReports reports)
    : m_job(std::move(job)), m_reports(std::move(reports)) {}

PublishRun::~PublishRun() {
    cancel();
    join();
}

void PublishRun::cancel() {
    *m_hooks.cancelled = true;
}

void PublishRun::join() {
    if (m_worker.joinable()) {
        m_worker.join();
    }
}

void PublishRun::post(std::function<void()> call) {
    // Queued to this object's thread, the window's; dropped if the run is gone by then.
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

void PublishRun::start(Finished finished) {
    m_finished = std::move(finished);
    m_worker = std::thread([this] {
        work();
        post([this] {
            m_done = true;
            join();
            // Moved out first: the call may start what replaces this run.
            const Finished finishedNow = std::move(m_finished);
            m_finished = nullptr;
            if (finishedNow) {
                finishedNow(m_failure);
            }
        });
    });
}

std::exception_ptr PublishRun::wait() {
    QEventLoop loop;
    // The loop is gone when the call comes after it ended early; the flag tells.
    auto loopAlive = std::make_shared<bool>(true);
    start([&loop, loopAlive](std::exception_ptr) {
        if (*loopAlive) {
            loop.quit();
        }
    });
    loop.exec();
    *loopAlive = false;
    if (!m_done) {
        // The loop ended early because the program quits: stop the transfer now.
        cancel();
    }
    join();
    return m_failure;
}

void PublishRun::work() {
    try {
        TableChangeEvents events;
        // The step and the percentage shown last, kept on this thread only.
        auto lastPercent = std::make_shared<int>(-2);
        events.step = [this, lastPercent](PublishStep step) {
            *lastPercent = -2;
            post([this, step] {
                if (m_reports.step) {
                    m_reports.step(step);
                }
            });
        };
        events.note = [this](const QString& text) {
            post([this, text] {
                if (m_reports.note) {
                    m_reports.note(text);
                }
            });
        };
        events.tableUp = [this] {
            post([this] {
                if (m_reports.tableUp) {
                    m_reports.tableUp();
                }
            });
        };
        RemoteHooks hooks = m_hooks;
        hooks.progress = [this, lastPercent](qint64 done, qint64 total) {
            const int percent = total > 0 ? int(done * 100 / total) : -1;
            if (percent == *lastPercent) {
                return;
            }
            *lastPercent = percent;
            post([this, done, total] {
                if (m_reports.progress) {
                    m_reports.progress(done, total);
                }
            });
        };
        hooks.askTrust = [this](const TrustQuestion& question) {
            return askOnWindowThread(question);
        };
        m_job(std::move(hooks), events);
    } catch (...) {
        m_failure = std::current_exception();
    }
}

bool PublishRun::askOnWindowThread(const TrustQuestion& question) {
    // The window may be closed while the question waits; the run then ends without an answer.
    return AskOnThreadOf(
        this, [this, question] { return m_reports.askTrust && m_reports.askTrust(question); },
        m_hooks.cancelled);
}

} // namespace kurz
