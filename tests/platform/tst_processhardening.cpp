// The process refuses core dumps (and other processes' debuggers) once the program has started.
// Runs as an unprivileged user (tests/support/unprivileged.sh): only then does /proc show
// whether the program kurz made itself undumpable.
#include "ProcessHardening.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kurz;

class TestProcessHardening : public QObject {
    Q_OBJECT

  private slots:
    // In a child, so that this test process stays as it was: dumpable before, not after.
    void forbidsCoreDumps() {
        QCOMPARE(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 1);
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            const bool forbidden = ForbidCoreDumps();
            _exit(forbidden && ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0 ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    // The program itself: the kernel gives the files in /proc of a process that may not be
    // dumped to root, so its own user can no longer read its memory or environment.
    void programForbidsCoreDumps() {
        if (::geteuid() == 0)
            QSKIP("run through tests/support/unprivileged.sh: root may read every process");
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        QProcess program;
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        const QString programFile = qEnvironmentVariable("KURZ_PROGRAM");
        QVERIFY2(!programFile.isEmpty(), "KURZ_PROGRAM names the program (CTest sets it)");
        program.start(programFile, {});
        QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
        const QString environ = QStringLiteral("/proc/%1/environ").arg(program.processId());
        // The program's first step; the window comes up well after it.
        bool undumpable = false;
        for (int i = 0; i < 200 && !undumpable && program.state() == QProcess::Running; ++i) {
            undumpable = QFileInfo(environ).ownerId() == 0;
            if (!undumpable)
                QThread::msleep(50);
        }
        program.kill();
        program.waitForFinished();
        QVERIFY(undumpable);
    }
};

QTEST_GUILESS_MAIN(TestProcessHardening)
#include "tst_processhardening.moc"
