// What the first "Konfiguration" costs beyond the start: loading kurz-transports.so (libcurl,
// OpenSSL, libssh2, QtKeychain) and the keyring's answer to "does a keyring answer?", which the
// settings card asks. Run without a session bus, and beside a real GNOME Keyring
// (tests/support/with_keyring.sh). Usage: bench_startup_keyring KURZ
#include "TransportsLoader.h"

#include <QCoreApplication>
#include <QFile>

#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

// The resident memory of this process now (VmRSS), in MiB.
double residentMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    }
    return 0;
}

double millisecondsSince(Clock::time_point begin) {
    return std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "Usage: bench_startup_keyring KURZ\n");
        return 2;
    }
    const double before = residentMiB();
    Clock::time_point begin = Clock::now();
    const kurz::Transports& transports = kurz::LoadTransports(QString::fromLocal8Bit(argv[1]));
    const double loadMs = millisecondsSince(begin);
    const double loadedMiB = residentMiB();
    begin = Clock::now();
    const std::unique_ptr<kurz::PasswordStore> keyring = transports.keyring();
    const bool answers = keyring->available();
    const double probeMs = millisecondsSince(begin);
    std::printf("session bus: %s\n", qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")
                                         ? qgetenv("DBUS_SESSION_BUS_ADDRESS").constData()
                                         : "none");
    std::printf("load kurz-transports.so  %6.1f ms  +%.1f MiB resident\n", loadMs,
                loadedMiB - before);
    std::printf("keyring probe            %6.1f ms  +%.1f MiB resident  (%s)\n", probeMs,
                residentMiB() - loadedMiB, answers ? "a keyring answers" : "no keyring");
    return 0;
}
