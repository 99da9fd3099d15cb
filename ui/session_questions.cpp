/*
 * Asks the user modal questions and turns the button pressed into a bool or an enum for the caller
 * to act on. Plain yes/no questions go through AskYesNo, where the caller picks the default
 * button; questions with buttons of their own build the box themselves and compare clickedButton()
 * with the pointer addButton returned. Nothing is remembered between calls, and a shown box blocks
 * its caller until it closes. ExitMayProceed alone can return without showing one.
 */
#include "ui/session_questions.h"

#include "core/files.h"
#include "ui/messages.h"

#include <QDateTime>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

namespace {
// `safe` is the default answer: the one that loses nothing when Enter is pressed without reading.
bool AskYesNo(QWidget* parent, const QString& text, QMessageBox::StandardButton safe)
{
    QMessageBox box(QMessageBox::Question, Messages::ConfirmationCaption(), text, QMessageBox::Yes | QMessageBox::No,
                    parent);
    box.setDefaultButton(safe);
    // Escape or closing the box counts as No, the only button with a reject or no role, even where
    // `safe` is Yes.
    return box.exec() == QMessageBox::Yes;
}
} // namespace

bool ConfirmMissingDatabase(QWidget* parent, const DatabasePath& db)
{
    return AskYesNo(parent, Messages::ConfirmNewDatabaseForMissingFile(db.dbPath), QMessageBox::No);
}

void TellDatabaseLocked(QWidget* parent, const DatabasePath& db)
{
    QMessageBox::critical(parent, Messages::ErrorCaption(), Messages::DatabaseOpenInAnotherCopy(db.dbPath));
}

LegacyFileChoice AskLegacyWhereProtected(QWidget* parent, const DatabasePath& db)
{
    QMessageBox box(QMessageBox::Warning, Messages::ConfirmationCaption(), Messages::LegacyWhereProtected(db.dbPath),
                    QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("LegacyWhereProtectedBox"));
    QPushButton* keep = box.addButton(Messages::KeepProtectedFormButton(), QMessageBox::AcceptRole);
    keep->setObjectName(QStringLiteral("KeepProtectedButton"));
    QPushButton* stop = box.addButton(Messages::StopWithoutWritingButton(), QMessageBox::RejectRole);
    stop->setObjectName(QStringLiteral("StopButton"));
    box.setDefaultButton(keep);
    // Escape and the window's close button therefore answer Stop, while Enter answers with the
    // default, keep.
    box.setEscapeButton(stop);
    box.exec();
    // The value exec() returns does not identify custom buttons, so the pressed one is compared by
    // pointer; the box owns both buttons, so this must happen before it goes out of scope.
    return box.clickedButton() == keep ? LegacyFileChoice::KeepProtected : LegacyFileChoice::Stop;
}

bool ConfirmRestoreRecovered(QWidget* parent, std::time_t written, std::size_t sections)
{
    // `written` counts seconds since the epoch and is shown in local time.
    const QString when = QDateTime::fromSecsSinceEpoch(written).toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    return AskYesNo(parent, Messages::ConfirmRestoreUnsavedChanges(when, sections), QMessageBox::Yes);
}

bool ConfirmOverwriteChangedFile(QWidget* parent, const DatabasePath& db)
{
    return AskYesNo(parent, Messages::ConfirmOverwriteChangedDatabase(db.dbPath), QMessageBox::No);
}

ChangedFileAnswer AskAboutChangedFile(QWidget* parent, const DatabasePath& db)
{
    QMessageBox box(QMessageBox::Question, Messages::ConfirmationCaption(),
                    Messages::ConfirmMergeChangedDatabase(db.dbPath), QMessageBox::Yes | QMessageBox::No, parent);
    QPushButton* merge = box.addButton(Messages::MergeAnswer(), QMessageBox::AcceptRole);
    merge->setObjectName(QStringLiteral("MergeButton"));
    box.setDefaultButton(merge);
    box.exec();
    if (box.clickedButton() == merge)
        return ChangedFileAnswer::Merge;
    // Merge is tested first because standardButton() gives NoButton for a custom button. What
    // remains is Yes, which overwrites, or No, which Escape also gives and which maps to Keep.
    return box.standardButton(box.clickedButton()) == QMessageBox::Yes ? ChangedFileAnswer::Overwrite
                                                                       : ChangedFileAnswer::Keep;
}

bool ConfirmMergeConflictCopies(QWidget* parent, std::size_t count)
{
    return AskYesNo(parent, Messages::ConfirmMergeConflictCopies(count), QMessageBox::Yes);
}

bool ConfirmAddSyncIgnorePatterns(QWidget* parent, const QStringList& patterns)
{
    return AskYesNo(parent, Messages::ConfirmAddSyncIgnorePatterns(patterns), QMessageBox::Yes);
}

bool ExitMayProceed(QWidget* parent, const CloseReport& report, bool modified)
{
    QStringList failures;
    // A null exception_ptr means that step did not fail and is skipped; the settings error comes
    // before the save error in the text.
    for (const std::exception_ptr& failure : {report.settingsFailure, report.saveFailure})
        if (failure)
            failures << Messages::ErrorText(failure);
    if (failures.isEmpty())
        return true;
    const QString reasons = failures.join(QStringLiteral("\n\n"));
    // With only the settings failing there is nothing to decide, so the box just informs and the
    // exit goes on; `modified` merely selects the closing sentence.
    if (!report.saveFailure)
    {
        QMessageBox::warning(parent, Messages::ErrorCaption(),
                             reasons + QStringLiteral("\n\n") +
                                 (modified ? Messages::DatabaseChangesSaved() : Messages::DatabaseUnchanged()));
        return true;
    }
    // Closing anyway keeps the recovery file, so the next start still offers the changes.
    QMessageBox box(QMessageBox::Critical, Messages::ErrorCaption(),
                    reasons + QStringLiteral("\n\n") + Messages::ConfirmCloseWithoutSaving(),
                    QMessageBox::Yes | QMessageBox::No, parent);
    // Enter and Escape both give No, so closing without saving takes a deliberate Yes.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}
