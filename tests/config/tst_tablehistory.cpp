// The local history of the link table beside kurz.ini: one folder per web space, the table as
// downloaded before each change with the change, files for the user only, the last 50 versions,
// atomic writes, and whatever else lies in the folder passed over, never fatal.
#include "FileSizeLimit.h"
#include "TableHistory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace kurz;

Q_DECLARE_METATYPE(kurz::TableChangeKind)

namespace {

const QString WebSpace = QStringLiteral("anna@ftp.example.de:21/k/config.php");
const QDateTime Start(QDate(2026, 12, 16), QTime(15, 0), Qt::UTC);

int modeOf(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        return -1;
    }
    return int(info.st_mode & 07777);
}

void writeFile(const QString& path, const QByteArray& bytes, int mode = 0600) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList timesOf(const std::vector<HistoryVersion>& versions) {
    QStringList times;
    for (const HistoryVersion& version : versions) {
        times.append(version.time.toString(Qt::ISODateWithMs));
    }
    return times;
}

} // namespace

class TstTableHistory : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void keepsTheTableAndTheChange_data();
    void keepsTheTableAndTheChange();
    void foundAgainBySameWebSpace();
    void filesForTheUserOnly_data();
    void filesForTheUserOnly();
    void webSpacesApart_data();
    void webSpacesApart();
    void lastFiftyKept();
    void sameMomentTwice();
    void passesOverWhatItDidNotWrite_data();
    void passesOverWhatItDidNotWrite();
    void failedWriteLeavesNothingHalf();
    void refusesFolderItCannotTrust_data();
    void refusesFolderItCannotTrust();
    void versionGoneSince();

  private:
    QString ini() const { return m_dir->filePath(QStringLiteral("kurz.ini")); }
    TableHistory history() const { return TableHistory(ini(), WebSpace); }
    // A version that keep wrote, for copies under other names.
    HistoryVersion keepOne(const QDateTime& time = Start) {
        return history().keep("<?php\r\n", {TableChangeKind::Added, "Ab3", "/a"}, time);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TstTableHistory::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TstTableHistory::keepsTheTableAndTheChange_data() {
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<TableChangeKind>("kind");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("described");

    const QByteArray table = "<?php\r\n$conf['Ab3'] = \"https://example.org/a%20b\";\r\n?>\r\n";
    QTest::newRow("new link") << table << TableChangeKind::Added << "Ab3"
                              << "https://example.org/a%20b"
                              << "Neuer Link Ab3";
    QTest::newRow("target changed, link with umlaut, % and newline-free blanks")
        << table << TableChangeKind::Retargeted << "Ab3"
        << "https://beispiel.de/frühjahr?x=1&y=%0A z"
        << "Ziel von Ab3 geändert";
    QTest::newRow("deleted, code with quote and blank")
        << table << TableChangeKind::Removed << "a' b" << QString() << "a' b gelöscht";
    QTest::newRow("deleted, code with a right-to-left override and an escape")
        << table << TableChangeKind::Removed << QStringLiteral("a\u202Eb\x1B[2J") << QString()
        << "a b [2J gelöscht";
    QTest::newRow("other change") << table << TableChangeKind::Other << QString() << QString()
                                  << "Linktabelle geändert";
    QTest::newRow("empty table") << QByteArray() << TableChangeKind::Added << "x"
                                 << "/x"
                                 << "Neuer Link x";
    QTest::newRow("windows-1252, LF only, a line like the header's end")
        << QByteArray("<?php\n\n$conf['k'] = \"/K\xE4se\";\nkurz-history 1\n\n")
        << TableChangeKind::Removed << "k" << QString() << "k gelöscht";
}

void TstTableHistory::keepsTheTableAndTheChange() {
    QFETCH(QByteArray, table);
    QFETCH(TableChangeKind, kind);
    QFETCH(QString, code);
    QFETCH(QString, link);
    QFETCH(QString, described);

    const QDateTime time = Start.addMSecs(123);
    const HistoryVersion kept = history().keep(table, {kind, code, link}, time);
    const std::vector<HistoryVersion> versions = history().versions();
    QCOMPARE(versions.size(), 1u);
    const HistoryVersion& version = versions.front();
    QCOMPARE(version.path, kept.path);
    QCOMPARE(version.time, time);
    QCOMPARE(version.change.kind, kind);
    QCOMPARE(version.change.code, code);
    QCOMPARE(version.change.link, link);
    QCOMPARE(DescribeChange(version.change), described);
    QCOMPARE(history().tableOf(version), table);
}

// A history is found again by the same web space only, after the program started anew.
void TstTableHistory::foundAgainBySameWebSpace() {
    keepOne();
    QCOMPARE(TableHistory(ini(), WebSpace).versions().size(), 1u);
    QVERIFY(TableHistory(ini(), WebSpace + QStringLiteral("x")).versions().empty());
    QCOMPARE(QFileInfo(history().folder()).absolutePath(),
             QDir(m_dir->path()).filePath(QStringLiteral("kurz-history")));
}

void TstTableHistory::filesForTheUserOnly_data() {
    QTest::addColumn<int>("oldFolderMode"); // -1: no folder yet
    QTest::newRow("new folders") << -1;
    QTest::newRow("kurz-history readable by all") << 0755;
    QTest::newRow("kurz-history writable by all") << 0777;
}

// Versions 0600 in folders 0700, the umask of the process notwithstanding; a folder of the user's
// that others may read or write is narrowed.
void TstTableHistory::filesForTheUserOnly() {
    QFETCH(int, oldFolderMode);
    const QString top = HistoryFolderBeside(ini());
    if (oldFolderMode >= 0) {
        QVERIFY(QDir().mkdir(top));
        QVERIFY(::chmod(QFile::encodeName(top).constData(), mode_t(oldFolderMode)) == 0);
    }
    const mode_t umask = ::umask(0);
    const HistoryVersion version = keepOne();
    ::umask(umask);
    QCOMPARE(modeOf(version.path), 0600);
    QCOMPARE(modeOf(history().folder()), 0700);
    QCOMPARE(modeOf(top), 0700);
}

void TstTableHistory::webSpacesApart_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("only a replaced character apart") << "anna@ftp.example.de:21/k/config.php"
                                                     << "anna@ftp.example.de:21_k/config.php";
    QTest::newRow("other user") << "anna@h:21/config.php"
                                << "bert@h:21/config.php";
    QTest::newRow("same first 48 characters")
        << QString(60, u'a') + QStringLiteral("/1") << QString(60, u'a') + QStringLiteral("/2");
    QTest::newRow("climbing out, hidden") << "../../../etc"
                                          << ".kurz";
    QTest::newRow("slashes and umlauts only") << "///"
                                              << "äöü";
}

// Every web space has a folder of its own, right inside kurz-history, with a name of plain
// characters that does not start with a dot.
void TstTableHistory::webSpacesApart() {
    QFETCH(QString, first);
    QFETCH(QString, second);
    const QString top = HistoryFolderBeside(ini());
    QStringList names;
    for (const QString& webSpace : {first, second}) {
        const TableHistory history(ini(), webSpace);
        history.keep("t", {}, Start);
        const QFileInfo folder(history.folder());
        QCOMPARE(folder.absolutePath(), top);
        QVERIFY(folder.isDir());
        QVERIFY2(!folder.fileName().startsWith(u'.'), qPrintable(folder.fileName()));
        QVERIFY(folder.fileName().size() <= 65);
        for (const QChar c : folder.fileName()) {
            QVERIFY2(c.unicode() < 128 &&
                         (c.isLetterOrNumber() || QStringLiteral(".-_@").contains(c)),
                     qPrintable(folder.fileName()));
        }
        names.append(folder.fileName());
    }
    QVERIFY(names[0] != names[1]);
    QCOMPARE(QDir(top).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 2);
}

// The 51st change removes the oldest version; files kurz did not write are neither counted nor
// removed.
void TstTableHistory::lastFiftyKept() {
    const QString folder = keepOne(Start.addSecs(-1000)).path.section(u'/', 0, -2);
    writeFile(folder + QStringLiteral("/notiz.txt"), "meins");
    writeFile(folder + QStringLiteral("/20000101-000000000-00000000.version"), "kaputt");
    for (int i = 0; i < TableHistory::Limit + 2; ++i) {
        history().keep(QByteArray::number(i), {}, Start.addSecs(i));
    }
    const std::vector<HistoryVersion> versions = history().versions();
    QCOMPARE(versions.size(), std::size_t(TableHistory::Limit));
    QCOMPARE(versions.front().time, Start.addSecs(2));
    QCOMPARE(history().tableOf(versions.front()), QByteArray("2"));
    QCOMPARE(versions.back().time, Start.addSecs(TableHistory::Limit + 1));
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), TableHistory::Limit + 2);
    QCOMPARE(readFile(folder + QStringLiteral("/notiz.txt")), QByteArray("meins"));
}

// Two changes in the same millisecond (two windows) keep two versions.
void TstTableHistory::sameMomentTwice() {
    history().keep("eins", {}, Start);
    history().keep("zwei", {}, Start);
    QStringList tables;
    for (const HistoryVersion& version : history().versions()) {
        tables.append(QString::fromLatin1(history().tableOf(version)));
    }
    tables.sort();
    QCOMPARE(tables, QStringList({"eins", "zwei"}));
}

void TstTableHistory::passesOverWhatItDidNotWrite_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("what");

    const QString name = QStringLiteral("20261216-140000000-0badf00d.version");
    QTest::newRow("empty file") << name << "empty";
    QTest::newRow("other first line") << name << "first line";
    QTest::newRow("header cut off") << name << "cut";
    QTest::newRow("bad time") << name << "time";
    QTest::newRow("unknown change") << name << "change";
    QTest::newRow("kurz's file under another name")
        << QStringLiteral("sicherung.version") << "copy";
    QTest::newRow("temporary file of a save cut short")
        << name + QStringLiteral(".aBc123") << "copy";
    QTest::newRow("writable by others") << name << "mode 0666";
    QTest::newRow("symbolic link to kurz's file") << name << "link";
    QTest::newRow("named pipe") << name << "fifo";
    QTest::newRow("folder") << name << "folder";
    QTest::newRow("owned by another user") << name << "nobody";
}

// Whatever lies in the folder besides kurz's own versions is passed over and left as it is; the
// next change is kept all the same. A named pipe would block a reader for ever.
void TstTableHistory::passesOverWhatItDidNotWrite() {
    QFETCH(QString, name);
    QFETCH(QString, what);

    const HistoryVersion good = keepOne(Start.addSecs(-60));
    const QByteArray bytes = readFile(good.path);
    const QString path = QDir(history().folder()).filePath(name);
    const QString copy = m_dir->filePath(QStringLiteral("kopie"));
    QByteArray broken = bytes;
    if (what == "empty") {
        writeFile(path, QByteArray());
    } else if (what == "first line") {
        writeFile(path, broken.replace("kurz-history 1", "kurz-history 2"));
    } else if (what == "cut") {
        writeFile(path, bytes.left(bytes.indexOf("\ncode ")));
    } else if (what == "time") {
        writeFile(path, broken.replace("time 2026-12-16T", "time 2026-13-16T"));
    } else if (what == "change") {
        writeFile(path, broken.replace("change added", "change renamed"));
    } else if (what == "copy") {
        writeFile(path, bytes);
    } else if (what == "mode 0666") {
        writeFile(path, bytes, 0666);
    } else if (what == "link") {
        writeFile(copy, bytes);
        QVERIFY(QFile::link(copy, path));
    } else if (what == "fifo") {
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    } else if (what == "folder") {
        QVERIFY(QDir().mkdir(path));
    } else if (what == "nobody") {
        if (::geteuid() != 0) {
            QSKIP("changing a file's owner needs root");
        }
        writeFile(path, bytes);
        QVERIFY(::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0);
    }

    QCOMPARE(timesOf(history().versions()), timesOf({good}));
    const HistoryVersion next = keepOne(Start);
    QCOMPARE(timesOf(history().versions()), timesOf({good, next}));
    QVERIFY(QFileInfo::exists(path) || QFileInfo(path).isSymLink());
}

// A version that cannot be written whole (here: the file size limit, as a full disk) is not
// written at all: no piece of it, no temporary file, the older versions as they were.
void TstTableHistory::failedWriteLeavesNothingHalf() {
    const HistoryVersion old = keepOne();
    const QStringList before = QDir(history().folder()).entryList(QDir::Files);
    try {
        const FileSizeLimit limit(4096);
        history().keep(QByteArray(100000, 'x'), {}, Start.addSecs(1));
        QFAIL("kept a version that did not fit");
    } catch (const HistoryError& error) {
        QVERIFY2(error.message().startsWith(
                     QStringLiteral("Der Verlauf der Linktabelle kann nicht gespeichert werden.")),
                 qPrintable(error.message()));
        QVERIFY2(error.message().contains(history().folder()), qPrintable(error.message()));
    }
    QCOMPARE(QDir(history().folder()).entryList(QDir::Files | QDir::Hidden), before);
    QCOMPARE(timesOf(history().versions()), timesOf({old}));
}

void TstTableHistory::refusesFolderItCannotTrust_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("reason");
    QTest::newRow("kurz-history is a file") << "file"
                                            << "ist kein Ordner";
    QTest::newRow("kurz-history is a symbolic link") << "link"
                                                     << "symbolischer Link";
    QTest::newRow("web space folder of another user") << "nobody"
                                                      << "gehört nicht Ihnen";
}

// A folder kurz cannot call its own is not written into: the change stops with the reason.
void TstTableHistory::refusesFolderItCannotTrust() {
    QFETCH(QString, what);
    QFETCH(QString, reason);
    const QString top = HistoryFolderBeside(ini());
    const QString elsewhere = m_dir->filePath(QStringLiteral("anderswo"));
    QVERIFY(QDir().mkdir(elsewhere));
    if (what == "file") {
        writeFile(top, "x");
    } else if (what == "link") {
        QVERIFY(QFile::link(elsewhere, top));
    } else {
        if (::geteuid() != 0) {
            QSKIP("changing a folder's owner needs root");
        }
        QVERIFY(QDir().mkpath(history().folder()));
        QVERIFY(::chown(QFile::encodeName(history().folder()).constData(), 65534, 65534) == 0);
    }
    try {
        keepOne();
        QFAIL("kept a version in a folder it cannot trust");
    } catch (const HistoryError& error) {
        QVERIFY2(error.message().contains(reason), qPrintable(error.message()));
    }
    QVERIFY(QDir(elsewhere).isEmpty());
}

void TstTableHistory::versionGoneSince() {
    const HistoryVersion version = keepOne();
    QVERIFY(QFile::remove(version.path));
    QVERIFY_THROWS_EXCEPTION(HistoryError, history().tableOf(version));
}

QTEST_GUILESS_MAIN(TstTableHistory)
#include "tst_tablehistory.moc"
