/*
 * Turns SIGINT and SIGTERM into an event on the main loop: the handler sets a flag, restores the
 * default action and writes one byte to a non-blocking pipe, whose read end a QSocketNotifier
 * watches so wake() runs on the loop's thread.
 */
#include "InterruptWatch.h"

#include "ExitStatus.h"

#include <QSocketNotifier>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace kurz {

namespace {

// Both ends stay -1 when pipe2 fails, and the handlers are then never installed.
int wakePipe[2] = {-1, -1};
std::atomic<bool> signalled{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set in a signal handler");

extern "C" void onSignal(int number) {
    signalled = true;
    // The next one ends the program: the user insists.
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    sigaction(number, &defaultAction, nullptr);
    const char byte = 1;
    // With O_NONBLOCK a full pipe drops the byte instead of blocking the handler; the unread bytes
    // already wake the loop.
    [[maybe_unused]] const ssize_t written = ::write(wakePipe[1], &byte, 1);
}

void handle(int number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a read of the terminal's answer returns at once.
    action.sa_flags = 0;
    sigaction(number, &action, nullptr);
}

} // namespace

InterruptWatch::InterruptWatch() {
    if (::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return; // no clean cancel: the signals keep their default action
    }
    m_notifier = new QSocketNotifier(wakePipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { wake(); });
    handle(SIGINT, onSignal);
    handle(SIGTERM, onSignal);
}

InterruptWatch::~InterruptWatch() {
    handle(SIGINT, SIG_DFL);
    handle(SIGTERM, SIG_DFL);
    delete m_notifier;
    for (int& end : wakePipe) {
        if (end >= 0) {
            ::close(end);
            end = -1;
        }
    }
}

bool InterruptWatch::interrupted() {
    return signalled;
}

void InterruptWatch::wake() {
    char bytes[16];
    // Drains every pending byte so the notifier does not fire again for the same signals.
    while (::read(wakePipe[0], bytes, sizeof bytes) > 0) {
    }
    if (!m_cancel) {
        std::fputs("Abgebrochen.\n", stderr);
        // _Exit runs no destructors or atexit handlers.
        std::_Exit(Interrupted);
    }
    std::fputs("Wird abgebrochen …\n", stderr);
    m_cancel();
}

} // namespace kurz
