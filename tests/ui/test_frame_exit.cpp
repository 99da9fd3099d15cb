#include "core/files.h"
#include "form_fixture.h"

#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <cerrno>
#include <cstring>
#include <zip.h>

namespace {
const QString kCloseQuestion = QStringLiteral("Закрыть программу без сохранения изменений?");

// Replaces a file by a non-empty directory of the same name, so that replacing it fails even for root.
void BlockWithDirectory(const std::string& path)
{
    const QString name = QFile::decodeName(QByteArray::fromStdString(path));
    QVERIFY(QFile::remove(name));
    QVERIFY(QDir().mkpath(name + QStringLiteral("/keep")));
}

// The data of the archive's single entry.
QByteArray ReadArchiveEntry(const std::string& path)
{
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!archive)
        return {};
    QByteArray data;
    zip_stat_t info;
    if (zip_get_num_entries(archive, 0) == 1 && zip_stat_index(archive, 0, 0, &info) == 0)
    {
        if (zip_file_t* entry = zip_fopen_index(archive, 0, 0))
        {
            data.resize(static_cast<qsizetype>(info.size));
            if (zip_fread(entry, data.data(), info.size) != static_cast<zip_int64_t>(info.size))
                data.clear();
            zip_fclose(entry);
        }
    }
    zip_close(archive);
    return data;
}

// A directory in the database's place is a change on disk: the exit first asks whether to overwrite it
// (Yes), then `next` answers what the failed save shows.
void AnswerOverwriteThen(std::function<void(QWidget*)> next)
{
    AnswerNextModal([next = std::move(next)](QWidget* box) {
        AnswerNextModal(next);
        ExpectMessageBox(box, QStringLiteral("Подтверждение"), QStringLiteral("Файл базы «"), QMessageBox::Yes);
    });
}

void Unblock(const std::string& path)
{
    QVERIFY(QDir(QFile::decodeName(QByteArray::fromStdString(path))).removeRecursively());
}
} // namespace

// The exit work: settings first, then the archive, then the database; a failure asks before giving up.
class FrameExitTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        fixture_ = std::make_unique<FormFixture>();
        TForm1& form = fixture_->StartWithOneSection();
        // The start-up leaves the file as written: these are the bytes the exit archives.
        oldDatabase_ = ReadFileBytes(fixture_->databasePath());
        AddSection(fixture_->session().karts, 1);
        form.MarkModified();
        changed_ = fixture_->session().karts;
    }

    void cleanup() { fixture_.reset(); }

    // The question's answer decides: No keeps the window with the changes, Yes ends without them.
    void failedDatabaseWriteAsks_data()
    {
        QTest::addColumn<bool>("closeAnyway");
        QTest::newRow("No keeps the window") << false;
        QTest::newRow("Yes closes") << true;
    }

    void failedDatabaseWriteAsks()
    {
        QFETCH(bool, closeAnyway);
        TForm1& form = fixture_->form();
        form.resize(333, 444);
        BlockWithDirectory(fixture_->databasePath());
        AnswerOverwriteThen([&](QWidget* box) {
            ExpectMessageBox(box, QStringLiteral("Ошибка"), QString(),
                             closeAnyway ? QMessageBox::Yes : QMessageBox::No);
        });
        const bool closed = form.close();
        QCOMPARE(closed, closeAnyway);
        QCOMPARE(form.isVisible(), !closeAnyway);
        // Settings come first, so they are written even though the database failed.
        QCOMPARE(ReadSettingsSizes(fixture_->exeDir())[0], 333);
        if (closeAnyway)
            return;
        QCOMPARE(fixture_->session().karts, changed_);
        QCOMPARE(fixture_->find<QLabel>("StatusPanel0")->text(), QStringLiteral("*"));
        Unblock(fixture_->databasePath());
        // The file is gone now, which the exit also reports as a change on disk.
        AnswerNextModal([](QWidget* box) { PressMessageBoxButton(box, QMessageBox::Yes); });
        fixture_->Close();
        QCOMPARE(fixture_->ReadBack(), changed_);
    }

    void questionShowsTheReason()
    {
        BlockWithDirectory(fixture_->databasePath());
        QString text;
        AnswerOverwriteThen([&](QWidget* box) {
            text = qobject_cast<QMessageBox*>(box)->text();
            PressMessageBoxButton(box, QMessageBox::Yes);
        });
        fixture_->form().close();
        const QString sentence =
            QStringLiteral("Не удалось записать файл базы «%1»: %2. Прежний файл сохранён.")
                .arg(QString::fromStdString(fixture_->databasePath()), QString::fromLocal8Bit(std::strerror(EISDIR)));
        QCOMPARE(text, sentence + QStringLiteral("\n\n") + kCloseQuestion);
    }

    // A settings file that cannot be written never costs the database: it is saved, and both are reported.
    void failedSettingsWriteStillSavesTheDatabase()
    {
        BlockWithDirectory(SettingsPath(fixture_->exeDir()));
        QString text;
        AnswerNextModal([&](QWidget* box) {
            text = qobject_cast<QMessageBox*>(box)->text();
            ExpectMessageBox(box, QStringLiteral("Ошибка"), QString(), QMessageBox::Ok);
        });
        QVERIFY(fixture_->form().close());
        QVERIFY2(text.startsWith(QStringLiteral("Не удалось записать файл настроек «%1»: ")
                                     .arg(QString::fromStdString(SettingsPath(fixture_->exeDir())))),
                 qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral("Изменения базы сохранены.")), qPrintable(text));
        QCOMPARE(fixture_->ReadBack(), changed_);
        QCOMPARE(ReadArchiveEntry(fixture_->exeDir() + "wb1.zip"), oldDatabase_);
    }

    // Settings, archive, database: the archive holds the file as it was before this save.
    void savesInOrder()
    {
        fixture_->Close();
        QCOMPARE(fixture_->ReadBack(), changed_);
        QCOMPARE(ReadArchiveEntry(fixture_->exeDir() + "wb1.zip"), oldDatabase_);
        QVERIFY(ReadFileBytes(fixture_->databasePath()) != oldDatabase_);
        DatabasePath stored;
        ReadSettingsSizes(fixture_->exeDir(), &stored);
        QCOMPARE(stored.dbPath, fixture_->databasePath());
    }

private:
    std::unique_ptr<FormFixture> fixture_;
    QByteArray oldDatabase_;
    tkarts changed_;
};

TARNWICK_UI_TEST_MAIN(FrameExitTest)
#include "test_frame_exit.moc"
