#include "database_startup.h"

#include "files.h"
#include "recovery.h"

#include <QDateTime>
#include <QFile>
#include <QMessageBox>
#include <openssl/crypto.h>

namespace {
QString ShownPath(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// `safe` is the default answer: the one that loses nothing when Enter is pressed without reading.
bool AskYesNo(QWidget* parent, const QString& text, QMessageBox::StandardButton safe)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Подтверждение"), text, QMessageBox::Yes | QMessageBox::No,
                    parent);
    box.setDefaultButton(safe);
    return box.exec() == QMessageBox::Yes;
}
} // namespace

bool LockDatabase(QWidget* parent, ProgramData& data)
{
    if (data.lock.TryAcquire(data.db))
        return true;
    QMessageBox::critical(parent, QStringLiteral("Ошибка"),
                          QStringLiteral("База «%1» уже открыта в другой копии программы. Работайте в ней или "
                                         "закройте её и запустите программу снова.")
                              .arg(ShownPath(data.db.dbPath)));
    return false;
}

bool ConfirmMissingDatabase(QWidget* parent, const DatabasePath& db)
{
    if (PathExists(db.dbPath))
        return true;
    return AskYesNo(parent,
                    QStringLiteral("Файл базы «%1» не найден. Если он перемещён или лежит на отключённом "
                                   "диске, ответьте «Нет» и верните его на место.\n\nСоздать здесь новую "
                                   "пустую базу?")
                        .arg(ShownPath(db.dbPath)),
                    QMessageBox::No);
}

bool OfferRecoveredChanges(QWidget* parent, ProgramData& data)
{
    auto recovered = ReadRecoveryFile(data.db, data.key);
    if (!recovered)
        return false;
    const QString when = QDateTime::fromSecsSinceEpoch(recovered->written).toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    if (!AskYesNo(parent,
                  QStringLiteral("Найдены несохранённые изменения от %1: программа не была закрыта как "
                                 "обычно.\n\nВосстановить их?")
                      .arg(when),
                  QMessageBox::Yes))
    {
        for (std::string& line : recovered->body)
            OPENSSL_cleanse(line.data(), line.size());
        RemoveRecoveryFile(data.db);
        return false;
    }
    for (std::string& line : data.lines)
        OPENSSL_cleanse(line.data(), line.size());
    data.lines = std::move(recovered->body);
    return true;
}

bool ConfirmOverwriteChangedFile(QWidget* parent, const DatabasePath& db)
{
    return AskYesNo(parent,
                    QStringLiteral("Файл базы «%1» изменила другая программа после того, как он был "
                                   "открыт.\n\nЗаписать ваши изменения поверх него? Его нынешняя версия "
                                   "будет сохранена в резервной копии (wb1.zip – wb3.zip). «Нет» оставит "
                                   "программу открытой, ничего не записав.")
                        .arg(ShownPath(db.dbPath)),
                    QMessageBox::No);
}
