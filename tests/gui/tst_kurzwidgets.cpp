// The window's own widgets: the segmented meter, the labelled edit and the anchored card.
#include "Card.h"
#include "LabeledEdit.h"
#include "SegmentedMeter.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

class TestKurzWidgets : public QObject {
    Q_OBJECT

  private slots:
    void meterClampsItsValue_data();
    void meterClampsItsValue();
    void meterSameValueDoesNothing();
    void meterDrawsRedSegmentsFromTheLeft_data();
    void meterDrawsRedSegmentsFromTheLeft();
    void meterSegmentsFillTheRow();

    void labelAboveFollowsTheEdit();
    void labelAtTheLeftGrowsLeftwards();
    void labelFollowsEnabledAndVisible();

    void cardKeepsAnchoredDistances();
    void cardReportsClicksOnItsFreeArea();
};

void TestKurzWidgets::meterClampsItsValue_data() {
    QTest::addColumn<int>("set");
    QTest::addColumn<int>("value");
    // SegmentedMeter keeps values in 0..10: −3 becomes 0 and 11 becomes 10.
    QTest::newRow("below") << -3 << 0;
    QTest::newRow("zero") << 0 << 0;
    QTest::newRow("inside") << 7 << 7;
    QTest::newRow("ten") << 10 << 10;
    QTest::newRow("above") << 11 << 10;
}

void TestKurzWidgets::meterClampsItsValue() {
    QFETCH(int, set);
    QFETCH(int, value);
    kurz::SegmentedMeter meter;
    // The meter starts at 10, as meterSameValueDoesNothing shows. Setting 5 first makes every row
    // change the value, so the "ten" and "above" rows test the clamp, not the start value.
    meter.setValue(5);
    meter.setValue(set);
    QCOMPARE(meter.value(), value);
}

void TestKurzWidgets::meterSameValueDoesNothing() {
    kurz::SegmentedMeter meter;
    QCOMPARE(meter.value(), 10);
    QSignalSpy changes(&meter, &kurz::SegmentedMeter::valueChanged);
    meter.setValue(10);
    // 12 clamps to 10, the value the meter already has, so no valueChanged: the comparison with
    // the old value happens after clamping.
    meter.setValue(12); // clamped to the value it has
    QCOMPARE(changes.count(), 0);
    meter.setValue(4);
    QCOMPARE(changes.count(), 1);
}

// Rows for no, the first, some and all segments lit.
void TestKurzWidgets::meterDrawsRedSegmentsFromTheLeft_data() {
    QTest::addColumn<int>("value");
    QTest::newRow("0") << 0;
    QTest::newRow("1") << 1;
    QTest::newRow("7") << 7;
    QTest::newRow("10") << 10;
}

void TestKurzWidgets::meterDrawsRedSegmentsFromTheLeft() {
    QFETCH(int, value);
    kurz::SegmentedMeter meter;
    // The same size is passed to segmentRect below, so the grabbed image and the computed
    // rectangles agree.
    meter.resize(386, 9);
    meter.setValue(value);
    const QImage image = meter.grab().toImage();
    const QColor off = meter.offColour();
    for (int i = 0; i < kurz::SegmentedMeter::SegmentCount; ++i) {
        const QRect segment = kurz::SegmentedMeter::segmentRect(i, 386, 9);
        const QColor expected = i < value ? kurz::SegmentedMeter::onColour() : off;
        // Segment i is lit when i < value: with value 7, segments 0–6 show onColour and 7 onwards
        // show the off colour.
        QCOMPARE(QColor(image.pixel(segment.center())), expected);
        if (i > 0) {
            // The column just left of each segment after the first lies in the gap, at row 4, the
            // middle of the 9-pixel height; gaps must show the off colour.
            QCOMPARE(QColor(image.pixel(segment.left() - 1, 4)), off); // the gap
        }
    }
}

void TestKurzWidgets::meterSegmentsFillTheRow() {
    for (const int width : {386, 483, 579, 100}) {
        // Starting at −1 − SegmentGap makes the first check demand segment.left() == 0, since left
        // − (−1 − gap) − 1 = gap only when left is 0.
        int previousRight = -1 - kurz::SegmentedMeter::SegmentGap;
        int narrowest = width;
        int widest = 0;
        for (int i = 0; i < kurz::SegmentedMeter::SegmentCount; ++i) {
            const QRect segment = kurz::SegmentedMeter::segmentRect(i, width, 9);
            QCOMPARE(segment.left() - previousRight - 1, kurz::SegmentedMeter::SegmentGap);
            previousRight = segment.right();
            narrowest = qMin(narrowest, segment.width());
            widest = qMax(widest, segment.width());
        }
        // The last segment ends on the last column, and widths differ by at most one pixel, so the
        // remainder of width is spread over the segments and the row is filled, even at width 100.
        QCOMPARE(previousRight, width - 1);
        QVERIFY(widest - narrowest <= 1);
    }
}

void TestKurzWidgets::labelAboveFollowsTheEdit() {
    QWidget card;
    kurz::LabeledEdit edit(&card, kurz::LabeledEdit::LabelPosition::Above, 3);
    card.show();
    edit.setLabelText(QStringLiteral("Zu verkürzender Link"));
    edit.setGeometry(20, 50, 300, 20);
    // The label's bottom row is 50 − 3 − 1 = 46, leaving rows 47–49, exactly the spacing of 3,
    // free above the edit at y 50.
    QCOMPARE(edit.editLabel()->geometry().bottomLeft(), QPoint(20, 50 - 3 - 1));
    QCOMPARE(edit.editLabel()->size(), edit.editLabel()->sizeHint());
    // A move alone must also carry the label along, not only setGeometry.
    edit.move(40, 80);
    QCOMPARE(edit.editLabel()->geometry().bottomLeft(), QPoint(40, 80 - 3 - 1));
    QFont bigger = card.font();
    bigger.setPixelSize(30);
    // A font change on the parent reaches the label. It takes its new size hint, and its bottom
    // stays at 76, so it grows upwards.
    card.setFont(bigger);
    QCOMPARE(edit.editLabel()->size(), edit.editLabel()->sizeHint());
    QCOMPARE(edit.editLabel()->geometry().bottom(), 80 - 3 - 1);
}

void TestKurzWidgets::labelAtTheLeftGrowsLeftwards() {
    QWidget card;
    kurz::LabeledEdit edit(&card, kurz::LabeledEdit::LabelPosition::Left, 4);
    card.show();
    edit.setGeometry(218, 69, 152, 20);
    edit.setLabelText(QStringLiteral("Kurzlink"));
    const QRect before = edit.editLabel()->geometry();
    // With spacing 4, the label's right edge is 213; columns 214–217 are free before the edit at
    // 218.
    QCOMPARE(before.right() + 1 + 4, 218);
    edit.setLabelText(QStringLiteral("Kurzlink: https://k.example.de/"));
    const QRect after = edit.editLabel()->geometry();
    // A longer text keeps the right edge and moves the left edge, so the label grows leftwards,
    // away from the edit.
    QCOMPARE(after.right(), before.right());
    QVERIFY(after.left() < before.left());
    // The label is centred vertically on the edit: top = 69 + (20 − h) / 2. After the edit's
    // height becomes 40, it is centred again.
    QCOMPARE(after.top(), 69 + (20 - after.height()) / 2);
    edit.resize(152, 40);
    QCOMPARE(edit.editLabel()->y(), 69 + (40 - after.height()) / 2);
}

void TestKurzWidgets::labelFollowsEnabledAndVisible() {
    QWidget card;
    kurz::LabeledEdit edit(&card, kurz::LabeledEdit::LabelPosition::Left, 4);
    card.show();
    edit.setEnabled(false);
    QVERIFY(!edit.editLabel()->isEnabled());
    edit.setEnabled(true);
    QVERIFY(edit.editLabel()->isEnabled());
    edit.hide();
    // After hide() the label is explicitly hidden; after show() it is visible again, because the
    // card itself is shown.
    QVERIFY(edit.editLabel()->isHidden());
    edit.show();
    QVERIFY(edit.editLabel()->isVisible());
}

void TestKurzWidgets::cardKeepsAnchoredDistances() {
    kurz::Card card(QSize(386, 143));
    auto* leftTop = new QPushButton(&card);
    auto* rightTop = new QPushButton(&card);
    auto* rightBottom = new QPushButton(&card);
    auto* bottom = new QWidget(&card);
    card.place(leftTop, QRect(13, 44, 50, 20));
    card.place(rightTop, QRect(282, 8, 88, 20), kurz::Card::Anchor::RightTop);
    card.place(rightBottom, QRect(302, 110, 68, 20), kurz::Card::Anchor::RightBottom);
    card.place(bottom, QRect(0, 134, 386, 9), kurz::Card::Anchor::AlignBottom);
    card.show();
    // The card is designed at 386×143. Growing it by 14×7: RightTop keeps y and moves x 282→296;
    // RightBottom moves both, 302→316 and 110→117; AlignBottom keeps x 0, stretches to width 400
    // and moves to y 141; the left-top widget stays put.
    card.resize(400, 150);
    QCOMPARE(leftTop->geometry(), QRect(13, 44, 50, 20));
    QCOMPARE(rightTop->geometry(), QRect(296, 8, 88, 20));
    QCOMPARE(rightBottom->geometry(), QRect(316, 117, 68, 20));
    QCOMPARE(bottom->geometry(), QRect(0, 141, 400, 9));
    // Back at the design size, the design rectangle returns exactly, so positions are worked out
    // from the design size each time, not added up resize by resize.
    card.resize(386, 143);
    QCOMPARE(rightBottom->geometry(), QRect(302, 110, 68, 20));
}

void TestKurzWidgets::cardReportsClicksOnItsFreeArea() {
    kurz::Card card(QSize(200, 100));
    auto* button = new QPushButton(&card);
    card.place(button, QRect(10, 10, 50, 20));
    card.show();
    // Mouse events are sent only once the window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    QSignalSpy clicks(&card, &kurz::Card::clicked);
    // A click on a child widget must not count as a click on the card; (150, 80) lies outside the
    // button's 10..59 × 10..29, so that click emits clicked once.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicks.count(), 0);
    QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(150, 80));
    QCOMPARE(clicks.count(), 1);
}

QTEST_MAIN(TestKurzWidgets)
#include "tst_kurzwidgets.moc"
