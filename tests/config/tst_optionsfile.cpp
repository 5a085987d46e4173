// kurz-options.ini: the switch of the redirect check after an upload, written by hand beside
// kurz.ini; an absent file keeps the defaults, a line the program does not understand is refused
// with the file and the line named.
#include "KurzError.h"
#include "OptionsFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kurz;

class TstOptionsFile : public QObject {
    Q_OBJECT

  private slots:
    void besideKurzIni();
    void absentFileKeepsTheDefaults();
    void read_data();
    void read();
    void refused_data();
    void refused();

  private:
    // Truncates the file so each row reads only its own bytes; qFatal stops the whole test run if
    // the file cannot be opened. The path is returned for loading and for the expected error text.
    QString write(const QByteArray& bytes) {
        const QString path = m_folder.filePath(QStringLiteral("kurz-options.ini"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            qFatal("cannot write %s", qPrintable(path));
        }
        file.write(bytes);
        return path;
    }
    // Lives as long as the test object, so all rows share one folder and one options file.
    QTemporaryDir m_folder;
};

void TstOptionsFile::besideKurzIni() {
    // The options file path is the kurz.ini path with its file name replaced by kurz-options.ini,
    // in the same folder.
    QCOMPARE(OptionsFileBeside(QStringLiteral("/home/anna/.config/kurz/kurz.ini")),
             QStringLiteral("/home/anna/.config/kurz/kurz-options.ini"));
}

void TstOptionsFile::absentFileKeepsTheDefaults() {
    // A missing file is not an error: the defaults come back, with the redirect check on.
    QVERIFY(LoadKurzOptions(m_folder.filePath(QStringLiteral("fehlt.ini"))).checkRedirect);
}

void TstOptionsFile::read_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("checkRedirect");
    // An empty file sets nothing, so the check stays at its default, on.
    QTest::newRow("empty file") << QByteArray() << true;
    QTest::newRow("off") << QByteArray("Weiterleitung prüfen = nein\n") << false;
    QTest::newRow("on") << QByteArray("Weiterleitung prüfen = ja\n") << true;
    // Name and value are matched regardless of case, blanks around "=" are optional, and CR LF and
    // a UTF-8 byte-order mark are accepted.
    QTest::newRow("capitals, no blanks, CR LF, byte-order mark")
        << QByteArray("\xEF\xBB\xBFWEITERLEITUNG PRÜFEN=Nein\r\n") << false;
    QTest::newRow("comments and blank lines")
        << QByteArray("# kurz-options.ini\n\n; Webserver nur im Firmennetz\n"
                      "  Weiterleitung prüfen =  nein  \n")
        << false;
    // A setting given twice takes its later value.
    QTest::newRow("last line wins") << QByteArray("Weiterleitung prüfen = nein\n"
                                                  "Weiterleitung prüfen = ja")
                                    << true;
    // A line starting with "#" is a comment, so the default stays.
    QTest::newRow("commented out") << QByteArray("# Weiterleitung prüfen = nein\n") << true;
}

void TstOptionsFile::read() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, checkRedirect);
    QCOMPARE(LoadKurzOptions(write(bytes)).checkRedirect, checkRedirect);
}

void TstOptionsFile::refused_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("why");
    // Line numbers count comment and blank lines too: here the "# aus" comment makes the bad line
    // number 2, and below a leading blank line does the same.
    QTest::newRow("other value") << QByteArray("# aus\nWeiterleitung prüfen = aus\n")
                                 << "Zeile 2 ungültig: „Weiterleitung prüfen“ kennt nur „ja“ "
                                    "oder „nein“.";
    QTest::newRow("empty value") << QByteArray("Weiterleitung prüfen =\n")
                                 << "Zeile 1 ungültig: „Weiterleitung prüfen“ kennt nur „ja“ "
                                    "oder „nein“.";
    QTest::newRow("misspelt name")
        << QByteArray("Weiterleitung pruefen = nein\n")
        << "Zeile 1 ungültig: Die Einstellung „Weiterleitung pruefen“ gibt es nicht; bekannt ist "
           "nur „Weiterleitung prüfen“.";
    QTest::newRow("no equals sign") << QByteArray("\nWeiterleitung prüfen nein\n")
                                    << "Zeile 2 ungültig: Erwartet wird „Name = Wert“.";
}

void TstOptionsFile::refused() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, why);
    const QString path = write(bytes);
    try {
        LoadKurzOptions(path);
        QFAIL("accepted");
    } catch (const InvalidSettingError& refused) {
        // The full message is "In „path“ ist " followed by the reason, so the file and the line
        // are both named.
        QCOMPARE(refused.message(), QStringLiteral("In „%1“ ist %2").arg(path, why));
    }
}

QTEST_GUILESS_MAIN(TstOptionsFile)
#include "tst_optionsfile.moc"
