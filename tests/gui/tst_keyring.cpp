// The FTP password in the desktop's keyring: a real GNOME Keyring on a D-Bus session bus of the
// test's own (tests/support/with_keyring.sh), reached through the program's SecretServiceStore.
#include "KeyringSettings.h"
#include "SecretServiceStore.h"
#include "SettingsFile.h"
#include "TestWindow.h"

#include <QCheckBox>
#include <QtTest>

using Window = kurz::test::TestWindow;

namespace {

const QString Login = QStringLiteral("webuser");
const QString Host = QStringLiteral("ftp.example.de");
const QString Base = QStringLiteral("https://k.example.de/");
const QString OldPassword = QStringLiteral("altes Passwort");

QCheckBox* keyringBox(const Window& w) {
    return w.child<QCheckBox>("cbSchluesselbund");
}

} // namespace

class TestKeyring : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void savedAndFoundAfterRestart_data();
    void savedAndFoundAfterRestart();

  private:
    kurz::SecretServiceStore m_keyring;
};

void TestKeyring::initTestCase() {
    QVERIFY2(m_keyring.available(), "no Secret Service on the session bus");
}

void TestKeyring::savedAndFoundAfterRestart_data() {
    QTest::addColumn<QString>("before");    // where OldPassword is: "", "file", "keyring"
    QTest::addColumn<bool>("ticked");       // "Passwort im Schlüsselbund speichern"
    QTest::addColumn<QString>("typed");     // null: the password the card shows
    QTest::addColumn<QString>("inFile");    // the password line of kurz.ini after saving
    QTest::addColumn<QString>("inKeyring"); // null: none kept

    // The keyring keeps what kurz.ini cannot: characters above U+00FF.
    QTest::newRow("saved in the keyring") << "" << true << "geh€im"
                                          << ""
                                          << "geh€im";
    QTest::newRow("old password moves into the keyring")
        << "file" << true << QString() << "" << OldPassword;
    QTest::newRow("unticked: scrambled in kurz.ini")
        << "keyring" << false << QString() << OldPassword << QString();
    QTest::newRow("no keyring: scrambled in kurz.ini") << "" << false << "geheim"
                                                       << "geheim" << QString();
    QTest::newRow("empty password") << "keyring" << true << ""
                                    << "" << QString();
}

void TestKeyring::savedAndFoundAfterRestart() {
    QFETCH(QString, before);
    QFETCH(bool, ticked);
    QFETCH(QString, typed);
    QFETCH(QString, inFile);
    QFETCH(QString, inKeyring);
    const QString key = kurz::PasswordKey(Login, Host);
    m_keyring.remove(key);
    const bool noKeyring = QByteArray(QTest::currentDataTag()).startsWith("no keyring");
    kurz::PasswordStore& passwords = noKeyring ? kurz::NoKeyring() : m_keyring;

    Window first({.programFolder = {}, .passwords = passwords});
    if (before == "file") {
        kurz::SaveSettings(first.iniPath(), Login, OldPassword, Host, Base);
    } else if (before == "keyring") {
        kurz::SaveSettingsWithKeyring(first.iniPath(), Login, OldPassword, Host, Base, m_keyring,
                                      true);
    }
    first.click("btKonfig");
    QCOMPARE(keyringBox(first)->isEnabled(), !noKeyring);
    QCOMPARE(keyringBox(first)->isChecked(), !noKeyring);
    if (before.isEmpty()) {
        first.edit("edBenutzer")->setText(Login);
        first.edit("edHost")->setText(Host);
        first.edit("edBasis")->setText(Base);
    } else {
        QCOMPARE(first.edit("edPasswort")->text(), OldPassword);
    }
    if (!typed.isNull()) {
        first.edit("edPasswort")->setText(typed);
    }
    const QString password = first.edit("edPasswort")->text();
    keyringBox(first)->setChecked(ticked);
    first.click("btsavekonfig");
    QCOMPARE(first.dialogs.texts(), QStringList());

    // kurz.ini keeps its six lines; the password line holds the password or nothing.
    const kurz::TextLineList lines = kurz::LoadSettings(first.iniPath());
    QCOMPARE(lines.lines().mid(0, 4), QStringList({Login, inFile, Host, Base}));
    QCOMPARE(m_keyring.read(key), inKeyring.isNull() ? std::nullopt : std::optional(inKeyring));

    // After a restart the card shows the password, and "Verkürzen" takes it for the upload.
    Window again({.programFolder = first.folder.path(), .passwords = passwords});
    again.click("btKonfig");
    QCOMPARE(again.edit("edPasswort")->text(), password);
    again.click("btKurz");
    again.edit("edmachkurz")->setText(QStringLiteral("https://example.de/lang"));
    again.click("btKuerzen");
    QCOMPARE(again.dialogs.texts(), QStringList());
    QCOMPARE(again.window->UseSettings().password, password);
}

QTEST_MAIN(TestKeyring)
#include "tst_keyring.moc"
