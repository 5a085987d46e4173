/*
 * Lets a worker thread ask a yes/no question on a QObject's thread and block for the answer, which
 * is false on cancel, a lost context or a throw.
 */
#include "AskOnThread.h"

#include <QMetaObject>
#include <chrono>
#include <future>
#include <memory>

namespace kurz {

namespace {

constexpr std::chrono::milliseconds AnswerPoll{50};

} // namespace

bool AskOnThreadOf(QObject* context, std::function<bool()> ask,
                   std::shared_ptr<const std::atomic<bool>> cancelled) {
    if (*cancelled) {
        return false;
    }
    auto answer = std::make_shared<std::promise<bool>>();
    std::future<bool> answered = answer->get_future();
    // Dropped unrun when context is deleted first: the promise then breaks.
    QMetaObject::invokeMethod(
        context,
        [ask = std::move(ask), answer, cancelled] {
            bool yes = false;
            try {
                // Cancel is checked again here, since it may be set while the call waits in the
                // queue.
                yes = !*cancelled && ask();
            } catch (...) {
            }
            answer->set_value(yes);
        },
        Qt::QueuedConnection);
    // Polls instead of blocking, so a cancel ends the wait within about one poll.
    while (answered.wait_for(AnswerPoll) != std::future_status::ready) {
        if (*cancelled) {
            return false;
        }
    }
    try {
        return answered.get();
    } catch (const std::future_error&) {
        return false;
    }
}

} // namespace kurz
