#include "KurzError.h"
#include "Scrambler.h"
#include "SettingsFile.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace kurz;

namespace {

const QByteArray Bom("\xEF\xBB\xBF");
const QString Warning = QStringLiteral("Diese Datei auf keinen Fall manuell bearbeiten!");

QByteArray readBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QByteArray("(unreadable)");
    }
    return file.readAll();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The file's lines as written: after the mark, every line ended by CR LF, no other break.
QStringList rawLines(const QString& path) {
    const QByteArray bytes = readBytes(path);
    if (!bytes.startsWith(Bom) || !bytes.endsWith("\r\n")) {
        return {QStringLiteral("(no mark or no final CR LF)")};
    }
    const QString text = QString::fromUtf8(bytes.mid(Bom.size()).chopped(2));
    QStringList lines = text.split(QStringLiteral("\r\n"));
    for (const QString& line : lines) {
        if (line.contains(QLatin1Char('\r')) || line.contains(QLatin1Char('\n'))) {
            return {QStringLiteral("(lone line break)")};
        }
    }
    return lines;
}

QString settingsText(const QStringList& settings) {
    return settings.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

bool isNoise(const QString& text) {
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 32 && c.unicode() <= 254; });
}

void save(const QString& path, const QStringList& s) {
    SaveSettings(path, s.at(0), s.at(1), s.at(2), s.at(3));
}

QStringList firstFour(const TextLineList& list) {
    return list.lines().mid(0, 4);
}

mode_t fileMode(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return 0;
    }
    return info.st_mode & 07777;
}

// A random setting of printable ASCII and Latin-1 160..255, umlauts and ß made frequent.
QString randomSetting(QRandomGenerator& random) {
    static const QString german = QStringLiteral("äöüÄÖÜß");
    QString text;
    const int length = random.bounded(0, 41);
    for (int i = 0; i < length; ++i) {
        const int pick = random.bounded(0, 10);
        if (pick < 2) {
            text.append(german.at(random.bounded(0, int(german.size()))));
        } else if (pick < 4) {
            text.append(QChar(random.bounded(160, 256)));
        } else {
            text.append(QChar(random.bounded(32, 127)));
        }
    }
    return text;
}

} // namespace

class TstSettingsFile : public QObject {
    Q_OBJECT

  private slots:
    void init();

    void layout_data();
    void layout();
    void emptyAndZeroByteFilesGiveNoLines_data();
    void emptyAndZeroByteFilesGiveNoLines();
    void emptyFileIsTheMarkAlone();
    void sameSettingsTwiceGetDifferentNoise();
    void readsBackAfterOutsideChanges_data();
    void readsBackAfterOutsideChanges();
    void refusedSettings_data();
    void refusedSettings();
    void refusedPasswordIsNeverShown_data();
    void refusedPasswordIsNeverShown();
    void credentialsInBaseAddress_data();
    void credentialsInBaseAddress();
    void baseAddressEnd_data();
    void baseAddressEnd();
    void keyThatMakesALineBreakIsRefused();
    void onlyTheOwnerMayReadAndWrite_data();
    void onlyTheOwnerMayReadAndWrite();
    void passwordOnlyIntoAPrivateFile_data();
    void passwordOnlyIntoAPrivateFile();
    void openError();
    void decodingError_data();
    void decodingError();
    void createError_data();
    void createError();
    void randomSettingsReadBack();

  private:
    QString m_path;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TstSettingsFile::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_path = m_dir->filePath(QStringLiteral("kurz.ini"));
}

void TstSettingsFile::layout_data() {
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QList<int>>("lengths");

    QTest::newRow("e = 8, four empty settings")
        << QStringList{"", "", "", ""} << QList<int>{10, 10, 20, 10};
    QTest::newRow("e = 9") << QStringList{"a", "", "", ""} << QList<int>{11, 11, 22, 12};
    QTest::newRow("e = 10") << QStringList{"", "ß", "", "x"} << QList<int>{12, 12, 24, 14};
    QTest::newRow("e = 11") << QStringList{"", "", "ftp", ""} << QList<int>{13, 14, 28, 14};
    QTest::newRow("e = 40") << QStringList{"ich", "Grüße123", "ftp.k.de", "https://k.de/"}
                            << QList<int>{50, 50, 100, 50};
}

void TstSettingsFile::layout() {
    QFETCH(QStringList, settings);
    QFETCH(QList<int>, lengths);
    save(m_path, settings);

    const QStringList lines = rawLines(m_path);
    QCOMPARE(lines.size(), 6);
    QList<int> actual;
    for (int i = 0; i < 4; ++i) {
        actual.append(int(lines.at(i).size()));
    }
    QCOMPARE(actual, lengths);
    QCOMPARE(lines.at(4), QStringLiteral(" "));
    QCOMPARE(lines.at(5), Warning);

    const QString scrambled = VigenereEncrypt(settingsText(settings), ConfigKey);
    QVERIFY(lines.at(0).startsWith(scrambled));
    QVERIFY(isNoise(lines.at(0).mid(scrambled.size())));
    QVERIFY(isNoise(lines.at(1) + lines.at(2) + lines.at(3)));
    const qsizetype t = lines.at(1).size();
    QCOMPARE(lines.at(3).left(t), lines.at(2).right(t));

    const TextLineList loaded = LoadSettings(m_path);
    QCOMPARE(firstFour(loaded), settings);
}

void TstSettingsFile::emptyAndZeroByteFilesGiveNoLines_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty file") << Bom;
    QTest::newRow("zero bytes") << QByteArray();
}

void TstSettingsFile::emptyAndZeroByteFilesGiveNoLines() {
    QFETCH(QByteArray, bytes);
    writeBytes(m_path, bytes);
    QCOMPARE(LoadSettings(m_path).count(), 0);
}

void TstSettingsFile::emptyFileIsTheMarkAlone() {
    save(m_path, {"login", "secret", "host", "base"});
    SaveEmptySettings(m_path);
    QCOMPARE(readBytes(m_path), Bom);
    QCOMPARE(LoadSettings(m_path).count(), 0);
}

void TstSettingsFile::sameSettingsTwiceGetDifferentNoise() {
    const QStringList settings{"benutzer", "geheim", "ftp.example.org", "https://k.de/"};
    save(m_path, settings);
    const QStringList first = rawLines(m_path);
    save(m_path, settings);
    const QStringList second = rawLines(m_path);

    const qsizetype e = settingsText(settings).size();
    QCOMPARE(first.size(), 6);
    QCOMPARE(second.size(), 6);
    QCOMPARE(first.at(0).left(e), second.at(0).left(e));
    QVERIFY(first.at(0).mid(e) != second.at(0).mid(e));
    QVERIFY(first.mid(1, 3) != second.mid(1, 3));
}

void TstSettingsFile::readsBackAfterOutsideChanges_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("settings");

    const QStringList plain{"benutzer", "pa ss\tw!rd", "ftp.example.org", "https://k.de/"};
    const QStringList latin1{"Jürgen Groß", QStringLiteral("ÄÖÜäöüß ÿ\u00A0§\u007F\v\f"),
                             "ftp.müller.de", "https://müller.de/k/"};
    for (const QString change : {"none", "no mark", "LF", "CR", "no mark, LF"}) {
        QTest::newRow(qPrintable(change + QStringLiteral(", ASCII"))) << change << plain;
        QTest::newRow(qPrintable(change + QStringLiteral(", Latin-1"))) << change << latin1;
    }
}

void TstSettingsFile::readsBackAfterOutsideChanges() {
    QFETCH(QString, change);
    QFETCH(QStringList, settings);
    save(m_path, settings);

    QByteArray bytes = readBytes(m_path);
    if (change.contains(QStringLiteral("no mark"))) {
        QVERIFY(bytes.startsWith(Bom));
        bytes.remove(0, Bom.size());
    }
    if (change.endsWith(QStringLiteral("LF"))) {
        bytes.replace("\r\n", "\n");
    } else if (change == QStringLiteral("CR")) {
        bytes.replace("\r\n", "\r");
    }
    writeBytes(m_path, bytes);

    QCOMPARE(firstFour(LoadSettings(m_path)), settings);
}

void TstSettingsFile::refusedSettings_data() {
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QString>("message");

    const auto msg = [](const char* name, const QString& character) {
        return QStringLiteral("Die Einstellung „%1“ darf das Zeichen %2 nicht enthalten.")
            .arg(QString::fromUtf8(name), character);
    };
    QTest::newRow("LF in login") << QStringList{"a\nb", "", "", ""}
                                 << msg("Login-Name", "Zeilenumbruch (U+000A)");
    QTest::newRow("CR in host") << QStringList{"", "", "ftp\r", ""}
                                << msg("Host", "Zeilenumbruch (U+000D)");
    QTest::newRow("euro in base address")
        << QStringList{"", "", "", "https://€.de/"} << msg("Basisadresse", "„€“");
    QTest::newRow("U+0100 in login") << QStringList{"Ā", "", "", ""} << msg("Login-Name", "„Ā“");
    QTest::newRow("emoji in host") << QStringList{"", "", QStringLiteral("x\U0001F600"), ""}
                                   << msg("Host", QStringLiteral("„\U0001F600“"));
    QTest::newRow("NEL in base address") << QStringList{"", "", "", QStringLiteral("a\u0085")}
                                         << msg("Basisadresse", "Steuerzeichen U+0085");
    QTest::newRow("lowest C1 code") << QStringList{QStringLiteral("\u0080"), "", "", ""}
                                    << msg("Login-Name", "Steuerzeichen U+0080");
    QTest::newRow("highest C1 code") << QStringList{QStringLiteral("\u009F"), "", "", ""}
                                     << msg("Login-Name", "Steuerzeichen U+009F");
    QTest::newRow("code 8 in host")
        << QStringList{"", "", QStringLiteral("\b"), ""} << msg("Host", "Steuerzeichen U+0008");
    QTest::newRow("code 0 in login")
        << QStringList{QString(QChar(0)), "", "", ""} << msg("Login-Name", "Steuerzeichen U+0000");
    QTest::newRow("space beyond Latin-1")
        << QStringList{"", "", "", QStringLiteral("\u2003")} << msg("Basisadresse", "U+2003");
    QTest::newRow("first refused setting is named")
        << QStringList{"", "", "a\nb", "€"} << msg("Host", "Zeilenumbruch (U+000A)");
}

// A refused save writes nothing: no new file, and an existing one keeps its bytes.
void TstSettingsFile::refusedSettings() {
    QFETCH(QStringList, settings);
    QFETCH(QString, message);

    try {
        save(m_path, settings);
        QFAIL("settings accepted");
    } catch (const InvalidSettingError& error) {
        QCOMPARE(error.message(), message);
    }
    QVERIFY(!QFile::exists(m_path));

    save(m_path, {"alt", "alt", "alt", "alt"});
    const QByteArray before = readBytes(m_path);
    QVERIFY_THROWS_EXCEPTION(InvalidSettingError, save(m_path, settings));
    QCOMPARE(readBytes(m_path), before);
}

void TstSettingsFile::refusedPasswordIsNeverShown_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("refused");
    QTest::addColumn<QString>("message");

    const QString lead = QStringLiteral("Die Einstellung „Login Passwort“ ");
    QTest::newRow("euro") << QStringLiteral("geh€im") << QStringLiteral("€")
                          << lead + "enthält ein Zeichen, das in kurz.ini nicht gespeichert "
                                    "werden kann. Erlaubt sind nur Zeichen des Zeichensatzes "
                                    "Latin-1 (bis U+00FF).";
    QTest::newRow("emoji") << QStringLiteral("pw\U0001F511") << QStringLiteral("\U0001F511")
                           << lead + "enthält ein Zeichen, das in kurz.ini nicht gespeichert "
                                     "werden kann. Erlaubt sind nur Zeichen des Zeichensatzes "
                                     "Latin-1 (bis U+00FF).";
    QTest::newRow("line break") << QStringLiteral("geheim\n") << QStringLiteral("\n")
                                << lead + "darf keinen Zeilenumbruch enthalten.";
    QTest::newRow("C1 control") << QStringLiteral("geh\u0085eim") << QStringLiteral("\u0085")
                                << lead + "darf keine Steuerzeichen enthalten.";
    QTest::newRow("code 1") << QStringLiteral("geh\u0001eim") << QStringLiteral("\u0001")
                            << lead + "darf keine Steuerzeichen enthalten.";
}

void TstSettingsFile::refusedPasswordIsNeverShown() {
    QFETCH(QString, password);
    QFETCH(QString, refused);
    QFETCH(QString, message);

    try {
        SaveSettings(m_path, "benutzer", password, "host", "base");
        QFAIL("password accepted");
    } catch (const InvalidSettingError& error) {
        QCOMPARE(error.message(), message);
        QVERIFY(!error.message().contains(refused));
        QVERIFY(!error.message().contains(QStringLiteral("geh")));
    }
    QVERIFY(!QFile::exists(m_path));
}

void TstSettingsFile::credentialsInBaseAddress_data() {
    QTest::addColumn<QString>("baseAddress");
    QTest::addColumn<bool>("refused");
    QTest::newRow("name and password")
        << QStringLiteral("https://name:geheim@k.example.de/") << true;
    QTest::newRow("name only") << QStringLiteral("http://name@k.example.de/k/") << true;
    QTest::newRow("password only") << QStringLiteral("https://:geheim@k.example.de/") << true;
    QTest::newRow("empty user part") << QStringLiteral("https://@k.example.de/") << true;
    QTest::newRow("capitals and port")
        << QStringLiteral("HTTPS://Name:geheim@k.example.de:8443/k/") << true;
    QTest::newRow("without scheme") << QStringLiteral("name:geheim@k.example.de/k/") << true;
    QTest::newRow("scheme-relative") << QStringLiteral("//name:geheim@k.example.de/") << true;
    QTest::newRow("at sign behind a backslash")
        << QStringLiteral("https://k.example.de\\@geheim.example/") << true;
    QTest::newRow("encoded user part")
        << QStringLiteral("https://na%40me:geheim@k.example.de/") << true;
    QTest::newRow("plain") << QStringLiteral("https://k.example.de/") << false;
    QTest::newRow("folder") << QStringLiteral("https://k.example.de/k/") << false;
    QTest::newRow("at sign in the path") << QStringLiteral("https://k.example.de/@k/") << false;
    QTest::newRow("at sign in the query")
        << QStringLiteral("https://k.example.de/?a=@b&c=") << false;
    QTest::newRow("at sign after a hash") << QStringLiteral("https://k.example.de/#@") << false;
    QTest::newRow("empty") << QStringLiteral("") << false;
}

// A user name or password in the base address would go into every short link, and "Prüfen"
// would send it to the web server; the message names the fault but shows no part of it.
void TstSettingsFile::credentialsInBaseAddress() {
    QFETCH(QString, baseAddress);
    QFETCH(bool, refused);
    const QStringList settings = {"benutzer", "pw", "ftp.example.de", baseAddress};
    if (!refused) {
        CheckSettings(settings[0], settings[1], settings[2], settings[3]);
        save(m_path, settings);
        QCOMPARE(firstFour(LoadSettings(m_path)), settings);
        return;
    }
    try {
        CheckSettings(settings[0], settings[1], settings[2], settings[3]);
        QFAIL("base address accepted");
    } catch (const InvalidSettingError& error) {
        QCOMPARE(error.message(),
                 QStringLiteral("Die Basisadresse darf keinen Benutzernamen und kein Passwort "
                                "enthalten (nichts mit „@“ vor dem ersten „/“ hinter "
                                "„https://“): sie stünde sonst in jedem Kurzlink. Bitte nur die "
                                "Adresse angeben, etwa „https://example.com/k/“."));
        QVERIFY(!error.message().contains(QStringLiteral("geheim")));
    }
}

// A key character below 'n' lets an accepted setting character scramble to a line break; the
// save refuses rather than write a file that cannot read back.
void TstSettingsFile::baseAddressEnd_data() {
    QTest::addColumn<QString>("baseAddress");
    QTest::addColumn<QStringList>("named"); // parts of the warning; empty: no warning
    QTest::newRow("folder") << "https://example.de/k/" << QStringList();
    QTest::newRow("query") << "https://example.de/index.php?" << QStringList();
    QTest::newRow("parameter") << "https://example.de/index.php?c=" << QStringList();
    QTest::newRow("fragment") << "https://example.de/#" << QStringList();
    QTest::newRow("empty") << "" << QStringList();
    QTest::newRow("slash missing")
        << "https://example.de/k"
        << QStringList{"„https://example.de/k“ endet nicht auf", "„https://example.de/kk2oL9x“",
                       "fehlt nur der „/“"};
    QTest::newRow("host only") << "https://example.de" << QStringList{"„https://example.dek2oL9x“"};
    QTest::newRow("blank at the end")
        << "https://example.de/k/ "
        << QStringList{"endet mit einem Leerzeichen", "„https://example.de/k/ k2oL9x“"};
}

// The code is appended to the base address as it stands: only an address ending in '/', '?',
// '=' or '#' gives working short links; the warning shows the broken link it would give.
void TstSettingsFile::baseAddressEnd() {
    QFETCH(QString, baseAddress);
    QFETCH(QStringList, named);
    const std::optional<QString> warning = kurz::BaseAddressEndWarning(baseAddress);
    QCOMPARE(warning.has_value(), !named.isEmpty());
    for (const QString& part : named) {
        QVERIFY2(warning->contains(part), qPrintable(*warning));
    }
}

void TstSettingsFile::keyThatMakesALineBreakIsRefused() {
    const QString key = QStringLiteral("A");
    QCOMPARE(VigenereEncrypt(QStringLiteral("É"), key), QStringLiteral("\n"));

    QVERIFY_THROWS_EXCEPTION(InvalidSettingError,
                             detail::SaveSettingsWithKey(m_path, "É", "", "", "", key));
    QVERIFY(!QFile::exists(m_path));

    detail::SaveSettingsWithKey(m_path, "E", "", "", "", key);
    QCOMPARE(rawLines(m_path).size(), 6);
}

void TstSettingsFile::onlyTheOwnerMayReadAndWrite_data() {
    QTest::addColumn<bool>("empty");
    QTest::addColumn<bool>("existing");
    QTest::newRow("settings, new file") << false << false;
    QTest::newRow("settings over a readable file") << false << true;
    QTest::newRow("empty, new file") << true << false;
    QTest::newRow("empty over a readable file") << true << true;
}

void TstSettingsFile::onlyTheOwnerMayReadAndWrite() {
    QFETCH(bool, empty);
    QFETCH(bool, existing);
    if (existing) {
        writeBytes(m_path, Bom);
        QVERIFY(::chmod(QFile::encodeName(m_path).constData(), 0644) == 0);
    }
    if (empty) {
        SaveEmptySettings(m_path);
    } else {
        save(m_path, {"benutzer", "geheim", "host", "base"});
    }
    QCOMPARE(fileMode(m_path), mode_t(0600));
}

// The scrambled password never goes into a kurz.ini that others own or may write, nor through
// a symbolic link: the message names the file and the fix, the file stays as it was. Without a
// password (it is in the keyring) such a file is replaced by a private one as before.
void TstSettingsFile::passwordOnlyIntoAPrivateFile_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("fix"); // empty: saved
    QTest::newRow("other owner") << "other owner"
                                 << "geheim"
                                 << "Abhilfe: sudo chown root '%1'";
    QTest::newRow("0666") << "0666"
                          << "geheim"
                          << "Abhilfe: chmod 600 '%1'";
    QTest::newRow("0660") << "0660"
                          << "geheim"
                          << "Abhilfe: chmod 600 '%1'";
    QTest::newRow("symlink") << "symlink"
                             << "geheim"
                             << "Abhilfe: den Link durch eine Kopie seines Ziels ersetzen: cp "
                                "--remove-destination \"$(readlink -f '%1')\" '%1'";
    QTest::newRow("0666, no password") << "0666"
                                       << ""
                                       << "";
    QTest::newRow("other owner, no password") << "other owner"
                                              << ""
                                              << "";
}

void TstSettingsFile::passwordOnlyIntoAPrivateFile() {
    QFETCH(QString, form);
    QFETCH(QString, password);
    QFETCH(QString, fix);
    save(m_path, {"alt", "alt", "alt", "alt"});
    const QByteArray name = QFile::encodeName(m_path);
    if (form == QLatin1String("other owner")) {
        if (::geteuid() != 0) {
            QSKIP("files of another owner need root to make");
        }
        QVERIFY(::chown(name.constData(), 65534, 65534) == 0);
    } else if (form == QLatin1String("symlink")) {
        QVERIFY(QFile::rename(m_path, m_path + ".target"));
        QVERIFY(QFile::link(m_path + ".target", m_path));
    } else {
        QVERIFY(::chmod(name.constData(), form == QLatin1String("0666") ? 0666 : 0660) == 0);
    }
    const QByteArray before = readBytes(m_path);
    try {
        save(m_path, {"benutzer", password, "host", "base"});
        QVERIFY2(fix.isEmpty(), "saved");
        QCOMPARE(fileMode(m_path), mode_t(0600));
        QCOMPARE(firstFour(LoadSettings(m_path)),
                 QStringList({"benutzer", password, "host", "base"}));
    } catch (const UnsafeFileError& refused) {
        QVERIFY2(!fix.isEmpty(), qPrintable(refused.message()));
        QVERIFY2(refused.message().startsWith(QStringLiteral("Die Datei „%1“ ").arg(m_path)),
                 qPrintable(refused.message()));
        QVERIFY2(refused.message().endsWith(fix.arg(m_path)), qPrintable(refused.message()));
        QVERIFY(!refused.message().contains(password));
        QCOMPARE(readBytes(m_path), before);
        QCOMPARE(QFileInfo(m_path).isSymLink(), form == QLatin1String("symlink"));
    }
}

void TstSettingsFile::openError() {
    try {
        LoadSettings(m_path);
        QFAIL("missing file loaded");
    } catch (const OpenError& error) {
        const QString start = QStringLiteral("Datei %1 kann nicht geöffnet werden.").arg(m_path);
        QVERIFY2(error.message().startsWith(start), qPrintable(error.message()));
    }
}

void TstSettingsFile::decodingError_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("after the mark") << Bom + QByteArray("ab\xC3\x28\r\n");
    QTest::newRow("without mark") << QByteArray("abc\xFF\r\n");
    QTest::newRow("saved again in a single-byte code page") << QByteArray("\xE4\xF6\xFC\r\n");
}

void TstSettingsFile::decodingError() {
    QFETCH(QByteArray, bytes);
    writeBytes(m_path, bytes);
    try {
        LoadSettings(m_path);
        QFAIL("invalid UTF-8 loaded");
    } catch (const DecodingError& error) {
        QCOMPARE(
            error.message(),
            QStringLiteral(
                "Keine Zuordnung für Unicode-Zeichen in der Multibyte-Zielcodeseite vorhanden"));
    }
}

void TstSettingsFile::createError_data() {
    QTest::addColumn<bool>("empty");
    QTest::newRow("SaveSettings") << false;
    QTest::newRow("SaveEmptySettings") << true;
}

void TstSettingsFile::createError() {
    QFETCH(bool, empty);
    const QString path = m_dir->filePath(QStringLiteral("fehlt/kurz.ini"));
    try {
        if (empty) {
            SaveEmptySettings(path);
        } else {
            SaveSettings(path, "benutzer", "geheim", "host", "base");
        }
        QFAIL("file in a missing folder created");
    } catch (const CreateError& error) {
        const QString start = QStringLiteral("Datei \"%1\" kann nicht erstellt werden.").arg(path);
        QVERIFY2(error.message().startsWith(start), qPrintable(error.message()));
        QVERIFY(!error.message().contains(QStringLiteral("geheim")));
    }
}

// Any settings of printable ASCII and Latin-1 160..255 come back exactly, in a six-line file.
void TstSettingsFile::randomSettingsReadBack() {
    QRandomGenerator random(20240917);
    for (int round = 0; round < 2000; ++round) {
        QStringList settings;
        for (int i = 0; i < 4; ++i) {
            settings.append(randomSetting(random));
        }
        save(m_path, settings);
        QCOMPARE(rawLines(m_path).size(), 6);
        QCOMPARE(firstFour(LoadSettings(m_path)), settings);
    }
}

QTEST_GUILESS_MAIN(TstSettingsFile)
#include "tst_settingsfile.moc"
