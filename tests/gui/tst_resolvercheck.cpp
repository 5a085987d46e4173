// The question to the resolver after "Hochladen" and after a change from the link list, against
// pyftpdlib whose web space PHP's built-in web server serves with the real server/ resolver: a
// short link that resolves changes nothing the user sees; a resolver that answers 404 or
// redirects elsewhere gives a warning that says why; kurz-options.ini switches the check off.
#include "ClickLabel.h"
#include "LinkListDialog.h"
#include "PhpWebServer.h"
#include "PyFtpServer.h"
#include "ShortWaits.h"
#include "TestWindow.h"
#include "WindowTexts.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTcpServer>
#include <QTest>

using kurz::MessageType;
using namespace kurz::test;

namespace {

const QByteArray Table = "<?php\r\n$conf['alt'] = \"https://example.org/alt\";\r\n?>\r\n";
const QString Link = QStringLiteral("https://example.org/neu?a=1&b=2");
const QString WarningStart = QStringLiteral(
    "Die Link-Tabelle ist hochgeladen, aber der Kurzlink leitet nicht richtig weiter:\r\r");

// The web space with the resolver in its root, served by php -S, and the window with the check
// on; settings() writes kurz.ini for the FTP folder and base address given.
class ResolverSite {
  public:
    ResolverSite() {
        TestWindowOptions options = WithRemoteOptions(kurz::test::ShortWaits());
        options.checkRedirect = true;
        window = std::make_unique<TestWindow>(options);
        window->dialogs.questionAnswer = true;
    }

    bool start(QString& error) {
        if (!ftp.isRunning()) {
            error = ftp.errorString();
            return false;
        }
        ftp.putResolver(Table);
        if (!web.start(ftp.webDir())) {
            error = web.errorString();
            return false;
        }
        base = QStringLiteral("http://127.0.0.1:%1/").arg(web.port());
        return true;
    }

    void settings(const QString& folder, const QString& baseAddress) const {
        window->saveSettings(ftp.user(), ftp.password(),
                             QStringLiteral("ftp://") + ftp.host() + QLatin1Char('/') + folder,
                             baseAddress);
    }
    void switchOff() const {
        QFile options(window->folder.filePath(QStringLiteral("kurz-options.ini")));
        QVERIFY(options.open(QIODevice::WriteOnly));
        options.write("# Webserver nur im Firmennetz\nWeiterleitung prüfen = nein\n");
    }
    // "Verkürzen": the new code.
    QString shorten() const {
        window->edit("edmachkurz")->setText(Link);
        window->click("btKuerzen");
        return window->edit("edkurz")->text();
    }

    PyFtpServer ftp;
    PhpWebServer web;
    std::unique_ptr<TestWindow> window;
    QString base;
};

} // namespace

// The one box a failed check shows: a warning that starts as every such warning does and names
// the fault. Gives its text; empty after a failed comparison.
static QString oneWarning(const ResolverSite& site, const QString& fault) {
    const auto& shown = site.window->dialogs.shown;
    if (shown.size() != 1) {
        QTest::qFail(qPrintable(QStringLiteral("%1 boxes instead of one").arg(shown.size())),
                     __FILE__, __LINE__);
        return {};
    }
    const RecordingDialogs::Shown& box = shown.first();
    if (box.type != MessageType::Warning || !box.text.startsWith(WarningStart) ||
        !box.text.contains(fault)) {
        QTest::qFail(
            qPrintable(QStringLiteral("not the warning naming „%1“: ").arg(fault) + box.text),
            __FILE__, __LINE__);
        return {};
    }
    return box.text;
}

class TestResolverCheck : public QObject {
    Q_OBJECT

  private slots:
    void afterUpload_data();
    void afterUpload();
    void afterListChange_data();
    void afterListChange();
};

void TestResolverCheck::afterUpload_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("fault"); // a part of the warning; empty: no box
    QTest::newRow("resolver redirects to the link") << "good"
                                                    << "";
    QTest::newRow("base address of no resolver (404)") << "404"
                                                       << "gibt es nicht (404)";
    QTest::newRow("resolver serves another table")
        << "elsewhere"
        << "leitet auf „https://example.org/anders“ weiter statt auf „" + Link;
    QTest::newRow("web server down") << "down"
                                     << "nimmt keine Verbindung an";
    QTest::newRow("web server down, check switched off") << "down, off"
                                                         << "";
}

// The table is up in every case: the short link is copied and the status says so. Only a
// resolver that does not redirect to the link adds a warning.
void TestResolverCheck::afterUpload() {
    QFETCH(QString, setup);
    QFETCH(QString, fault);
    ResolverSite site;
    QString error;
    QVERIFY2(site.start(error), qPrintable(error));
    QString base = site.base;
    QString folder;
    QTcpServer closedPort;
    if (setup == "404") {
        base += QStringLiteral("falsch/");
    } else if (setup == "elsewhere") {
        // The upload goes to the folder k/, the resolver reads the table in the root.
        QVERIFY(QDir(site.ftp.webDir()).mkdir(QStringLiteral("k")));
        site.ftp.setFileContent(QStringLiteral("k/config.php"), Table);
        folder = QStringLiteral("k/");
    } else if (setup.startsWith("down")) {
        QVERIFY(closedPort.listen(QHostAddress::LocalHost));
        base = QStringLiteral("http://127.0.0.1:%1/").arg(closedPort.serverPort());
        closedPort.close();
    }
    site.settings(folder, base);
    if (setup.endsWith("off")) {
        site.switchOff();
    }
    const QString code = site.shorten();
    if (setup == "elsewhere") {
        site.ftp.setFileContent(QStringLiteral("config.php"),
                                QByteArray(Table).replace("?>", "$conf['" + code.toLatin1() +
                                                                    "'] = \"https://example.org/"
                                                                    "anders\";\r\n?>"));
    }

    site.window->click("btupload");

    QCOMPARE(site.window->status(), UploadedStatus);
    QCOMPARE(site.window->clipboard.text, base + code);
    const QString uploaded =
        QString::fromUtf8(site.ftp.fileContent(folder + QStringLiteral("config.php")));
    QVERIFY2(uploaded.contains(QStringLiteral("$conf['%1']").arg(code)), qPrintable(uploaded));
    if (fault.isEmpty()) {
        QCOMPARE(site.window->dialogs.texts(), QStringList());
        return;
    }
    const QString text = oneWarning(site, fault);
    QVERIFY2(text.contains(QStringLiteral("„Weiterleitung prüfen = nein“")), qPrintable(text));
    QVERIFY2(!text.contains(site.ftp.password()), qPrintable(text));
}

void TestResolverCheck::afterListChange_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("wrongBase");
    QTest::addColumn<QString>("fault"); // a part of the warning; empty: no box
    QTest::newRow("Ziel ändern") << "btZielAendern" << false << "";
    QTest::newRow("Löschen") << "btLoeschen" << false << "";
    QTest::newRow("Ziel ändern, base address of no resolver")
        << "btZielAendern" << true << "gibt es nicht (404)";
    QTest::newRow("Löschen, base address of another web space")
        << "btLoeschen" << true << "leitet noch auf „https://example.org/alt“ weiter";
}

// A change from the link list is checked like an upload; a warning comes as a box, and the list
// shows the table as it now is.
void TestResolverCheck::afterListChange() {
    QFETCH(QString, button);
    QFETCH(bool, wrongBase);
    QFETCH(QString, fault);
    ResolverSite site;
    QString error;
    QVERIFY2(site.start(error), qPrintable(error));
    QString folder;
    if (wrongBase) {
        // The list changes the table in k/, the base address leads to the resolver of the root,
        // whose table still has the old entry.
        QVERIFY(QDir(site.ftp.webDir()).mkdir(QStringLiteral("k")));
        site.ftp.setFileContent(QStringLiteral("k/config.php"), Table);
        folder = QStringLiteral("k/");
    }
    site.settings(folder,
                  button == "btZielAendern" && wrongBase ? site.base + "falsch/" : site.base);
    emit site.window->child<kurz::ClickLabel>("Links")->clicked();
    auto* list = site.window->window->findChild<kurz::LinkListDialog*>();
    QVERIFY(list);
    QSignalSpy idle(list, &kurz::LinkListDialog::idle);
    QVERIFY(!list->isBusy() || idle.wait(30000));
    auto* view = list->findChild<QTableView*>("tvLinks");
    view->selectionModel()->clear();
    view->selectRow(0);
    list->findChild<QLineEdit*>("edZiel")->setText(Link);
    list->findChild<QPushButton*>(button)->click();
    // The change, and after a warning the reload, end with one idle.
    QVERIFY(idle.wait(30000));
    const QByteArray uploaded = site.ftp.fileContent(folder + QStringLiteral("config.php"));
    QCOMPARE(uploaded.contains("alt"), button == "btZielAendern");
    if (fault.isEmpty()) {
        QCOMPARE(site.window->dialogs.texts(), QStringList());
        return;
    }
    oneWarning(site, fault);
}

QTEST_MAIN(TestResolverCheck)
#include "tst_resolvercheck.moc"
