// The start loads only what card 1 needs: the keyring and the web space come from
// kurz-transports.so, which is loaded (with libcurl, OpenSSL and QtKeychain) by the first
// question to them, the statistics view from kurz-statsview.so (with Qt Charts) when it is first
// opened, and the program names none of those libraries.
#include "FixedClock.h"
#include "KurzError.h"
#include "LazyKeyring.h"
#include "LazyWebSpace.h"
#include "ProgramServices.h"
#include "RecordingClipboard.h"
#include "RecordingDialogs.h"
#include "RecordingShell.h"
#include "StatsViewLoader.h"
#include "StatsViewModule.h"
#include "Tkurz.h"
#include "TransportsLoader.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <dlfcn.h>

namespace {

const QString ModuleName = QStringLiteral("kurz-transports.so");
const QString StatsViewModuleName = QStringLiteral("kurz-statsview.so");

// Whether the library (a soname or a path) is loaded in this process; loads nothing.
bool isLoaded(const QString& library) {
    void* handle = dlopen(QFile::encodeName(library).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) {
        dlclose(handle); // RTLD_NOLOAD counted one more reference
    }
    return handle != nullptr;
}

// The shared libraries an ELF file names (DT_NEEDED), as readelf shows them.
QStringList neededBy(const QString& file) {
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), file});
    if (!readelf.waitForFinished(30000) || readelf.exitCode() != 0) {
        return {QStringLiteral("readelf failed")};
    }
    QStringList needed;
    for (const QByteArray& line : readelf.readAllStandardOutput().split('\n')) {
        if (line.contains("(NEEDED)")) {
            needed.append(QString::fromLatin1(line.mid(line.indexOf('[') + 1).chopped(1)));
        }
    }
    return needed;
}

// A program folder of its own (kurz.ini goes beside the program), with the module beside the
// program where it should be.
struct ProgramFolder {
    explicit ProgramFolder(const QByteArray& module = {}) {
        if (module.isNull()) {
            QFile::copy(QStringLiteral(KURZ_TRANSPORTS_MODULE), modulePath());
            QFile::copy(QStringLiteral(KURZ_STATSVIEW_MODULE), statsViewPath());
        } else {
            QFile file(modulePath());
            file.open(QIODevice::WriteOnly);
            file.write(module);
        }
    }
    QString programFile() const { return folder.filePath(QStringLiteral("kurz")); }
    QString modulePath() const { return folder.filePath(ModuleName); }
    QString statsViewPath() const { return folder.filePath(StatsViewModuleName); }
    QString iniPath() const { return folder.filePath(QStringLiteral("kurz.ini")); }
    QTemporaryDir folder;
};

// The window as main.cpp wires it, over recorders for the desktop.
struct ProgramWindow {
    explicit ProgramWindow(const ProgramFolder& program)
        : keyring(program.programFile()),
          window(kurz::WindowServices({dialogs, clipboard, shell, clock, keyring},
                                      program.programFile(),
                                      kurz::LazyWebSpace(program.programFile(), program.iniPath()),
                                      kurz::StatsFromModule(program.programFile()))) {}
    RecordingDialogs dialogs;
    RecordingClipboard clipboard;
    RecordingShell shell;
    FixedClock clock;
    kurz::LazyKeyring keyring;
    kurz::Tkurz window;
};

// The modal dialog that the next call opens, as "<title>: <its labels' texts>"; it is closed as
// soon as it shows (waiting at most ten seconds for it).
struct ModalWatch {
    ModalWatch() {
        QTimer::singleShot(0, [this] { look(); });
    }
    void look() {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr && ++tries < 1000) {
            QTimer::singleShot(10, [this] { look(); });
            return;
        }
        if (dialog == nullptr) {
            return;
        }
        QStringList labels;
        for (const QLabel* label : dialog->findChildren<QLabel*>()) {
            if (!label->text().isEmpty()) {
                labels << label->text();
            }
        }
        seen = dialog->windowTitle() + QStringLiteral(": ") + labels.join(QLatin1Char('|'));
        dialog->reject();
    }
    int tries = 0;
    QString seen;
};

} // namespace

class TestLazyTransports : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void startLoadsNoTransport();
    void webSpaceLoadsOnFirstJob();
    void moduleUnavailable_data();
    void moduleUnavailable();
    void programNamesNoTransportLibrary_data();
    void programNamesNoTransportLibrary();
    void statsViewLoadsOnFirstUse();
    void statsViewUnavailable();
    void programNamesNoChartsLibrary_data();
    void programNamesNoChartsLibrary();
};

void TestLazyTransports::initTestCase() {
    // The keyring's question finds no D-Bus session at once instead of starting one.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kurz-test-bus");
}

// Runs first: nothing before it may have loaded the module.
void TestLazyTransports::startLoadsNoTransport() {
    const ProgramFolder program;
    QVERIFY2(!isLoaded(QStringLiteral("libcurl.so.4")), "the test itself links libcurl");
    ProgramWindow f(program);
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    QCoreApplication::processEvents();
    // Nor Qt SVG or libjpeg, which image format plugins bring when an image's format is guessed
    // (the window's icon).
    for (const QString& library :
         {program.modulePath(), QStringLiteral("libcurl.so.4"), QStringLiteral("libssl.so.3"),
          QStringLiteral("libqt6keychain.so.1"), QStringLiteral("libQt6Svg.so.6"),
          QStringLiteral("libjpeg.so.62"), program.statsViewPath(),
          QStringLiteral("libQt6Charts.so.6"), QStringLiteral("libQt6OpenGLWidgets.so.6")}) {
        QVERIFY2(!isLoaded(library), qPrintable(library + QStringLiteral(" loaded at the start")));
    }

    // "Konfiguration" asks whether a keyring answers: now the module comes, and the answer
    // (none on this bus) disables the checkbox.
    QTest::mouseClick(f.window.findChild<QPushButton*>(QStringLiteral("btKonfig")), Qt::LeftButton);
    QVERIFY(isLoaded(program.modulePath()));
    QVERIFY(isLoaded(QStringLiteral("libqt6keychain.so.1")));
    auto* inKeyring = f.window.findChild<QCheckBox*>(QStringLiteral("cbSchluesselbund"));
    QVERIFY(!inKeyring->isEnabled());
    QVERIFY(f.dialogs.shown.isEmpty());
}

void TestLazyTransports::webSpaceLoadsOnFirstJob() {
    const ProgramFolder program;
    const kurz::WebSpaceServices webSpace =
        kurz::LazyWebSpace(program.programFile(), program.iniPath());
    QVERIFY(!isLoaded(program.modulePath()));
    // The module's web request refuses an address that is not http(s), with its own error, which
    // the program catches as any other.
    try {
        webSpace.requestWeb(QStringLiteral("ftp://example.invalid/"), kurz::RemoteHooks{});
        QFAIL("an ftp address was requested");
    } catch (const kurz::WebProbeError& refused) {
        QVERIFY(!refused.message().isEmpty());
    }
    QVERIFY(isLoaded(program.modulePath()));
    QVERIFY(isLoaded(QStringLiteral("libcurl.so.4")));
}

void TestLazyTransports::moduleUnavailable_data() {
    QTest::addColumn<bool>("present");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << false << QByteArray() << QStringLiteral("fehlt (gesucht: ");
    QTest::newRow("not a library")
        << true << QByteArray("#!/bin/sh\n") << QStringLiteral("kann nicht geladen werden. ");
}

// kurz installed without its module: the start is the same, a job fails with a German message
// and the next one tries again, and the settings card finds no keyring.
void TestLazyTransports::moduleUnavailable() {
    QFETCH(bool, present);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    const ProgramFolder program(content);
    if (!present) {
        QFile::remove(program.modulePath());
    }
    const QString expected =
        QStringLiteral("kurz ist unvollständig installiert: der Programmteil für Verbindungen ") +
        reason;
    const kurz::WebSpaceServices webSpace =
        kurz::LazyWebSpace(program.programFile(), program.iniPath());
    for (int job = 0; job < 2; ++job) {
        try {
            webSpace.makeRemote(kurz::Login{}, kurz::RemoteHooks{});
            QFAIL("a Remote without the module");
        } catch (const kurz::ModuleUnavailable& failure) {
            QVERIFY2(failure.message().startsWith(expected), qPrintable(failure.message()));
        }
    }

    kurz::LazyKeyring keyring(program.programFile());
    QVERIFY(!keyring.available());
    QCOMPARE(keyring.read(QStringLiteral("web123@example.de")), std::nullopt);
    QVERIFY_THROWS_EXCEPTION(kurz::KeyringError,
                             keyring.write(QStringLiteral("web123@example.de"), "geheim"));
}

void TestLazyTransports::programNamesNoTransportLibrary_data() {
    QTest::addColumn<QString>("library");
    QTest::addColumn<bool>("namedByModule");
    QTest::newRow("libcurl") << QStringLiteral("libcurl.so.4") << true;
    QTest::newRow("OpenSSL") << QStringLiteral("libssl.so.3") << true;
    QTest::newRow("OpenSSL crypto") << QStringLiteral("libcrypto.so.3") << true;
    QTest::newRow("QtKeychain") << QStringLiteral("libqt6keychain.so.1") << true;
    // Not needed at all: libcurl brings libssh2, the SVG is written as XML text.
    QTest::newRow("libssh2") << QStringLiteral("libssh2.so.1") << false;
    QTest::newRow("Qt SVG") << QStringLiteral("libQt6Svg.so.6") << false;
    QTest::newRow("Qt Network") << QStringLiteral("libQt6Network.so.6") << false;
}

void TestLazyTransports::programNamesNoTransportLibrary() {
    QFETCH(QString, library);
    QFETCH(bool, namedByModule);
    QVERIFY(!neededBy(QStringLiteral(KURZ_PROGRAM_FILE)).contains(library));
    QCOMPARE(neededBy(QStringLiteral(KURZ_TRANSPORTS_MODULE)).contains(library), namedByModule);
}

// The statistics come with their module, which brings Qt Charts; read through the module's entry,
// a missing store has no counts, and the view over it says so; the store stays missing.
void TestLazyTransports::statsViewLoadsOnFirstUse() {
    const ProgramFolder program;
    QVERIFY(!isLoaded(program.statsViewPath()));
    QVERIFY(!isLoaded(QStringLiteral("libQt6Charts.so.6")));
    const auto entry = kurz::LoadModuleEntry<kurz::StatsViewEntryFunction>(
        program.programFile(), StatsViewModuleName, kurz::StatsViewEntry,
        QStringLiteral("die Statistik"));
    const kurz::StatsServices& stats = *entry();
    QVERIFY(isLoaded(program.statsViewPath()));
    QVERIFY(isLoaded(QStringLiteral("libQt6Charts.so.6")));

    const QString store = program.folder.filePath(QStringLiteral("kurz-stats.sqlite"));
    const ModalWatch watch;
    QVERIFY(stats.readTotals(store).empty());
    stats.showView(nullptr, store, QStringLiteral("Ab3"));
    QCOMPARE(watch.seen, QStringLiteral("Statistik: Noch keine Statistik. „Statistik "
                                        "aktualisieren“ in der Liste der Links holt die Klicks "
                                        "vom Webspace."));
    QVERIFY(!QFile::exists(store));
}

// No module beside this test program: ShowStatsView tells so in a message box and returns.
void TestLazyTransports::statsViewUnavailable() {
    const QTemporaryDir folder;
    const ModalWatch watch;
    kurz::ShowStatsView(nullptr, folder.filePath(QStringLiteral("kurz-stats.sqlite")),
                        std::nullopt);
    QVERIFY2(watch.seen.startsWith(QStringLiteral("Fehler: kurz ist unvollständig installiert: "
                                                  "der Programmteil für die Statistik fehlt "
                                                  "(gesucht: ")),
             qPrintable(watch.seen));
    QVERIFY2(watch.seen.contains(QStringLiteral("/kurz-statsview.so")), qPrintable(watch.seen));
}

void TestLazyTransports::programNamesNoChartsLibrary_data() {
    QTest::addColumn<QString>("library");
    QTest::addColumn<bool>("namedByModule");
    QTest::newRow("Qt Charts") << QStringLiteral("libQt6Charts.so.6") << true;
    // Qt Charts' own: the module names neither.
    QTest::newRow("Qt OpenGL") << QStringLiteral("libQt6OpenGL.so.6") << false;
    QTest::newRow("Qt OpenGL Widgets") << QStringLiteral("libQt6OpenGLWidgets.so.6") << false;
    // The statistics' store comes with the module too.
    QTest::newRow("Qt SQL") << QStringLiteral("libQt6Sql.so.6") << true;
    QTest::newRow("SQLite") << QStringLiteral("libsqlite3.so.0") << true;
}

void TestLazyTransports::programNamesNoChartsLibrary() {
    QFETCH(QString, library);
    QFETCH(bool, namedByModule);
    QVERIFY(!neededBy(QStringLiteral(KURZ_PROGRAM_FILE)).contains(library));
    QCOMPARE(neededBy(QStringLiteral(KURZ_STATSVIEW_MODULE)).contains(library), namedByModule);
}

QTEST_MAIN(TestLazyTransports)
#include "tst_lazytransports.moc"
