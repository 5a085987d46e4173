// Where kurz.ini is kept: beside the program when it may be, otherwise in the user's
// configuration folder; saving in place in a read-only program folder; two savers at once.
// The trusted certificates are kept beside the kurz.ini in use. Runs as an unprivileged user
// (tests/support/unprivileged.sh), since a read-only folder is writable for root.
#include "FileSizeLimit.h"
#include "KurzError.h"
#include "PyFtpServer.h"
#include "SettingsFile.h"
#include "SettingsPlace.h"
#include "UserFiles.h"
#include "WindowFixture.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QtTest>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// The password holds a non-ASCII character, so a reload also checks that the file's encoding
// round-trips.
const QStringList Saved = {"webuser", "pässwort", "ftp.example.de", "https://k.example.de/"};
// Every field differs from Saved, so a reload that returns the old settings cannot pass for a
// successful save.
const QStringList Old = {"alt", "altes Passwort", "alt.example.de", "https://alt/"};

// Only the permission bits are kept (mask 0777); a failed stat gives -1, so comparing a missing
// file with 0600 fails instead of matching.
int modeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

bool setMode(const QString& path, int mode) {
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// The order of the fields is the order of Saved, Old and fill, so whole lists can be compared.
QStringList fields(const kurz::test::TestWindow& f) {
    return {f.edit("edBenutzer")->text(), f.edit("edPasswort")->text(), f.edit("edHost")->text(),
            f.edit("edBasis")->text()};
}

void fill(const kurz::test::TestWindow& f, const QStringList& texts) {
    const char* names[] = {"edBenutzer", "edPasswort", "edHost", "edBasis"};
    for (int i = 0; i < 4; ++i) {
        f.edit(names[i])->setText(texts[i]);
    }
}

// A file that cannot be read yields "<absent>" rather than an empty array, so it never equals real
// content that was taken earlier.
QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<absent>");
}

// A program folder, a home and a configuration folder in one temporary folder; HOME and
// XDG_CONFIG_HOME point into it while the place lives.
class Place {
  public:
    // Only HOME is redirected here; XDG_CONFIG_HOME is saved for the destructor, and each test
    // sets or unsets it itself. The xdg folder is not created.
    Place() {
        QDir(root.path()).mkpath(QStringLiteral("programm"));
        QDir(root.path()).mkpath(QStringLiteral("home"));
        m_oldHome = qgetenv("HOME");
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", QFile::encodeName(home()));
    }
    // The program folder is made writable again first, so that the QTemporaryDir member, destroyed
    // after this body runs, can remove kurz.ini from it.
    ~Place() {
        setMode(program(), 0755);
        qputenv("HOME", m_oldHome);
        qputenv("XDG_CONFIG_HOME", m_oldConfig);
    }
    QString program() const { return root.filePath(QStringLiteral("programm")); }
    QString home() const { return root.filePath(QStringLiteral("home")); }
    QString config() const { return root.filePath(QStringLiteral("xdg")); }
    QString besideProgram() const { return program() + QStringLiteral("/kurz.ini"); }

    QTemporaryDir root;

  private:
    QByteArray m_oldHome;
    QByteArray m_oldConfig;
};

} // namespace

class TestSettingsPlace : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void savedAndReloaded_data();
    void savedAndReloaded();
    void failedSaveInPlaceKeepsOldSettings_data();
    void failedSaveInPlaceKeepsOldSettings();
    void twoSaversLeaveOneWholeFile_data();
    void twoSaversLeaveOneWholeFile();
    void trustKeptBesideTheSettings();
    void passwordSavedInPlaceOnlyPrivately_data();
    void passwordSavedInPlaceOnlyPrivately();
};

void TestSettingsPlace::initTestCase() {
    // Root can write into a 0555 folder, so every read-only case would be meaningless when run as
    // root.
    QVERIFY2(::geteuid() != 0, "run through tests/support/unprivileged.sh: root writes anywhere");
}

void TestSettingsPlace::savedAndReloaded_data() {
    QTest::addColumn<bool>("folderWritable");
    QTest::addColumn<bool>("iniPresent");
    QTest::addColumn<QString>("configHome"); // "set", "unset", "relative"
    QTest::addColumn<QString>("expected");   // "beside", "config", "home"

    QTest::newRow("folder writable") << true << false << "set"
                                     << "beside";
    QTest::newRow("folder read-only, XDG_CONFIG_HOME set") << false << false << "set"
                                                           << "config";
    QTest::newRow("folder read-only, XDG_CONFIG_HOME unset") << false << false << "unset"
                                                             << "home";
    QTest::newRow("folder read-only, XDG_CONFIG_HOME relative") << false << false << "relative"
                                                                << "home";
    QTest::newRow("kurz.ini present, folder read-only") << false << true << "set"
                                                        << "beside";
}

void TestSettingsPlace::savedAndReloaded() {
    QFETCH(bool, folderWritable);
    QFETCH(bool, iniPresent);
    QFETCH(QString, configHome);
    QFETCH(QString, expected);
    Place place;
    if (configHome == "set") {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(place.config()));
    } else if (configHome == "relative") {
        // A relative XDG_CONFIG_HOME is to be ignored under the XDG base directory rules, so this
        // row expects the default under HOME, like the unset row.
        qputenv("XDG_CONFIG_HOME", "xdg");
    } else {
        qunsetenv("XDG_CONFIG_HOME");
    }
    if (iniPresent) {
        // The old kurz.ini is written before the folder is made read-only, since afterwards it
        // could not be created there.
        kurz::SaveSettings(place.besideProgram(), Old[0], Old[1], Old[2], Old[3]);
    }
    QVERIFY(setMode(place.program(), folderWritable ? 0755 : 0555));
    const QString path = expected == "beside"   ? place.besideProgram()
                         : expected == "config" ? place.config() + "/kurz/kurz.ini"
                                                : place.home() + "/.config/kurz/kurz.ini";
    // Asked with a path inside the program folder, the settings path must match the row's
    // expectation; the known-hosts file is expected in the same folder as that kurz.ini.
    QCOMPARE(kurz::SettingsFilePath(place.program() + "/kurz"), path);
    QCOMPARE(kurz::KnownHostsFileBeside(path),
             QFileInfo(path).absolutePath() + "/kurz-known-hosts");

    {
        // The first window is destroyed at the end of this block, so the second one can only get
        // the values by reading the file.
        WindowFixture f(place.program());
        f.click("btKonfig");
        QCOMPARE(f.window->IniPath(), path);
        fill(f, Saved);
        f.click("btsavekonfig");
        QCOMPARE(f.dialogs.texts(), QStringList());
    }
    WindowFixture again(place.program());
    again.click("btKonfig");
    QCOMPARE(fields(again), Saved);
    QCOMPARE(again.dialogs.texts(), QStringList());

    // QDir::Hidden also lists dot files, so a temporary file left behind by a save would show up
    // here.
    const QStringList besideProgram = QDir(place.program()).entryList(QDir::Files | QDir::Hidden);
    if (expected == "beside") {
        // Nothing else left behind, also after a save in place.
        QCOMPARE(besideProgram, QStringList{"kurz.ini"});
    } else {
        QCOMPARE(besideProgram, QStringList());
        // Outside the program folder the created configuration folder must be 0700 and kurz.ini
        // 0600, since the file holds the password.
        QCOMPARE(modeOf(QFileInfo(path).absolutePath()), 0700);
        QCOMPARE(modeOf(path), 0600);
    }
}

void TestSettingsPlace::failedSaveInPlaceKeepsOldSettings_data() {
    QTest::addColumn<bool>("fileWritable");
    QTest::addColumn<QString>("reason");
    // Each reason is the system's text for the errno, EFBIG from the size limit or EACCES from the
    // read-only file, as the message box is expected to show it.
    QTest::newRow("file too large") << true << QString::fromLocal8Bit(std::strerror(EFBIG));
    QTest::newRow("kurz.ini read-only") << false << QString::fromLocal8Bit(std::strerror(EACCES));
}

void TestSettingsPlace::failedSaveInPlaceKeepsOldSettings() {
    QFETCH(bool, fileWritable);
    QFETCH(QString, reason);
    Place place;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(place.config()));
    kurz::SaveSettings(place.besideProgram(), Old[0], Old[1], Old[2], Old[3]);
    const QByteArray before = bytesOf(place.besideProgram());
    QVERIFY(setMode(place.besideProgram(), fileWritable ? 0600 : 0400));
    // A read-only folder leaves writing kurz.ini in place as the only way to save.
    QVERIFY(setMode(place.program(), 0555));

    WindowFixture f(place.program());
    f.click("btKonfig");
    QCOMPARE(fields(f), Old);
    // A 2000-character user name makes the new content larger than the old file plus 100 bytes, so
    // the limit below stops the write partway through.
    fill(f, {QString(2000, 'u'), "p", "h", "b/"});
    {
        // The limit applies only within this block; it is lifted again before the file is read
        // back and compared.
        const FileSizeLimit limit(before.size() + 100);
        f.click("btsavekonfig");
    }
    QCOMPARE(f.dialogs.texts(),
             QStringList({QStringLiteral("kurz: Datei \"%1\" kann nicht erstellt werden. %2.")
                              .arg(place.besideProgram(), reason)}));
    // After the failure the old bytes must be there unchanged: a partly written file would be a
    // different size.
    QCOMPARE(bytesOf(place.besideProgram()), before);
    QCOMPARE(QDir(place.program()).entryList(QDir::Files | QDir::Hidden), QStringList{"kurz.ini"});
}

void TestSettingsPlace::twoSaversLeaveOneWholeFile_data() {
    QTest::addColumn<bool>("folderWritable");
    QTest::newRow("replaced by renaming") << true;
    QTest::newRow("written in place") << false;
}

void TestSettingsPlace::twoSaversLeaveOneWholeFile() {
    QFETCH(bool, folderWritable);
    Place place;
    const QString path = place.besideProgram();
    kurz::SaveSettings(path, Old[0], Old[1], Old[2], Old[3]);
    // A writable folder lets a save replace the file by renaming; a read-only one forces writing
    // in place (see the row names).
    QVERIFY(setMode(place.program(), folderWritable ? 0755 : 0555));
    // Settings of different lengths, so that a mixture would show.
    const QList<QStringList> sets = {
        {"erster", "p1", "eins.example.de", "https://eins/"},
        {QString(300, 'z'), QString(200, 'q'), "zwei.example.de", "https://zwei.example.de/k/"}};
    constexpr int Saves = 100;
    // Both counters are written by the saver threads while the main thread reads them, hence
    // atomics.
    std::atomic<bool> failed = false;
    std::atomic<int> running = 2;
    // A KurzError from any save is recorded rather than thrown, since an exception escaping a
    // std::thread would call std::terminate.
    auto saver = [&](const QStringList& set) {
        for (int i = 0; i < Saves; ++i) {
            try {
                kurz::SaveSettings(path, set[0], set[1], set[2], set[3]);
            } catch (const kurz::KurzError&) {
                failed = true;
            }
        }
        --running;
    };
    std::thread first(saver, sets[0]);
    std::thread second(saver, sets[1]);
    // With renaming, every read in between sees one whole file as well.
    QStringList mixed;
    // Reads run alongside the saves only when the file is replaced by renaming; written in place,
    // only the final file has to be whole.
    while (folderWritable && running > 0) {
        // Only the first four lines are compared, the four fields that a save writes.
        const QStringList read = kurz::LoadSettings(path).lines().mid(0, 4);
        if (read != Old && read != sets[0] && read != sets[1]) {
            mixed.append(read.join('|'));
        }
    }
    first.join();
    second.join();
    QVERIFY(!failed);
    QCOMPARE(mixed, QStringList());
    const QStringList last = kurz::LoadSettings(path).lines().mid(0, 4);
    QVERIFY2(last == sets[0] || last == sets[1], qPrintable(last.join('|')));
    // Six CRLF line ends in the final file: any mixture of the two saves or a leftover tail would
    // change this count.
    QCOMPARE(bytesOf(path).count("\r\n"), 6);
    QCOMPARE(QDir(place.program()).entryList(QDir::Files | QDir::Hidden), QStringList{"kurz.ini"});
}

// A certificate trusted while the program's folder is read-only goes beside the kurz.ini in the
// configuration folder, and is not asked for again.
void TestSettingsPlace::trustKeptBesideTheSettings() {
    Place place;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(place.config()));
    QVERIFY(setMode(place.program(), 0555));
    kurz::test::PyFtpServer ftp(kurz::test::PyFtpServer::Tls::SelfSigned);
    QVERIFY2(ftp.isRunning(), qPrintable(ftp.errorString()));
    ftp.setFileContent(QStringLiteral("config.php"), "<?php\n?>\n");
    kurz::test::TestWindowOptions options;
    options.programFolder = place.program();
    kurz::test::TestWindow w(options);
    w.click("btKonfig");
    fill(w, {ftp.user(), ftp.password(), QStringLiteral("ftpes://") + ftp.host() + '/',
             QStringLiteral("https://k.example.de/")});
    // Answering yes accepts the self-signed certificate when the check asks about it.
    w.dialogs.questionAnswer = true;

    w.click("btPruefen");
    // The second check must find the trust stored by the first, so only one question is expected
    // in total, with two successful login boxes.
    w.click("btPruefen");

    QCOMPARE(w.dialogs.asked.size(), 1);
    const QStringList boxes = w.dialogs.texts();
    QCOMPARE(boxes.size(), 2);
    for (const QString& box : boxes) {
        QVERIFY2(box.startsWith(QStringLiteral("✓ Anmeldung: ")), qPrintable(box));
    }
    const QString trusted = place.config() + QStringLiteral("/kurz/kurz-known-hosts");
    // The trust file lands in the configuration folder, beside the kurz.ini used there, with mode
    // 0600; the program folder stays empty.
    QCOMPARE(modeOf(trusted), 0600);
    QCOMPARE(QDir(place.program()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// In a read-only program folder kurz.ini is written in place: one others may read is made
// private before the password goes in; into one others may write, the password does not go.
void TestSettingsPlace::passwordSavedInPlaceOnlyPrivately_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("saved");
    QTest::newRow("readable by others") << 0644 << true;
    QTest::newRow("writable by others") << 0666 << false;
}

void TestSettingsPlace::passwordSavedInPlaceOnlyPrivately() {
    QFETCH(int, mode);
    QFETCH(bool, saved);
    Place place;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(place.config()));
    kurz::SaveSettings(place.besideProgram(), Old[0], Old[1], Old[2], Old[3]);
    // The mode of kurz.ini is set before the folder is made read-only, and the bytes are taken
    // afterwards, for comparing later.
    QVERIFY(setMode(place.besideProgram(), mode));
    QVERIFY(setMode(place.program(), 0555));
    const QByteArray before = bytesOf(place.besideProgram());

    WindowFixture f(place.program());
    f.click("btKonfig");
    fill(f, Saved);
    f.click("btsavekonfig");

    if (saved) {
        QCOMPARE(f.dialogs.texts(), QStringList());
        // A file that others could read ends up with mode 0600 and holds the new settings.
        QCOMPARE(modeOf(place.besideProgram()), 0600);
        QCOMPARE(kurz::LoadSettings(place.besideProgram()).lines().mid(0, 4), Saved);
    } else {
        QCOMPARE(f.dialogs.texts(),
                 QStringList({QStringLiteral("kurz: Die Datei „%1“ dürfen auch andere Benutzer "
                                             "ändern. Jemand anderes könnte sie verändert haben; "
                                             "kurz verwendet sie nicht für vertrauenswürdige "
                                             "Server oder Passwörter. Abhilfe: chmod 600 '%1'")
                                  .arg(place.besideProgram())}));
        // A file that others may write is left with the same bytes and the same mode, and the box
        // names the chmod that would help.
        QCOMPARE(bytesOf(place.besideProgram()), before);
        QCOMPARE(modeOf(place.besideProgram()), mode);
    }
    QCOMPARE(QDir(place.program()).entryList(QDir::Files | QDir::Hidden), QStringList{"kurz.ini"});
}

QTEST_MAIN(TestSettingsPlace)
#include "tst_settingsplace.moc"
