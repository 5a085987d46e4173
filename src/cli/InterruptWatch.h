#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace kurz {

// Ctrl+C (SIGINT) and SIGTERM for kurz-cli. The signal handler only notes the signal and wakes
// the event loop through a pipe; the loop then calls what onInterrupt set: the cancel of the run
// against the web space, which ends within a moment and releases the lock (its wait() then
// returns PublishCancelled). Without a run (reading kurz.ini, the keyring) the program ends at
// once with 130: nothing on the server is held then. A second signal ends the program at once
// (the system's default action). One per program, made on the main thread after the
// QCoreApplication.
class InterruptWatch : public QObject {
  public:
    InterruptWatch();
    ~InterruptWatch() override;
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    void onInterrupt(std::function<void()> cancel) { m_cancel = std::move(cancel); }
    // Whether a signal came (safe from any thread).
    static bool interrupted();

  private:
    void wake();

    QSocketNotifier* m_notifier = nullptr;
    std::function<void()> m_cancel;
};

} // namespace kurz
