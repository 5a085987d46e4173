// The cool-down after "Verkürzen": what a run of starts and ticks leaves.
#include "CoolDown.h"

#include <QtTest>

class TestCoolDown : public QObject {
    Q_OBJECT

  private slots:
    void afterStartsAndTicks_data();
    void afterStartsAndTicks();
};

void TestCoolDown::afterStartsAndTicks_data() {
    QTest::addColumn<QString>("events"); // s: start, t: tick
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("running");
    QTest::newRow("new") << "" << 10 << false;
    // The count runs from the program's start too, but that is no cool-down.
    QTest::newRow("start-up run-down") << "ttttttttt" << 1 << false;
    QTest::newRow("start-up run-down over") << "tttttttttttt" << 0 << false;
    QTest::newRow("started") << "s" << 10 << true;
    QTest::newRow("one tick") << "st" << 9 << true;
    QTest::newRow("last tick left") << "sttttttttt" << 1 << true;
    QTest::newRow("over") << "stttttttttt" << 0 << false;
    QTest::newRow("ticks after the end") << "sttttttttttttt" << 0 << false;
    QTest::newRow("started during the run-down") << "tttts" << 10 << true;
    QTest::newRow("started again") << "stttttttttts" << 10 << true;
}

void TestCoolDown::afterStartsAndTicks() {
    QFETCH(QString, events);
    QFETCH(int, value);
    QFETCH(bool, running);
    kurz::CoolDown coolDown;
    for (const QChar event : events) {
        if (event == QLatin1Char('s')) {
            coolDown.start();
        } else {
            coolDown.tick();
        }
    }
    QCOMPARE(coolDown.value(), value);
    QCOMPARE(coolDown.running(), running);
}

QTEST_GUILESS_MAIN(TestCoolDown)
#include "tst_cooldown.moc"
