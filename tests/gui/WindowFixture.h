#pragma once

#include "FakeWebSpace.h"
#include "TestWindow.h"

#include <QFile>
#include <QTest>

// The window over the fake web space `web`, in a temporary program folder unless one is given.
// The desktop's font is a fixed one so that label sizes do not depend on the machine.
class WindowFixture : public kurz::test::TestWindow {
  public:
    explicit WindowFixture(const QString& programFolder = {},
                           const QFont& desktopFont = fixtureFont())
        : TestWindow({.programFolder = programFolder,
                      .applyIconTitleFont = [desktopFont](QFont& font) { font = desktopFont; },
                      .remoteOptions = {},
                      // Called only once a publish runs, when web exists.
                      .makeRemote =
                          [this](const kurz::Login& login, kurz::RemoteHooks hooks) {
                              return web.open(login, std::move(hooks));
                          },
                      .tableChange = {},
                      // The fake web space's resolver answers from its table.
                      .requestWeb =
                          [this](const QString& address, const kurz::RemoteHooks& hooks) {
                              return web.resolve(address, hooks);
                          },
                      .checkRedirect = true}) {}

    static QFont fixtureFont() {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(12);
        return font;
    }

    void writeIni(const QByteArray& bytes) const {
        QFile file(iniPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    kurz::test::FakeWebSpace web;
};

// The window after an accepted "Verkürzen" of link, with table on the fake web space and the
// settings of a test user whose base address is base; code is the code it made.
class ShortenedWindowFixture : public WindowFixture {
  public:
    ShortenedWindowFixture(const QByteArray& table, const QString& link, const QString& base) {
        saveSettings(QStringLiteral("webuser"), QStringLiteral("geheim"),
                     QStringLiteral("ftp.example.de"), base);
        web.setTable(table);
        edit("edmachkurz")->setText(link);
        click("btKuerzen");
        code = edit("edkurz")->text();
    }

    QString code;
};
