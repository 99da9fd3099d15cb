#include "form_fixture.h"

#include <QDirIterator>
#include <QFile>
#include <QFileDialog>

// The first run's file dialog must leave no record of the folders it showed outside the program's own
// files; Qt's dialog on its own writes one to QtProject.conf in the user's config folder.
namespace {
// A folder name that shows up in whatever file records the dialog's history.
const QString kVisitedName = QStringLiteral("visited-folder-5e1c");

// Every file under `folder` that holds `marker`, by path.
QStringList FilesHolding(const QString& folder, const QByteArray& marker)
{
    QStringList holding;
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext())
    {
        const QString path = files.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(marker))
            holding << path;
    }
    return holding;
}
} // namespace

class FileDialogRecordTest : public QObject
{
    Q_OBJECT

public:
    explicit FileDialogRecordTest(QString configHome) : configHome_(std::move(configHome)) {}

private slots:
    void firstRunDialogLeavesNoRecord()
    {
        FormFixture fixture;
        const QString visited = QString::fromStdString(fixture.exeDir()) + kVisitedName;
        QVERIFY(QDir().mkpath(visited));
        AnswerNextModal([&](QWidget* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            QVERIFY2(files, "the first dialog is not the file dialog");
            files->setDirectory(visited);
            AnswerNextModal([](QWidget* password) { QTest::keyClick(password, Qt::Key_Escape); });
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        TForm1 form(fixture.session(), fixture.exeDir());
        QVERIFY2(QDir(configHome_).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 qPrintable(QDir(configHome_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(u' ')));

        // The same folder shown by a dialog of Qt's own is recorded where the check above looked.
        {
            QFileDialog plain;
            plain.setOption(QFileDialog::DontUseNativeDialog);
            plain.setDirectory(visited);
        }
        QCOMPARE(FilesHolding(configHome_, kVisitedName.toUtf8()),
                 QStringList(configHome_ + QStringLiteral("/QtProject.conf")));
    }

private:
    QString configHome_;
};

int main(int argc, char* argv[])
{
    // Qt reads the config folder once, on the first use of settings: it is set before anything starts.
    QTemporaryDir configHome;
    if (!configHome.isValid())
        return 1;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome.path()));
    TApplication app(argc, argv);
    FileDialogRecordTest test(configHome.path());
    return QTest::qExec(&test, argc, argv);
}

#include "test_file_dialog_record.moc"
