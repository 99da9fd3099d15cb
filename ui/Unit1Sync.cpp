/*
 * Brings changes from other copies of the database into the open store: conflict copies found for
 * it, or a file the user picks. Each copy is first read into a separate store, and only one that
 * could be read is merged into session_.karts. A conflict copy that the session's key does not
 * open is left in place and listed, while the picked file gets a second try with its own password.
 * Sync ignore patterns missing from the database's folder are offered here too.
 */
#include "ui/Unit1.h"

#include "core/conflict_copies.h"
#include "core/file_names.h"
#include "core/merge_copy.h"
#include "core/store_with_password.h"
#include "core/sync_ignore.h"
#include "ui/error_report.h"
#include "ui/messages.h"
#include "ui/session_questions.h"
#include "ui_Unit1.h"

#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QStatusBar>
#include <filesystem>

namespace {
// Sums field by field, so a count added to MergeReport must be added here as well, or the summary
// of several copies leaves it out.
void AddUp(MergeReport& sum, const MergeReport& report)
{
    sum.sectionsAdded += report.sectionsAdded;
    sum.sectionsRemoved += report.sectionsRemoved;
    sum.sectionsUpdated += report.sectionsUpdated;
    sum.sectionsKeptOverDeletion += report.sectionsKeptOverDeletion;
    sum.sectionsOnOneSideOnly += report.sectionsOnOneSideOnly;
    sum.conflictFields += report.conflictFields;
    sum.conflictNotes += report.conflictNotes;
    sum.conflictAttributes += report.conflictAttributes;
}

// The store of a copy the database's key opens; false for another password or a damaged body.
bool ReadCopyWithKey(const DatabaseKey& key, const std::string& path, tkarts& karts)
{
    // Only a FormatError counts as a copy that does not open; any other exception goes on to the
    // caller and ends the merge.
    try
    {
        return ReadStoreWithKey(key, path, karts);
    }
    catch (const FormatError&)
    {
        return false;
    }
}

// Any existing file, in a dialog like the first run's; empty when cancelled.
std::string ChooseFileToMerge(QWidget* parent, const std::string& folder)
{
    QFileDialog dialog(parent, Messages::MergeFileDialogTitle());
    dialog.setObjectName(QStringLiteral("OpenDialog2"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("Tarnwick (*.twk)"), QStringLiteral("Все файлы (*)")});
    dialog.setDirectory(QFile::decodeName(QByteArray::fromStdString(folder)));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString();
}

// A copy saved under another password (or salt): its own password is asked. False when the user gave up
// or the password does not open it either (said already).
bool ReadCopyWithItsPassword(QWidget* parent, const std::string& path, tkarts& karts)
{
    bool accepted = false;
    QString password =
        QInputDialog::getText(parent, Messages::ConfirmationCaption(), Messages::OtherFilePasswordPrompt(path),
                              QLineEdit::Password, {}, &accepted);
    QByteArray bytes = password.toUtf8();
    password.fill(QChar(0));
    if (!accepted)
        return false;
    // Starts as Rejected so that a FormatError, swallowed below, ends in the same message as a
    // wrong password.
    OpenResult result = OpenResult::Rejected;
    try
    {
        result = ReadStoreWithPassword(bytes.toStdString(), path, karts);
    }
    catch (const FormatError&)
    {
    }
    bytes.fill('\0');
    if (result == OpenResult::Accepted)
        return true;
    QMessageBox::critical(parent, Messages::ErrorCaption(), Messages::WrongPasswordOrDamagedFile());
    return false;
}
} // namespace

void TForm1::OfferSyncWork()
{
    // Each offer runs under its own error report, so a failure in the first does not keep the
    // second from being made.
    RunReportingErrors(this, [this] { OfferConflictCopies(); });
    RunReportingErrors(this, [this] { OfferSyncIgnorePatterns(); });
}

void TForm1::OfferConflictCopies()
{
    const std::vector<std::string> copies = FindConflictCopies(session_.db());
    if (copies.empty() || !ConfirmMergeConflictCopies(this, copies.size()))
        return;
    std::vector<std::string> notOpened;
    MergeReport sum;
    std::size_t merged = 0;
    for (const std::string& path : copies)
    {
        // A fresh store for each copy, so nothing read from one is carried into the next.
        tkarts theirs;
        if (!ReadCopyWithKey(session_.key(), path, theirs))
        {
            notOpened.push_back(path);
            continue;
        }
        const CopyMerge merge = MergeCopyInto(session_.karts, session_.db(), session_.key(), path, theirs);
        if (!merge.same)
            session_.MarkModified();
        AddUp(sum, merge.report);
        // Moved only after its merge has returned: if the merge throws, the copy stays where it
        // was found.
        MoveIntoConflictsFolder(session_.db(), path);
        ++merged;
    }
    // Both messages can appear: of three copies with one not opened, notOpened holds one path and
    // merged is 2, so the warning comes first and the summary after it.
    if (!notOpened.empty())
        QMessageBox::warning(this, Messages::ErrorCaption(), Messages::ConflictCopiesNotOpened(notOpened));
    if (merged != 0)
        QMessageBox::information(this, Messages::ConfirmationCaption(),
                                 Messages::ConflictCopiesMerged(merged, sum, ConflictsFolderPath(session_.db())));
}

void TForm1::OfferSyncIgnorePatterns()
{
    const std::vector<std::string> missing = MissingSyncIgnorePatterns(session_.db().dbDir);
    if (missing.empty())
        return;
    QStringList patterns;
    for (const std::string& pattern : missing)
        patterns << QString::fromStdString(pattern);
    if (!ConfirmAddSyncIgnorePatterns(this, patterns))
        return;
    AddSyncIgnorePatterns(session_.db().dbDir, missing);
    ui->StatusBar1->showMessage(Messages::SyncIgnorePatternsAdded(patterns));
}

void TForm1::MergeWithFile1Click()
{
    if (!session_.opened())
        return;
    const std::string path = ChooseFileToMerge(this, session_.db().dbDir);
    if (path.empty())
        return;
    std::error_code error;
    // Compares the files themselves, so a link or another spelling of the path is recognised too.
    // With the error_code overload a failed comparison gives false instead of throwing, and the
    // file is then treated as a different one.
    if (std::filesystem::equivalent(path, session_.db().dbPath, error))
    {
        QMessageBox::information(this, Messages::ConfirmationCaption(), Messages::FileIsTheDatabaseItself());
        return;
    }
    tkarts theirs;
    // The password is asked only when the session's key fails; giving up there returns before the
    // open store or the card is touched.
    if (!ReadCopyWithKey(session_.key(), path, theirs) && !ReadCopyWithItsPassword(this, path, theirs))
        return;
    // The merge may renumber every section: the card lets go of its section first, and an open edit is kept.
    CommitOpenEdits();
    DetachCard();
    const CopyMerge merge = MergeCopyInto(session_.karts, session_.db(), session_.key(), path, theirs);
    if (!merge.same)
    {
        RebuildTree();
        MarkModified();
    }
    QMessageBox::information(this, Messages::ConfirmationCaption(),
                             Messages::MergedWithFile(path, merge.same, merge.report));
}
