// Qt's own texts in German once LoadQtGerman ran: the edit fields' context menu, the standard
// buttons, the file dialog.
#include "QtGerman.h"

#include <QApplication>
#include <QtTest>

class TestQtGerman : public QObject {
    Q_OBJECT

  private slots:
    void englishBefore();
    void germanAfterLoading_data();
    void germanAfterLoading();
};

// Runs first by declaration order, before any slot loads the German texts; once loaded, they would
// stay for the rest of the process.
void TestQtGerman::englishBefore() {
    QCOMPARE(QCoreApplication::translate("QLineEdit", "&Undo"), QStringLiteral("&Undo"));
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
}

void TestQtGerman::germanAfterLoading() {
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(QString, german);
    // A static local, so the translations are loaded and installed once for all rows; every row
    // still checks that the loading succeeded.
    static const bool loaded = kurz::LoadQtGerman(*QCoreApplication::instance());
    QVERIFY(loaded);
    // qPrintable turns the row's strings into the char pointers that translate() expects for
    // context and source text.
    QCOMPARE(QCoreApplication::translate(qPrintable(context), qPrintable(source)), german);
}

QTEST_MAIN(TestQtGerman)
#include "tst_qtgerman.moc"
