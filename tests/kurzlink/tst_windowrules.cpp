// The plain rules of the window: the default error report's caption and full stop, the guard
// around every handler, and the font taken over from the desktop's icon-title record.
#include "ErrorReport.h"
#include "FontFit.h"
#include "HandlerGuard.h"
#include "IconTitleFont.h"
#include "KurzError.h"
#include "RecordingDialogs.h"
#include "RemoteErrors.h"

#include <QtTest>
#include <stdexcept>

// Lets FontPitch be a QTest data column, as iconTitleRecord_data uses it.
Q_DECLARE_METATYPE(kurz::FontPitch)

namespace {

// Builds an icon-title record from the given style fields; width, escapement, orientation,
// character set, precision and quality are fixed, and iconTitleRecord checks that height,
// orientation and character set come through unchanged.
kurz::IconTitleLogFont record(int height, int weight, int italic, int underline, int strikeOut,
                              int pitchAndFamily, const char16_t* face) {
    kurz::IconTitleLogFont r;
    r.height = height;
    r.width = 7;
    r.escapement = 900;
    r.orientation = 450;
    r.weight = weight;
    r.italic = static_cast<std::uint8_t>(italic);
    r.underline = static_cast<std::uint8_t>(underline);
    r.strikeOut = static_cast<std::uint8_t>(strikeOut);
    r.charSet = 1;
    r.outPrecision = 3;
    r.quality = 5;
    r.pitchAndFamily = static_cast<std::uint8_t>(pitchAndFamily);
    // Copies the face name up to its terminating NUL and never more than 32 units; the NUL itself
    // is not copied.
    for (int i = 0; face[i] && i < 32; ++i) {
        r.faceName[i] = face[i];
    }
    return r;
}

} // namespace

class TestWindowRules : public QObject {
    Q_OBJECT

  private slots:
    void applicationTitle_data();
    void applicationTitle();
    void fullStop_data();
    void fullStop();
    void guard_data();
    void guard();
    void guardShowsNothingForSilentStop();
    void iconTitleRecord_data();
    void iconTitleRecord();
    void faceNameStopsAtNulOrAfter32();
    void iconTitleStyleReplacesFaceSizeAndFlags();
    void fittingPixelSize();
};

// Each row is consistent with: take the file name, cut it at its first dot, keep the first
// character as it is and lower-case the rest. "KURZ.EXE" gives "Kurz", "kURZLINK" gives
// "kurzlink", a dot in the folder is ignored, and ".kurz" leaves nothing.
void TestWindowRules::applicationTitle_data() {
    QTest::addColumn<QString>("programFile");
    QTest::addColumn<QString>("title");
    QTest::newRow("plain") << "/opt/kurz/kurz"
                           << "kurz";
    QTest::newRow("extension") << "C:/Tools/kurz.exe"
                               << "kurz";
    QTest::newRow("capitals") << "C:/Tools/KURZ.EXE"
                              << "Kurz";
    QTest::newRow("first kept") << "/x/kURZLINK"
                                << "kurzlink";
    QTest::newRow("first full stop") << "/x/Kurz.Link.exe"
                                     << "Kurz";
    QTest::newRow("folder with dot") << "/x.y/Kurz"
                                     << "Kurz";
    QTest::newRow("umlaut") << "/x/ÜBER.exe"
                            << "Über";
    QTest::newRow("leading dot") << "/x/.kurz"
                                 << "";
}

void TestWindowRules::applicationTitle() {
    QFETCH(QString, programFile);
    QFETCH(QString, title);
    QCOMPARE(kurz::ApplicationTitle(programFile), title);
}

// In these rows a full stop is added when the last character's code is 47 or above ('/' 47,
// digits, ':', '?', letters, '“') and not when it is 46 or below ('.' 46, '-' 45, ')' 41, '!' 33,
// blank 32); the slash and hyphen rows sit at that edge, and empty text stays empty.
void TestWindowRules::fullStop_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("letter") << "Fehler"
                            << "Fehler.";
    QTest::newRow("digit") << "Code 530"
                           << "Code 530.";
    QTest::newRow("colon") << "Grund:"
                           << "Grund:.";
    QTest::newRow("question") << "Wieso?"
                              << "Wieso?.";
    QTest::newRow("full stop") << "Ende."
                               << "Ende.";
    QTest::newRow("exclamation") << "Halt!"
                                 << "Halt!";
    QTest::newRow("parenthesis") << "Bereich (3)"
                                 << "Bereich (3)";
    QTest::newRow("blank") << "Ende "
                           << "Ende ";
    QTest::newRow("slash 47") << "a/"
                              << "a/.";
    QTest::newRow("hyphen 45") << "a-"
                               << "a-";
    QTest::newRow("quote beyond ASCII") << "„x“"
                                        << "„x“.";
}

void TestWindowRules::fullStop() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(kurz::WithFullStop(message), shown);
}

// kind picks what the handler throws; text is the report expected. A KurzError's message gets a
// full stop unless it ends in ")", a std::exception shows what() with a stop, and bad_alloc and
// any other thrown value show fixed texts.
void TestWindowRules::guard_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("KurzError") << 0 << "Verbindung abgelehnt.";
    QTest::newRow("KurzError with parenthesis") << 1 << "Listenindex außerhalb (0)";
    QTest::newRow("std::exception") << 2 << "kaputt.";
    QTest::newRow("bad_alloc") << 3 << "Zu wenig Arbeitsspeicher.";
    QTest::newRow("anything else") << 4 << "Unbekannter Fehler.";
}

void TestWindowRules::guard() {
    QFETCH(int, kind);
    QFETCH(QString, text);
    RecordingDialogs dialogs;
    bool after = false;
    // runGuarded catches whatever the handler throws and reports it under the given caption.
    kurz::runGuarded(dialogs, QStringLiteral("kurz"), [&] {
        switch (kind) {
        case 0:
            throw kurz::FtpError(QStringLiteral("Verbindung abgelehnt"));
        case 1:
            throw kurz::IndexError(QStringLiteral("Listenindex außerhalb (0)"));
        case 2:
            throw std::runtime_error("kaputt");
        case 3:
            throw std::bad_alloc();
        default:
            throw 42;
        }
        // Reached only if the switch did not throw; the check below proves the handler stopped at
        // the throw.
        after = true;
    });
    QVERIFY(!after);
    // Exactly one report, captioned "kurz", with the expected text.
    QCOMPARE(dialogs.single(), RecordingDialogs::report(QStringLiteral("kurz"), text));
}

void TestWindowRules::guardShowsNothingForSilentStop() {
    RecordingDialogs dialogs;
    int runs = 0;
    kurz::runGuarded(dialogs, QStringLiteral("kurz"), [&] {
        ++runs;
        throw kurz::SilentAbort{};
    });
    // A second, ordinary handler still runs after the silent stop, so runs ends at 2.
    kurz::runGuarded(dialogs, QStringLiteral("kurz"), [&] { ++runs; });
    QCOMPARE(runs, 2);
    QVERIFY(dialogs.shown.isEmpty());
}

// By these rows: weight 700 and above is bold, 600 is not; italic, underline and strike-out count
// only at exactly 1, so 2 and 255 read as off; the low two bits of pitchAndFamily pick the pitch,
// 1 fixed, 2 variable, 0 or 3 default, so 0x12 and 0x22 are variable and 0x31 fixed.
void TestWindowRules::iconTitleRecord_data() {
    QTest::addColumn<int>("weight");
    QTest::addColumn<int>("italic");
    QTest::addColumn<int>("underline");
    QTest::addColumn<int>("strikeOut");
    QTest::addColumn<int>("pitchAndFamily");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("isItalic");
    QTest::addColumn<bool>("isUnderline");
    QTest::addColumn<bool>("isStrikeOut");
    QTest::addColumn<kurz::FontPitch>("pitch");
    using P = kurz::FontPitch;
    QTest::newRow("regular") << 400 << 0 << 0 << 0 << 0x22 << false << false << false << false
                             << P::Variable;
    QTest::newRow("600 not bold") << 600 << 0 << 0 << 0 << 0 << false << false << false << false
                                  << P::Default;
    QTest::newRow("700 bold") << 700 << 0 << 0 << 0 << 0 << true << false << false << false
                              << P::Default;
    QTest::newRow("900 bold") << 900 << 0 << 0 << 0 << 0 << true << false << false << false
                              << P::Default;
    QTest::newRow("styles 1") << 400 << 1 << 1 << 1 << 0 << false << true << true << true
                              << P::Default;
    QTest::newRow("styles 255") << 400 << 255 << 255 << 255 << 0 << false << false << false << false
                                << P::Default;
    QTest::newRow("styles 2") << 400 << 2 << 2 << 2 << 0 << false << false << false << false
                              << P::Default;
    QTest::newRow("fixed") << 400 << 0 << 0 << 0 << 0x31 << false << false << false << false
                           << P::Fixed;
    QTest::newRow("variable") << 400 << 0 << 0 << 0 << 0x02 << false << false << false << false
                              << P::Variable;
    QTest::newRow("pitch 3") << 400 << 0 << 0 << 0 << 0x03 << false << false << false << false
                             << P::Default;
    QTest::newRow("pitch 0x12 is 2")
        << 400 << 0 << 0 << 0 << 0x12 << false << false << false << false << P::Variable;
}

void TestWindowRules::iconTitleRecord() {
    QFETCH(int, weight);
    QFETCH(int, italic);
    QFETCH(int, underline);
    QFETCH(int, strikeOut);
    QFETCH(int, pitchAndFamily);
    QFETCH(bool, bold);
    QFETCH(bool, isItalic);
    QFETCH(bool, isUnderline);
    QFETCH(bool, isStrikeOut);
    QFETCH(kurz::FontPitch, pitch);
    const kurz::IconTitleFontStyle style = kurz::MapIconTitleLogFont(
        record(-12, weight, italic, underline, strikeOut, pitchAndFamily, u"Segoe UI"));
    // Height, orientation and character set are carried over unchanged.
    QCOMPARE(style.height, -12);
    QCOMPARE(style.orientation, 450);
    QCOMPARE(style.charSet, 1);
    QCOMPARE(style.faceName, QStringLiteral("Segoe UI"));
    QCOMPARE(style.bold, bold);
    QCOMPARE(style.italic, isItalic);
    QCOMPARE(style.underline, isUnderline);
    QCOMPARE(style.strikeOut, isStrikeOut);
    QCOMPARE(style.pitch, pitch);
}

void TestWindowRules::faceNameStopsAtNulOrAfter32() {
    kurz::IconTitleLogFont r = record(-9, 400, 0, 0, 0, 0, u"Tahoma");
    r.faceName[7] = u'X'; // after the NUL: not part of the name
    QCOMPARE(kurz::MapIconTitleLogFont(r).faceName, QStringLiteral("Tahoma"));
    // With no NUL anywhere, the name is cut at 32 characters.
    for (char16_t& c : r.faceName) {
        c = u'A';
    }
    QCOMPARE(kurz::MapIconTitleLogFont(r).faceName, QString(32, QLatin1Char('A')));
}

void TestWindowRules::iconTitleStyleReplacesFaceSizeAndFlags() {
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(10);
    font.setBold(true);
    font.setUnderline(true);
    kurz::IconTitleFontStyle style =
        kurz::MapIconTitleLogFont(record(-15, 400, 1, 0, 0, 1, u"DejaVu Sans Mono"));
    // The record's height -15 is read as 15 device pixels and divided by the scale 1.25, giving
    // 12.
    kurz::ApplyIconTitleFontStyle(font, style, 1.25);
    QCOMPARE(font.pixelSize(), 12); // 15 device pixels at 125 %
    QCOMPARE(font.family(), QStringLiteral("DejaVu Sans Mono"));
    // Weight 400 clears the bold that the font had.
    QVERIFY(!font.bold());
    QVERIFY(font.italic());
    QVERIFY(!font.underline()); // the style flags are cleared first
    // pitchAndFamily 1 sets fixed pitch.
    QVERIFY(font.fixedPitch());

    // With height 0 the pixel size stays 12; only the pitch changes back to variable.
    style.height = 0; // no height: the size stays
    style.pitch = kurz::FontPitch::Variable;
    kurz::ApplyIconTitleFontStyle(font, style);
    QCOMPARE(font.pixelSize(), 12);
    QVERIFY(!font.fixedPitch());
}

// Each slot pairs a text with the width it must fit in; the third argument is the line height
// allowed and the optional fourth the smallest size.
void TestWindowRules::fittingPixelSize() {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(14);
    const QString text = QStringLiteral("Zu verkürzenden Link einfügen und „verkürzen“");
    const auto widthAt = [&](int size) {
        QFont sized = font;
        sized.setPixelSize(size);
        return QFontMetrics(sized).horizontalAdvance(text);
    };
    // Room enough: the font keeps its size, and is never made larger.
    QCOMPARE(kurz::FittingPixelSize(font, {{text, widthAt(14)}}, 100), 14);
    QCOMPARE(kurz::FittingPixelSize(font, {{text, 10000}}, 100), 14);
    // Too narrow: the largest size that fits.
    QCOMPARE(kurz::FittingPixelSize(font, {{text, widthAt(11)}}, 100), 11);
    // One pixel short of the width at 11, so 10 is the largest size that fits.
    QCOMPARE(kurz::FittingPixelSize(font, {{text, widthAt(11) - 1}}, 100), 10);
    // The narrowest of several slots decides, and so does the line height.
    QCOMPARE(kurz::FittingPixelSize(font, {{text, 10000}, {text, widthAt(12)}}, 100), 12);
    QFont at10 = font;
    at10.setPixelSize(10);
    // No slots: only the line height limits, and it is that of the font at 10 pixels.
    QCOMPARE(kurz::FittingPixelSize(font, {}, QFontMetrics(at10).height()), 10);
    // Never below the minimum.
    QCOMPARE(kurz::FittingPixelSize(font, {{text, 1}}, 100, 8), 8);
    // A size in points counts by its pixels.
    QFont points(QStringLiteral("DejaVu Sans"));
    points.setPointSize(9); // 12 pixels at 96 per inch
    // 9 points count as their 12 pixels, which fit, so 12 is returned.
    QCOMPARE(kurz::FittingPixelSize(points, {{text, 10000}}, 100), 12);
}

// Runs every private slot of TestWindowRules under a test application.
QTEST_MAIN(TestWindowRules)
#include "tst_windowrules.moc"
