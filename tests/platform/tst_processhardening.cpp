// The process refuses core dumps (and other processes' debuggers) once the program has started.
#include "ProcessHardening.h"

#include <QTest>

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
};

QTEST_GUILESS_MAIN(TestProcessHardening)
#include "tst_processhardening.moc"
