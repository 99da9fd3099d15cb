/*
 * Runs the program on a database in the fixture's folder while the test plays the file
 * synchroniser: conflict copies waiting at start-up, a database file replaced while open, a file
 * merged from the menu, and a Syncthing ignore file to complete. Each test lays out its files
 * before Start(), because start-up is when conflict copies and the ignore file are looked at.
 * Modal dialogs block the call that opens them, so answers are registered beforehand and nested in
 * the order the dialogs appear. Merge results are compared by section names, not by position.
 */
#include "core/file_names.h"
#include "core/legacy_form.h"
#include "core/single_entry_zip.h"
#include "form_fixture.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <sys/stat.h>

namespace {
// A store of top-level sections with these names, each holding one field "login" = its name.
tkarts Sections(std::initializer_list<const char*> names)
{
    tkarts karts;
    for (const char* name : names)
    {
        const int id = AddSection(karts, 0);
        RenameSection(karts, id, name);
        ResizeFields(karts, id, 1);
        SetFieldText(karts, id, 0, "login", name);
    }
    return karts;
}

// Sorted but with duplicates kept: the order a merge produces does not matter, while a section
// merged in twice still shows.
std::vector<std::string> SectionNames(const tkarts& karts)
{
    std::vector<std::string> names;
    for (const tkart& kart : karts)
        names.push_back(kart.name);
    std::sort(names.begin(), names.end());
    return names;
}

// Uses the program's own SaveDatabase(), so writing over an existing file also puts the old one
// into the backup ring. exitMergesAFileReplacedMeanwhile() depends on that.
void WriteCopy(const std::string& path, const tkarts& karts, const char* password = FormFixture::kPassword)
{
    SaveDatabase(karts, SplitDatabasePath(path), DeriveCipherKey(password));
}

// True for folders as well as files; a stat() that fails for whatever reason counts as absent.
bool Exists(const std::string& path)
{
    struct stat info
    {
    };
    return ::stat(path.c_str(), &info) == 0;
}

// Empty for a dialog of another kind, so the wrong dialog fails the caller's text checks instead
// of crashing them.
QString BoxText(QWidget* dialog)
{
    auto* box = qobject_cast<QMessageBox*>(dialog);
    return box ? box->text() : QString();
}
} // namespace

class SyncMergeTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        fixture_ = std::make_unique<FormFixture>();
        dir_ = fixture_->exeDir();
    }

    // Some tests have already closed the form themselves, so FormFixture::Close() has to accept a
    // second call.
    void cleanup()
    {
        fixture_->Close();
        fixture_.reset();
    }

    void startUpMergesConflictCopiesAndMovesThemAside()
    {
        fixture_->WriteDatabase(Sections({"Mail"}));
        const std::string syncthing = dir_ + "base.sync-conflict-20261216-153012-ABCDEFG.twk";
        const std::string nextcloud = dir_ + "base (conflicted copy 2026-12-16 153012).twk";
        const std::string foreign = dir_ + "base (ann's conflicted copy 2026-12-16).twk";
        WriteCopy(syncthing, Sections({"Mail", "Bank"}));
        WriteCopy(nextcloud, Sections({"Mail", "Shop"}));
        // Encrypted with another password, so this copy cannot be merged: it is counted in the
        // question, named in the warning and left where it is.
        WriteCopy(foreign, Sections({"Mail", "Secret"}), "другой пароль");
        // A copy already merged on an earlier day keeps its place: the new one gets a suffix.
        QVERIFY(QDir().mkpath(QString::fromStdString(dir_ + "conflicts")));
        WriteFileBytes(dir_ + "conflicts/base.sync-conflict-20261216-153012-ABCDEFG.twk", "earlier");

        QString question, warning, summary;
        fixture_->Start(QString::fromUtf8(FormFixture::kPassword), [&](QWidget* dialog) {
            question = BoxText(dialog);
            auto* box = qobject_cast<QMessageBox*>(dialog);
            QCOMPARE(box->defaultButton(), box->button(QMessageBox::Yes));
            // Each answer is registered before the button of the current box is pressed, since
            // pressing it lets the program run on to the next box. The order is question, warning
            // about the unreadable copy, summary.
            AnswerNextModal([&](QWidget* second) {
                warning = BoxText(second);
                AnswerNextModal([&](QWidget* third) {
                    summary = BoxText(third);
                    PressMessageBoxButton(third, QMessageBox::Ok);
                });
                PressMessageBoxButton(second, QMessageBox::Ok);
            });
            PressMessageBoxButton(dialog, QMessageBox::Yes);
        });
        // Three copies lie beside the database; the one already in the conflicts folder is not
        // counted.
        QCOMPARE(question,
                 QStringLiteral("Найдены конфликтующие копии базы (3) от синхронизации. Объединить их с базой?"));
        QVERIFY2(warning.contains(QString::fromStdString(foreign)), qPrintable(warning));
        QVERIFY2(summary.startsWith(QStringLiteral("Объединено копий: 2.")), qPrintable(summary));
        // Bank comes from one copy and Shop from the other, while Mail is in both and in the
        // database, which makes two. Either wording of the count is accepted.
        QVERIFY2(summary.contains(QStringLiteral("добавлено разделов: 2")) ||
                     summary.contains(QStringLiteral("разделов одной стороны: 2")),
                 qPrintable(summary));

        QVERIFY(!Exists(syncthing) && !Exists(nextcloud));
        QVERIFY(Exists(foreign));
        QCOMPARE(ReadFileBytes(dir_ + "conflicts/base.sync-conflict-20261216-153012-ABCDEFG.twk"),
                 QByteArray("earlier"));
        // The suffix goes before the extension, so the file keeps its .twk ending.
        QVERIFY(Exists(dir_ + "conflicts/base.sync-conflict-20261216-153012-ABCDEFG (2).twk"));
        QVERIFY(Exists(dir_ + "conflicts/base (conflicted copy 2026-12-16 153012).twk"));
        // The merge leaves the session modified; the merged store is read back from the file only
        // after Close().
        QVERIFY(fixture_->session().modified());

        fixture_->Close();
        // "Secret" is absent because the copy under the other password was never merged.
        QCOMPARE(SectionNames(fixture_->ReadBack()), (std::vector<std::string>{"Bank", "Mail", "Shop"}));
    }

    void conflictsFolderIsMadePrivate()
    {
        fixture_->WriteDatabase(Sections({"Mail"}));
        WriteCopy(dir_ + "base (conflicted copy 2026-12-16 153012).twk", Sections({"Mail", "Shop"}));
        fixture_->Start(QString::fromUtf8(FormFixture::kPassword), [](QWidget* dialog) {
            // Only the summary follows the question here: the single copy opens with the
            // database's password, so there is no warning to answer.
            AnswerNextModal([](QWidget* summary) { PressMessageBoxButton(summary, QMessageBox::Ok); });
            PressMessageBoxButton(dialog, QMessageBox::Yes);
        });
        struct stat info
        {
        };
        QCOMPARE(::stat(ConflictsFolderPath(fixture_->session().db()).c_str(), &info), 0);
        // st_mode also holds the file type, which the mask removes. What is left must give the
        // owner full access and nobody else any.
        QCOMPARE(info.st_mode & 0777, 0700u);
    }

    void declinedConflictCopiesStayUntouched()
    {
        fixture_->WriteDatabase(Sections({"Mail"}));
        const std::string copy = dir_ + "base.sync-conflict-20261216-153012-ABCDEFG.twk";
        WriteCopy(copy, Sections({"Mail", "Bank"}));
        fixture_->Start(QString::fromUtf8(FormFixture::kPassword),
                        [](QWidget* dialog) { PressMessageBoxButton(dialog, QMessageBox::No); });
        QVERIFY(Exists(copy));
        // The folder is not created ahead of need: without a merge there is nothing to move into
        // it.
        QVERIFY(!Exists(dir_ + "conflicts"));
        QVERIFY(!fixture_->session().modified());
    }

    void exitMergesAFileReplacedMeanwhile()
    {
        const tkarts opened = Sections({"Mail", "Bank"});
        fixture_->WriteDatabase(opened);
        fixture_->Start();
        // Ours adds "Shop"; meanwhile the sync tool brings theirs, which added "Club" and dropped "Bank".
        Session& session = fixture_->session();
        RenameSection(session.karts, AddSection(session.karts, 0), "Shop");
        // The store was edited directly and not through the form, so the form has to be told that
        // there is something to save.
        fixture_->form().MarkModified();
        const tkarts theirs = Sections({"Mail", "Club"});
        WriteCopy(fixture_->databasePath(), theirs); // the ring now holds the opened file: the merge's base
        const QByteArray theirBytes = ReadFileBytes(fixture_->databasePath());

        bool mergeWasDefault = false;
        // Registered before Close(), which does not return until the question about the replaced
        // file is answered.
        AnswerNextModal([&](QWidget* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            QVERIFY(box);
            // Looked up by object name, as the merge button carries its own text and is not one of
            // the standard buttons.
            auto* merge = box->findChild<QPushButton*>(QStringLiteral("MergeButton"));
            QVERIFY(merge);
            QCOMPARE(merge->text(), QStringLiteral("Объединить"));
            mergeWasDefault = box->defaultButton() == merge;
            merge->click();
        });
        fixture_->Close();
        QVERIFY(mergeWasDefault);
        // A three-way result. Against the base {Mail, Bank}, ours added Shop and theirs added
        // Club, so both stay; Bank was dropped by theirs and unchanged in ours, so it goes.
        // Merging without the base could not tell that Bank was deleted.
        QCOMPARE(SectionNames(fixture_->ReadBack()), (std::vector<std::string>{"Club", "Mail", "Shop"}));
        // Their version went into the ring (after the opened file, which their save put there) before the merge
        // replaced it.
        QCOMPARE(QByteArray::fromStdString(ReadSingleEntryZip(BackupSlotPath(dir_, 2)).data), theirBytes);
    }

    void mergeWithFileFromTheMenu()
    {
        fixture_->WriteDatabase(Sections({"Mail"}));
        fixture_->Start();
        const std::string other = dir_ + "laptop.twk";
        // Saved under a password of its own, so the merge has to ask for one.
        WriteCopy(other, Sections({"Mail", "Bank"}), "пароль ноутбука");

        QString summary;
        // Three dialogs follow one another: file choice, password, summary. Each handler registers
        // the next before accepting its own.
        AnswerNextModal([&](QWidget* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            QVERIFY(files);
            QCOMPARE(files->objectName(), QStringLiteral("OpenDialog2"));
            AnswerNextModal([&](QWidget* passwordBox) {
                auto* input = qobject_cast<QInputDialog*>(passwordBox);
                QVERIFY(input);
                QCOMPARE(input->textEchoMode(), QLineEdit::Password);
                AnswerNextModal([&](QWidget* box) {
                    summary = BoxText(box);
                    PressMessageBoxButton(box, QMessageBox::Ok);
                });
                input->setTextValue(QStringLiteral("пароль ноутбука"));
                input->accept();
            });
            files->selectFile(QString::fromStdString(other));
            static_cast<QDialog*>(files)->accept(); // QFileDialog hides the public slot
        });
        // Returns only after all three dialogs are answered, so the summary is filled in by the
        // next line.
        fixture_->form().findChild<QAction*>(QStringLiteral("MergeWithFile1"))->trigger();
        QVERIFY2(summary.contains(QStringLiteral("объединён с базой")), qPrintable(summary));
        QVERIFY2(summary.contains(QStringLiteral("Сохранено конфликтов: 0")), qPrintable(summary));
        QCOMPARE(SectionNames(fixture_->session().karts), (std::vector<std::string>{"Bank", "Mail"}));
        QVERIFY(Exists(other)); // a file chosen by hand is the user's: it stays where it is
        fixture_->Close();
        QCOMPARE(SectionNames(fixture_->ReadBack()), (std::vector<std::string>{"Bank", "Mail"}));
    }

    void syncthingIgnoreFileGetsExactlyTheMissingPatterns()
    {
        fixture_->WriteDatabase(Sections({"Mail"}));
        // The .stfolder marker is what makes this a Syncthing folder and brings up the offer.
        QVERIFY(QDir().mkpath(QString::fromStdString(dir_ + ".stfolder")));
        WriteFileBytes(dir_ + ".stignore", "// mine\nwb?.zip\n*.unsaved"); // no line break at the end
        QString question;
        fixture_->Start(QString::fromUtf8(FormFixture::kPassword), [&](QWidget* dialog) {
            question = BoxText(dialog);
            PressMessageBoxButton(dialog, QMessageBox::Yes);
        });
        // The question lists just the patterns to be added, so one already in the file must not
        // appear in it.
        QVERIFY2(question.contains(QStringLiteral(".*.lock")) && !question.contains(QStringLiteral("wb?.zip")),
                 qPrintable(question));
        // The existing lines keep their text and order, and the four missing patterns follow. A
        // line break has to be put after "*.unsaved" first, or it would run together with
        // ".*.lock" into a single pattern.
        QCOMPARE(ReadFileBytes(dir_ + ".stignore"),
                 QByteArray("// mine\nwb?.zip\n*.unsaved\n.*.lock\n.*.prepared.zip\n*.partial-*\nconflicts\n"));
        QVERIFY(fixture_->form().statusBar()->currentMessage().contains(QStringLiteral("conflicts")));
    }

    void syncthingIgnoreOfferDeclinedWritesNothing()
    {
        fixture_->WriteDatabase(Sections({"Mail"}));
        QVERIFY(QDir().mkpath(QString::fromStdString(dir_ + ".stfolder")));
        fixture_->Start(QString::fromUtf8(FormFixture::kPassword),
                        [](QWidget* dialog) { PressMessageBoxButton(dialog, QMessageBox::No); });
        // No ignore file existed before, so declining must not leave even an empty one.
        QVERIFY(!Exists(dir_ + ".stignore"));
    }

private:
    // Held by pointer because one test object serves all the tests, while each of them needs a new
    // fixture.
    std::unique_ptr<FormFixture> fixture_;
    // The fixture's folder, ending in a separator: file names are appended to it directly.
    std::string dir_;
};

TARNWICK_UI_TEST_MAIN(SyncMergeTest)
#include "test_sync_merge.moc"
