// The program's locale: Chinese whatever the environment says, in its dialogs too.
#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <filesystem>

#include "kit/DialogService.h"
#include "support/TempProgramFolder.h"

using namespace qmr;

// The test cases run under the custom main at the end, so each one sees the environment and locale
// that main set up before the application was built.
class ChineseLocaleTest : public QObject {
    Q_OBJECT
private slots:
    void localeIsChineseWhateverLangSays() {
        // QLocale() is the default locale, so this holds only because useChineseLocale ran in main
        // even though LC_ALL and LANG name an English locale.
        QCOMPARE(QLocale().language(), QLocale::Chinese);
        QCOMPARE(QLocale().territory(), QLocale::China);
        // Qt's file dialogs use the system locale for dates and sizes.
        QCOMPARE(QLocale::system().language(), QLocale::Chinese);
        // The long date format must contain 年 for the system locale to be Chinese in fact, not
        // only in its reported language.
        const QString date = QLocale::system().toString(QDate(2024, 3, 5), QLocale::LongFormat);
        QVERIFY2(date.contains(QStringLiteral("年")), qPrintable(date));
        // Qt's own dialogs are required here, not the platform's, so that this locale and the
        // loaded translations reach the file dialogs.
        QVERIFY(QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs));
    }

    void theEnvironmentOfChildrenIsTheUsers() {
        // These are exactly the values main put in place, so setting the Chinese locale must leave
        // the environment, which child processes inherit, as the user had it.
        QCOMPARE(qgetenv("LC_ALL"), QByteArray("en_US.UTF-8"));
        QCOMPARE(qgetenv("LANG"), QByteArray("en_US.UTF-8"));
        QVERIFY(!qEnvironmentVariableIsSet("LC_TIME"));
        QVERIFY(!qEnvironmentVariableIsSet("LANGUAGE"));
    }

    void fileDialogsNameFileTypesInChinese() {
        test::TempProgramFolder folder;
        folder.write("sub/a.txt", "x");
        folder.write("notes.txt", "x");
        QFileSystemModel model;
        const QModelIndex root = model.setRootPath(QString::fromStdString(folder.file("")));
        // QFileSystemModel fills its rows asynchronously, so QTRY_VERIFY keeps the event loop
        // running until the root has rows.
        QTRY_VERIFY(model.rowCount(root) > 0);
        const QModelIndex sub = model.index(QString::fromStdString(folder.file("sub")), 2);
        QVERIFY(sub.isValid());
        // Column 2 is the model's type column: a folder is named 文件夹, and a .txt file's type must
        // not contain "text" in any letter case.
        QCOMPARE(sub.data().toString(), QStringLiteral("文件夹"));
        const QModelIndex notes = model.index(QString::fromStdString(folder.file("notes.txt")), 2);
        QVERIFY2(!notes.data().toString().contains(QStringLiteral("text"), Qt::CaseInsensitive),
                 qPrintable(notes.data().toString()));
        QCOMPARE(model.headerData(2, Qt::Horizontal).toString(),
                 translationsLoaded ? QStringLiteral("类型") : QStringLiteral("Type"));
    }

    void fileDialogsShowDatesWhole() {
        test::TempProgramFolder folder;
        folder.write("a.txt", "x");
        QtDialogService dialogs;
        // Filled in by the timer's lambda while the dialog is open, then read once chooseFolder
        // has returned.
        int dateWidth = 0, dateShown = 0, nameShown = 0;
        // The dialog is modal: it is looked at, then cancelled, from the event loop.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
            QVERIFY(view);
            // A date and time with two-digit fields, measured in the view's own font, stands for
            // the width a whole date needs.
            dateWidth = view->fontMetrics().horizontalAdvance(
                QLocale().toString(QDateTime(QDate(2026, 12, 28), QTime(23, 59)), QLocale::ShortFormat));
            // Section 3 of the detail view's header is the date column and section 0 the name
            // column.
            dateShown = view->header()->sectionSize(3);
            nameShown = view->header()->sectionSize(0);
            dialog->reject();
        });
        // reject closes the dialog without a choice, so chooseFolder returns an empty result and
        // the negation holds.
        QVERIFY(!dialogs.chooseFolder({nullptr, "选择", folder.file("")}));
        // The date column must be strictly wider than the measured text so no date is cut short,
        // and the name column must be at least 200 pixels.
        QVERIFY2(dateShown > dateWidth, qPrintable(QStringLiteral("%1 <= %2").arg(dateShown).arg(dateWidth)));
        QVERIFY(nameShown >= 200);
    }

public:
    // Set by main before qExec runs, and read by the file-type test to choose between the
    // translated and the untranslated header.
    static inline bool translationsLoaded = false;
};

// Order matters: the English environment is set first, then useChineseLocale runs before
// QApplication exists, and installQtTranslations runs only once the application is built.
int main(int argc, char** argv) {
    // A user whose desktop speaks English.
    qputenv("LC_ALL", "en_US.UTF-8");
    qputenv("LANG", "en_US.UTF-8");
    qunsetenv("LC_TIME");
    qunsetenv("LANGUAGE");
    useChineseLocale();
    QApplication app(argc, argv);
    ChineseLocaleTest::translationsLoaded = installQtTranslations();
    ChineseLocaleTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ChineseLocaleTest.moc"
