#include "database_startup.h"

#include "files.h"
#include "messages.h"
#include "recovery.h"

#include <QDateTime>
#include <QMessageBox>

namespace {
// `safe` is the default answer: the one that loses nothing when Enter is pressed without reading.
bool AskYesNo(QWidget* parent, const QString& text, QMessageBox::StandardButton safe)
{
    QMessageBox box(QMessageBox::Question, Messages::ConfirmationCaption(), text, QMessageBox::Yes | QMessageBox::No,
                    parent);
    box.setDefaultButton(safe);
    return box.exec() == QMessageBox::Yes;
}
} // namespace

bool LockDatabase(QWidget* parent, ProgramData& data)
{
    if (data.lock.TryAcquire(data.db))
        return true;
    QMessageBox::critical(parent, Messages::ErrorCaption(), Messages::DatabaseOpenInAnotherCopy(data.db.dbPath));
    return false;
}

bool ConfirmMissingDatabase(QWidget* parent, const DatabasePath& db)
{
    if (PathExists(db.dbPath))
        return true;
    return AskYesNo(parent, Messages::ConfirmNewDatabaseForMissingFile(db.dbPath), QMessageBox::No);
}

bool OfferRecoveredChanges(QWidget* parent, ProgramData& data)
{
    auto recovered = ReadRecoveryFile(data.db, data.key);
    if (!recovered)
        return false;
    const QString when = QDateTime::fromSecsSinceEpoch(recovered->written).toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    if (!AskYesNo(parent, Messages::ConfirmRestoreUnsavedChanges(when), QMessageBox::Yes))
    {
        RemoveRecoveryFile(data.db);
        return false;
    }
    data.body = std::move(recovered->body);
    return true;
}

bool ConfirmOverwriteChangedFile(QWidget* parent, const DatabasePath& db)
{
    return AskYesNo(parent, Messages::ConfirmOverwriteChangedDatabase(db.dbPath), QMessageBox::No);
}
