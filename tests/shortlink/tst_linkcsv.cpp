// The CSV export of the link table, read back by a real spreadsheet program: LibreOffice Calc
// (headless) opens the file and saves it as flat OpenDocument, whose cells tell whether Calc took
// a field for a formula or a hyperlink. A field that looks like a formula must stay text.
#include "LinkCsv.h"
#include "TableLine.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>
#include <csignal>
#include <unistd.h>

namespace {

// One cell of a sheet as Calc saved it.
struct Cell {
    QString text; // the shown text, paragraphs joined by LF
    bool formula = false;
    bool hyperlink = false;
};

// The text of one <text:p>, with its spaces, tabs and line breaks; the reader stands on it.
QString paragraphText(QXmlStreamReader& xml, bool& hyperlink) {
    QString text;
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            if (xml.name() == u"a") {
                hyperlink = true;
            } else if (xml.name() == u"s") {
                const QStringView count = xml.attributes().value(QStringLiteral("text:c"));
                text += QString(count.isEmpty() ? 1 : count.toInt(), QLatin1Char(' '));
            } else if (xml.name() == u"tab") {
                text += QLatin1Char('\t');
            } else if (xml.name() == u"line-break") {
                text += QLatin1Char('\n');
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
            text += xml.text();
            break;
        default:
            break;
        }
    }
    return text;
}

// One <table:table-cell>; the reader stands on it.
Cell readCell(QXmlStreamReader& xml) {
    Cell cell;
    cell.formula = xml.attributes().hasAttribute(QStringLiteral("table:formula"));
    while (!xml.atEnd() &&
           !(xml.readNext() == QXmlStreamReader::EndElement && xml.name() == u"table-cell")) {
        if (xml.isStartElement() && xml.name() == u"p") {
            if (!cell.text.isEmpty()) {
                cell.text += QLatin1Char('\n');
            }
            cell.text += paragraphText(xml, cell.hyperlink);
        } else if (xml.isStartElement() && xml.name() == u"a") {
            cell.hyperlink = true;
        }
    }
    return cell;
}

// The rows of the first sheet of a flat OpenDocument spreadsheet (.fods).
QList<QList<Cell>> readSheet(const QByteArray& fods) {
    QList<QList<Cell>> rows;
    QXmlStreamReader xml(fods);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == u"table") {
            break;
        }
        if (!xml.isStartElement()) {
            continue;
        }
        if (xml.name() == u"table-row") {
            rows.append(QList<Cell>());
        } else if (xml.name() == u"table-cell" && !rows.isEmpty()) {
            // Equal neighbours are saved once, with a count.
            const QStringView repeated =
                xml.attributes().value(QStringLiteral("table:number-columns-repeated"));
            const int count = std::min(repeated.isEmpty() ? 1 : repeated.toInt(), 16);
            const Cell cell = readCell(xml);
            for (int i = 0; i < count; ++i) {
                rows.last().append(cell);
            }
        }
    }
    return rows;
}

// What Calc makes of the CSV bytes: the cells as it saved them, or an empty list after a failure
// (described in error).
QList<QList<Cell>> openInCalc(const QByteArray& csv, char separator, QString& error) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    if (program.isEmpty()) {
        error = QStringLiteral("libreoffice not found (scripts/deps.sh installs it)");
        return {};
    }
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("links.csv")));
    if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size()) {
        error = QStringLiteral("cannot write the CSV file");
        return {};
    }
    file.close();
    QProcess calc;
    // A profile and home of its own, so that no setting of the machine's user takes part.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), folder.path());
    calc.setProcessEnvironment(environment);
    calc.setWorkingDirectory(folder.path());
    calc.setProcessChannelMode(QProcess::MergedChannels);
    // A process group of its own: libreoffice starts soffice.bin below it, and a run past the
    // limit ends with all of them.
    calc.setChildProcessModifier([] { ::setsid(); });
    // The separator, double quote, UTF-8 (76), from line 1, as a user opening the file would
    // choose.
    const QString profile =
        QUrl::fromLocalFile(folder.filePath(QStringLiteral("profile"))).toString();
    calc.start(program, {QStringLiteral("-env:UserInstallation=") + profile,
                         QStringLiteral("--headless"), QStringLiteral("--norestore"),
                         QStringLiteral("--infilter=CSV:%1,34,76,1").arg(int(separator)),
                         QStringLiteral("--convert-to"), QStringLiteral("fods"),
                         QStringLiteral("--outdir"), folder.path(), file.fileName()});
    if (!calc.waitForFinished(120000)) {
        ::kill(-static_cast<pid_t>(calc.processId()), SIGKILL);
        calc.waitForFinished();
        error = QStringLiteral("libreoffice did not finish within 2 minutes");
        return {};
    }
    QFile sheet(folder.filePath(QStringLiteral("links.fods")));
    if (calc.exitCode() != 0 || !sheet.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("libreoffice exit %1: %2")
                    .arg(calc.exitCode())
                    .arg(QString::fromLocal8Bit(calc.readAll()));
        return {};
    }
    return readSheet(sheet.readAll());
}

const QString Base = QStringLiteral("https://k.example.de/");

} // namespace

class TestLinkCsv : public QObject {
    Q_OBJECT

  private slots:
    void formulaFieldsAreNeutralised_data();
    void formulaFieldsAreNeutralised();
    void spreadsheetFormHasMarkAndSemicolons();
    void calcShowsEveryFieldAsText_data();
    void calcShowsEveryFieldAsText();
};

void TestLinkCsv::formulaFieldsAreNeutralised_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("field");
    QTest::newRow("equals") << "=1+2" << QByteArray("'=1+2");
    QTest::newRow("plus") << "+1+2" << QByteArray("'+1+2");
    QTest::newRow("minus") << "-1+2" << QByteArray("'-1+2");
    QTest::newRow("at") << "@SUM(1+2)" << QByteArray("'@SUM(1+2)");
    QTest::newRow("tab") << "\t=1+2" << QByteArray("'\t=1+2");
    QTest::newRow("carriage return") << "\r=1+2" << QByteArray("\"'\r=1+2\"");
    QTest::newRow("formula with comma and quotes")
        << "=HYPERLINK(\"https://evil.example/\",\"x\")"
        << QByteArray("\"'=HYPERLINK(\"\"https://evil.example/\"\",\"\"x\"\")\"");
    QTest::newRow("minus inside") << "https://a.de/a-b" << QByteArray("https://a.de/a-b");
    QTest::newRow("apostrophe first") << "'x" << QByteArray("'x");
}

// Code and link, each as the field of its column; the short link begins with the base address.
void TestLinkCsv::formulaFieldsAreNeutralised() {
    QFETCH(QString, text);
    QFETCH(QByteArray, field);
    const std::vector<kurz::TableEntryLine> entries = {{text, text}};
    QCOMPARE(kurz::LinksCsv(entries, QStringLiteral("https://k.de/")),
             QByteArray("Code,Link,Kurzlink\r\n") + field + ',' + field + ',' +
                 kurz::CsvField(QStringLiteral("https://k.de/") + text, QLatin1Char(',')).toUtf8() +
                 "\r\n");
    QCOMPARE(kurz::CsvField(text, QLatin1Char(';')).toUtf8(), field);
}

// The form for spreadsheet programs: byte-order mark, ';' between fields, each field through
// CsvField with ';' (a ',' needs no quotes there, a ';' does), CR LF after every line.
void TestLinkCsv::spreadsheetFormHasMarkAndSemicolons() {
    const std::vector<kurz::TableEntryLine> entries = {
        {QStringLiteral("2155K"), QStringLiteral("https://v.de/Frühjahr,Herbst")},
        {QStringLiteral("hand"), QStringLiteral("=1;2")},
    };
    QCOMPARE(kurz::SpreadsheetLinksCsv(entries, QStringLiteral("https://k.de/?")),
             QStringLiteral("\uFEFFCode;Link;Kurzlink\r\n"
                            "2155K;https://v.de/Frühjahr,Herbst;https://k.de/?2155K\r\n"
                            "hand;\"'=1;2\";https://k.de/?hand\r\n")
                 .toUtf8());
}

void TestLinkCsv::calcShowsEveryFieldAsText_data() {
    QTest::addColumn<bool>("forSpreadsheet");
    QTest::newRow("RFC 4180") << false;
    QTest::newRow("for spreadsheet programs") << true;
}

// Every field a table could hold that a spreadsheet takes for a formula, a number or a link,
// as code, as link and at the start of the base address: Calc shows each as the text it is.
void TestLinkCsv::calcShowsEveryFieldAsText() {
    QFETCH(bool, forSpreadsheet);
    const QStringList hostile = {
        QStringLiteral("=1+2"),
        QStringLiteral("=HYPERLINK(\"https://evil.example/\";A1)"),
        QStringLiteral("=HYPERLINK(\"https://evil.example/\",\"x\")"),
        QStringLiteral("+1+2"),
        QStringLiteral("-1+2"),
        QStringLiteral("-5"),
        QStringLiteral("@SUM(1;2)"),
        QStringLiteral("\t=1+2"),
        QStringLiteral("\r=1+2"),
        QStringLiteral(" =1+2"),
        QStringLiteral("\u00a0=1+2"),
        QStringLiteral("\uff1d1+2"),
        QStringLiteral("'=1+2"),
        QStringLiteral("https://a.de/x,y"),
        QStringLiteral("https://a.de/x;y"),
        QStringLiteral("https://a.de/ä?a=1&b=\"2\""),
    };
    std::vector<kurz::TableEntryLine> entries;
    for (const QString& text : hostile) {
        entries.push_back({text, text});
    }
    const QString base = QStringLiteral("=HYPERLINK(\"https://evil.example/\";\"k\")&");
    QString error;
    const QList<QList<Cell>> rows =
        forSpreadsheet ? openInCalc(kurz::SpreadsheetLinksCsv(entries, base), ';', error)
                       : openInCalc(kurz::LinksCsv(entries, base), ',', error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(rows.size(), hostile.size() + 1);
    for (qsizetype row = 0; row < rows.size(); ++row) {
        const QStringList expected =
            row == 0 ? QStringList({"Code", "Link", "Kurzlink"})
                     : QStringList({hostile[row - 1], hostile[row - 1], base + hostile[row - 1]});
        QVERIFY2(rows[row].size() >= expected.size(), qPrintable(QString::number(row)));
        for (qsizetype column = 0; column < expected.size(); ++column) {
            const Cell& cell = rows[row][column];
            QString want = expected[column];
            want.replace(QLatin1Char('\r'), QLatin1Char('\n'));
            // The neutralising apostrophe may show or not; everything after it must be the text.
            QString shown = cell.text;
            if (shown.startsWith(QLatin1Char('\'')) && shown.sliced(1) == want) {
                shown.remove(0, 1);
            }
            const QByteArray where = QStringLiteral("row %1, column %2: %3")
                                         .arg(row)
                                         .arg(column)
                                         .arg(cell.text)
                                         .toUtf8();
            QVERIFY2(!cell.formula, where.constData());
            QVERIFY2(!cell.hyperlink, where.constData());
            QCOMPARE(shown, want);
        }
    }
}

QTEST_GUILESS_MAIN(TestLinkCsv)
#include "tst_linkcsv.moc"
