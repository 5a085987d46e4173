// Qt's own texts in German once LoadQtGerman ran: the edit fields' context menu, the standard
// buttons, the file dialog; the program loads them in the event loop's first round.
#include "QtGerman.h"

#include <QApplication>
#include <QtTest>

class TestQtGerman : public QObject {
    Q_OBJECT

  private slots:
    void englishBefore();
    void loadedOnceRunning();
    void germanAfterLoading_data();
    void germanAfterLoading();
};

void TestQtGerman::englishBefore() {
    QCOMPARE(QCoreApplication::translate("QLineEdit", "&Undo"), QStringLiteral("&Undo"));
}

// The start does not wait for the translations: they come with the event loop's first round.
void TestQtGerman::loadedOnceRunning() {
    kurz::LoadQtGermanOnceRunning(*QCoreApplication::instance());
    QCOMPARE(QCoreApplication::translate("QLineEdit", "&Paste"), QStringLiteral("&Paste"));
    QCoreApplication::processEvents();
    QCOMPARE(QCoreApplication::translate("QLineEdit", "&Paste"), QStringLiteral("Einf&ügen"));
}

void TestQtGerman::germanAfterLoading_data() {
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("german");
    QTest::newRow("edit menu undo") << "QLineEdit"
                                    << "&Undo"
                                    << "&Rückgängig";
    QTest::newRow("edit menu paste") << "QLineEdit"
                                     << "&Paste"
                                     << "Einf&ügen";
    QTest::newRow("standard button") << "QPlatformTheme"
                                     << "Cancel"
                                     << "Abbrechen";
    QTest::newRow("file dialog") << "QFileDialog"
                                 << "Look in:"
                                 << "Suchen in:";
    // The window's tooltips name their keys before the translations are loaded: German writes
    // them the same.
    QTest::newRow("key name") << "QShortcut"
                              << "Alt"
                              << "Alt";
}

void TestQtGerman::germanAfterLoading() {
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(QString, german);
    static const bool loaded = kurz::LoadQtGerman(*QCoreApplication::instance());
    QVERIFY(loaded);
    QCOMPARE(QCoreApplication::translate(qPrintable(context), qPrintable(source)), german);
}

QTEST_MAIN(TestQtGerman)
#include "tst_qtgerman.moc"
