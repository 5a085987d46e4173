// The start of the window under an X server: the time from exec to the mapped window, and the
// peak resident memory (VmHWM, from wait4) of `kurz` against an empty Qt Widgets window of the
// same size. Both are started by the same fork/exec, in a fresh HOME, and seen by the same X
// client: this program selects SubstructureNotify on the root window and takes the first
// MapNotify of a top-level window as the moment the window is mapped. Without a window manager
// (Xvfb) nobody reparents or delays the map. After the map each program runs on for a while
// (--settle-ms) so that the first paint counts in its peak memory, then gets SIGTERM.
//
// Two starts of kurz: with a kurz.ini beside the program (settings saved before), and the first
// start without one. Runs are interleaved (kurz with kurz.ini, empty window, kurz without), so a
// busy machine slows all three alike; medians are reported.
//
// Usage: bench_startup KURZ EMPTY_WINDOW [--runs N] [--settle-ms MS]   (DISPLAY must be set)
#include "BenchSupport.h"
#include "KurzError.h"
#include "SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSize>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Start {
    double seconds = 0;
    double peakMiB = 0;
    // CPU time (user and system) of the whole run, settling included: less sensitive to a busy
    // machine than the time to the map.
    double cpuSeconds = 0;
    int width = 0;
    int height = 0;
};

struct Program {
    std::string name;
    std::vector<std::string> argv;
};

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "bench_startup: %s\n", what.c_str());
    std::exit(1);
}

// The environment of every start: the caller's, with a fresh HOME and no XDG folders of the
// caller's, on the X server (not offscreen).
std::vector<std::string> childEnvironment(const QString& home, const QString& runtime) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        if (name == "HOME" || name.rfind("XDG_", 0) == 0 || name == "QT_QPA_PLATFORM") {
            continue;
        }
        env.push_back(entry);
    }
    env.push_back("HOME=" + home.toStdString());
    env.push_back("XDG_RUNTIME_DIR=" + runtime.toStdString());
    env.push_back("QT_QPA_PLATFORM=xcb");
    return env;
}

class MapWatcher {
  public:
    MapWatcher() : m_connection(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(m_connection)) {
            fail("no X server (DISPLAY)");
        }
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        drain();
    }
    ~MapWatcher() { xcb_disconnect(m_connection); }

    // Forgets every event so far (windows of earlier starts).
    void drain() {
        free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            free(event);
        }
    }

    // Waits for the next top-level window to be mapped; 0 after the time-out.
    xcb_window_t waitForMap(int timeoutMs) {
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Clock::now() < end) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                xcb_window_t mapped = 0;
                if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                    const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                    if (map->event == m_root && !map->override_redirect) {
                        mapped = map->window;
                    }
                }
                free(event);
                if (mapped != 0) {
                    return mapped;
                }
            }
            pollfd fd{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            poll(&fd, 1, 5);
        }
        return 0;
    }

    QSize size(xcb_window_t window) {
        xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr);
        if (geometry == nullptr) {
            return {};
        }
        const QSize size(geometry->width, geometry->height);
        free(geometry);
        return size;
    }

  private:
    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
};

Start startOnce(MapWatcher& watcher, const Program& program, const std::vector<std::string>& env,
                int settleMs) {
    std::vector<char*> argv;
    for (const std::string& arg : program.argv) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : env) {
        envp.push_back(const_cast<char*>(entry.c_str()));
    }
    envp.push_back(nullptr);

    watcher.drain();
    const Clock::time_point begin = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) {
        fail("fork failed");
    }
    if (pid == 0) {
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    const xcb_window_t window = watcher.waitForMap(20000);
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    Start start;
    start.seconds = seconds;
    if (window != 0) {
        const QSize size = watcher.size(window);
        start.width = size.width();
        start.height = size.height();
        usleep(useconds_t(settleMs) * 1000);
    }
    kill(pid, SIGTERM);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (window == 0) {
        fail(program.name + ": no window within 20 s");
    }
    start.peakMiB = double(usage.ru_maxrss) / 1024.0;
    start.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return start;
}

struct Series {
    std::string name;
    std::vector<double> seconds;
    std::vector<double> peakMiB;
    std::vector<double> cpuSeconds;
};

void printRatio(const Series& kurz, const Series& empty) {
    const double time = bench::median(kurz.seconds) / bench::median(empty.seconds);
    const double rss = bench::median(kurz.peakMiB) / bench::median(empty.peakMiB);
    const double cpu = bench::median(kurz.cpuSeconds) / bench::median(empty.cpuSeconds);
    std::printf("%-28s time %.2fx  peak RSS %.2fx  CPU %.2fx  against %s\n", kurz.name.c_str(),
                time, rss, cpu, empty.name.c_str());
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "Usage: bench_startup KURZ EMPTY_WINDOW [--runs N] [--settle-ms MS]\n");
        return 2;
    }
    int runs = 15;
    int settleMs = 300;
    for (int i = 3; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--runs") == 0) {
            runs = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--settle-ms") == 0) {
            settleMs = std::atoi(argv[i + 1]);
        }
    }

    // The program is copied into folders of its own: kurz keeps kurz.ini beside itself when it
    // may, so one folder holds saved settings and the other none.
    QTemporaryDir scratch;
    const QString home = scratch.filePath(QStringLiteral("home"));
    const QString runtime = scratch.filePath(QStringLiteral("runtime"));
    const QString withIni = scratch.filePath(QStringLiteral("with-ini"));
    const QString withoutIni = scratch.filePath(QStringLiteral("without-ini"));
    for (const QString& folder : {home, runtime, withIni, withoutIni}) {
        QDir().mkpath(folder);
    }
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString kurz = QString::fromLocal8Bit(argv[1]);
    const QFileInfo kurzInfo(kurz);
    for (const QString& folder : {withIni, withoutIni}) {
        if (!QFile::copy(kurz, folder + QStringLiteral("/kurz"))) {
            fail("cannot copy " + kurz.toStdString());
        }
        // Parts the program loads from beside itself when the user asks for them.
        for (const QFileInfo& part :
             QDir(kurzInfo.absolutePath())
                 .entryInfoList({QStringLiteral("kurz-*.so")}, QDir::Files)) {
            QFile::copy(part.absoluteFilePath(), folder + QLatin1Char('/') + part.fileName());
        }
    }
    try {
        kurz::SaveSettings(withIni + QStringLiteral("/kurz.ini"), QStringLiteral("web123"),
                           QStringLiteral("geheim"), QStringLiteral("ftpes://ftp.example.de"),
                           QStringLiteral("https://example.de/k/"));
    } catch (const kurz::KurzError& error) {
        fail(error.message().toStdString());
    }
    const std::vector<std::string> env = childEnvironment(home, runtime);

    MapWatcher watcher;
    const Program kurzWithIni{"kurz (kurz.ini present)", {(withIni + "/kurz").toStdString()}};
    const Program kurzFirst{"kurz (first start)", {(withoutIni + "/kurz").toStdString()}};
    // A warm-up start of each (page cache, font cache), which also tells the window's size.
    const Start sized = startOnce(watcher, kurzWithIni, env, settleMs);
    const std::string width = std::to_string(sized.width);
    const std::string height = std::to_string(sized.height);
    const Program empty{"empty Qt window", {argv[2], width, height}};
    // For reference: the same window with one line of text, which makes Qt load its fonts
    // (fontconfig) before the map, as every window with a label must.
    const Program text{"empty window + 1 label", {argv[2], width, height, "text"}};

    std::vector<std::pair<const Program*, Series>> series{
        {&kurzWithIni, {kurzWithIni.name, {}, {}, {}}},
        {&empty, {empty.name, {}, {}, {}}},
        {&kurzFirst, {kurzFirst.name, {}, {}, {}}},
        {&text, {text.name, {}, {}, {}}},
    };
    for (int round = -1; round < runs; ++round) {
        for (auto& [program, results] : series) {
            const Start start = startOnce(watcher, *program, env, settleMs);
            // The first start leaves an empty kurz.ini behind only when asked for the settings;
            // whatever it left, the next first start finds none.
            QFile::remove(withoutIni + QStringLiteral("/kurz.ini"));
            if (round < 0) {
                continue; // warm-up
            }
            results.seconds.push_back(start.seconds);
            results.peakMiB.push_back(start.peakMiB);
            results.cpuSeconds.push_back(start.cpuSeconds);
        }
    }

    std::printf("window %d x %d, %d runs each, medians (time from exec to the mapped window, "
                "peak RSS, CPU time):\n",
                sized.width, sized.height, runs);
    for (const auto& [program, results] : series) {
        std::printf("%-28s %.3f s  %5.1f MiB  %.3f s CPU\n", results.name.c_str(),
                    bench::median(results.seconds), bench::median(results.peakMiB),
                    bench::median(results.cpuSeconds));
    }
    std::printf("goal: <= 1.10x time, <= 1.25x peak RSS against the empty window\n");
    printRatio(series[0].second, series[1].second);
    printRatio(series[2].second, series[1].second);
    printRatio(series[0].second, series[3].second);
    return 0;
}
