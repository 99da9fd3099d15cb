#include "ui/messages.h"

#include "core/file_error.h"
#include "core/settings.h"

#include <QFile>
#include <array>
#include <clocale>
#include <cstring>
#include <locale.h>
#include <new>
#include <string_view>

namespace {
QString ShownPath(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// A step the core names in English, and the Russian verb for it. Some steps act on something that
// belongs to the file ("the owner and group of"), so the file's name follows them in the genitive.
struct ActionWords
{
    std::string_view english;
    const char* russian;
    bool namesFileInGenitive;
};

constexpr std::array kActions{
    ActionWords{"open", "открыть", false},
    ActionWords{"read", "прочитать", false},
    ActionWords{"write", "записать", false},
    ActionWords{"create", "создать", false},
    ActionWords{"lock", "заблокировать", false},
    ActionWords{"use", "использовать", false},
    ActionWords{"create a temporary file for", "создать временный файл для", true},
    ActionWords{"keep the owner and group of", "сохранить владельца и группу", true},
    ActionWords{"read the time of", "узнать время изменения", true},
    ActionWords{"create the lock file for", "создать файл блокировки для", true},
    ActionWords{"set the mode of", "установить права доступа", true},
};

struct KindWords
{
    std::string_view english;
    const char* accusative;
    const char* genitive;
};

constexpr std::array kKinds{
    KindWords{"database file", "файл базы", "файла базы"},
    KindWords{"settings file", "файл настроек", "файла настроек"},
    KindWords{"backup archive", "резервную копию", "резервной копии"},
    KindWords{"JSON file", "файл JSON", "файла JSON"},
    KindWords{"configuration folder", "папку конфигурации", "папки конфигурации"},
    KindWords{"settings folder", "папку настроек", "папки настроек"},
    KindWords{"data folder", "папку данных", "папки данных"},
    KindWords{"database folder", "папку базы", "папки базы"},
};

template <typename Words, std::size_t Count>
const Words* Find(const std::array<Words, Count>& table, std::string_view english)
{
    for (const Words& words : table)
        if (words.english == english)
            return &words;
    return nullptr;
}

QString FileErrorText(const FileError& error)
{
    const FileError::Parts& parts = error.parts();
    const ActionWords* action = Find(kActions, parts.action);
    const KindWords* kind = Find(kKinds, parts.kind);
    // A step the table does not know yet is still reported, in the core's own words.
    if (!action || !kind)
        return QString::fromLocal8Bit(error.what());
    const QString reason = parts.notRegularFile ? QStringLiteral("это не обычный файл, а папка, канал или устройство")
                                                : Messages::SystemReason(error.code().value());
    QString text = QStringLiteral("Не удалось %1 %2 «%3»: %4.")
                       .arg(QString::fromUtf8(action->russian),
                            QString::fromUtf8(action->namesFileInGenitive ? kind->genitive : kind->accusative),
                            ShownPath(parts.path), reason);
    if (parts.previousKept)
        text += QStringLiteral(" Прежний файл сохранён.");
    return text;
}

QString SettingsErrorText(const SettingsError& error)
{
    // The quoted line and its verdict stay exactly as the settings reader words them.
    return QStringLiteral("Файл настроек «%1»: строка %2: %3")
        .arg(ShownPath(error.path()))
        .arg(error.lineNumber())
        .arg(QString::fromLocal8Bit(error.what()));
}
} // namespace

namespace Messages {
QString ErrorCaption()
{
    return QStringLiteral("Ошибка");
}

QString ConfirmationCaption()
{
    return QStringLiteral("Подтверждение");
}

QString NotActiveCaption()
{
    return QStringLiteral("Не активно");
}

QString WrongPasswordOrDamagedFile()
{
    return QStringLiteral("Неверный пароль или файл повреждён");
}

QString PasswordsDiffer()
{
    return QStringLiteral("Пароли не совпадают");
}

QString DatabaseMenu()
{
    return QStringLiteral("База");
}

QString ChangePasswordMenuItem()
{
    return QStringLiteral("Сменить пароль…");
}

QString CurrentPasswordTitle()
{
    return QStringLiteral("Введите текущий пароль");
}

QString NewPasswordTitle()
{
    return QStringLiteral("Введите новый пароль");
}

QString RepeatPasswordTitle()
{
    return QStringLiteral("Повторите пароль");
}

QString PasswordChanged(int resealedArchives)
{
    return QStringLiteral("Пароль изменён, база сохранена. Резервных копий перешифровано: %1").arg(resealedArchives);
}

QString PasswordChangeDeclined()
{
    return QStringLiteral("Файл базы изменила другая программа. Пароль не изменён, файл оставлен как есть.");
}

QString BackupArchiveNotResealed(const std::string& path, const std::string& reason, bool removed)
{
    const QString what = QStringLiteral("Резервную копию %1 не удалось перешифровать новым паролем (%2).")
                             .arg(ShownPath(path), QString::fromStdString(reason));
    if (removed)
        return what + QStringLiteral(" Она удалена, чтобы старый пароль не открывал ни одной копии базы.");
    return what + QStringLiteral(" Удалить её тоже не удалось: старый пароль по-прежнему открывает её, удалите "
                                 "этот файл сами.");
}

QString SelectSectionFirst()
{
    return QStringLiteral("Сначала выберите раздел");
}

QString ConfirmDeleteRecord()
{
    return QStringLiteral("Вы уверены, что хотите удалить эту запись?");
}

QString DatabaseNameWithLineBreak()
{
    return QStringLiteral("Имя файла базы не может содержать перевод строки. Выберите другое имя.");
}

QString DatabaseOpenInAnotherCopy(const std::string& path)
{
    return QStringLiteral("База «%1» уже открыта в другой копии программы. Работайте в ней или закройте её и "
                          "запустите программу снова.")
        .arg(ShownPath(path));
}

QString ConfirmNewDatabaseForMissingFile(const std::string& path)
{
    return QStringLiteral("Файл базы «%1» не найден. Если он перемещён или лежит на отключённом диске, ответьте "
                          "«Нет» и верните его на место.\n\nСоздать здесь новую пустую базу?")
        .arg(ShownPath(path));
}

QString ConfirmRestoreUnsavedChanges(const QString& when)
{
    return QStringLiteral("Найдены несохранённые изменения от %1: программа не была закрыта как обычно.\n\n"
                          "Восстановить их?")
        .arg(when);
}

QString ConfirmOverwriteChangedDatabase(const std::string& path)
{
    return QStringLiteral("Файл базы «%1» изменила другая программа после того, как он был открыт.\n\nЗаписать "
                          "ваши изменения поверх него? Его нынешняя версия будет сохранена в резервной копии "
                          "(wb1.zip – wb3.zip). «Нет» оставит программу открытой, ничего не записав.")
        .arg(ShownPath(path));
}

QString RecoveryFileNotWritten(const QString& reason)
{
    return QStringLiteral("Файл восстановления не записан, изменения пока только в памяти. %1").arg(reason);
}

QString DatabaseChangesSaved()
{
    return QStringLiteral("Изменения базы сохранены.");
}

QString DatabaseUnchanged()
{
    return QStringLiteral("База не изменялась.");
}

QString ConfirmCloseWithoutSaving()
{
    return QStringLiteral("Закрыть программу без сохранения изменений?");
}

QString ProgramEndsWithoutFiles()
{
    return QStringLiteral("Программа завершается, ничего не прочитав и не записав.");
}

QString UnknownError()
{
    return QStringLiteral("Неизвестная ошибка");
}

QString ProtectedFormTip()
{
    return QStringLiteral("Ключ из пароля по Argon2id, записи зашифрованы и защищены от подмены. Файл смогут "
                          "открыть только программы, знающие этот формат. Старый формат (флажок снят) — только "
                          "для программ, которые знают лишь его.");
}

QString LegacyWhereProtected(const std::string& path)
{
    return QStringLiteral("Файл базы «%1» раньше был в защищённом формате, а сейчас он в старом формате. "
                          "Возможно, файл подменили.\n\nОставить защищённый формат (при выходе база будет "
                          "записана в нём под тем же паролем) или завершить программу, ничего не записывая?")
        .arg(ShownPath(path));
}

QString KeepProtectedFormButton()
{
    return QStringLiteral("Оставить защищённый формат");
}

QString StopWithoutWritingButton()
{
    return QStringLiteral("Завершить программу");
}

QString FindMenuItem()
{
    return QStringLiteral("&Найти…");
}

QString FindPlaceholder()
{
    return QStringLiteral("Найти раздел");
}

QString FindPreviousTip()
{
    return QStringLiteral("Предыдущий (Shift+Enter)");
}

QString FindNextTip()
{
    return QStringLiteral("Следующий (Enter)");
}

QString FindInHiddenValues()
{
    return QStringLiteral("искать в скрытых значениях");
}

QString FindNothing()
{
    return QStringLiteral("не найдено");
}

QString FindPosition(std::size_t number, std::size_t count)
{
    return QStringLiteral("%1 из %2").arg(number).arg(count);
}

QString FindWrappedToStart()
{
    return QStringLiteral("продолжено с начала");
}

QString FindWrappedToEnd()
{
    return QStringLiteral("продолжено с конца");
}

QString PasswordRecipeCaption()
{
    return QStringLiteral("Новый пароль");
}

QString PasswordLengthLabel()
{
    return QStringLiteral("Длина (символов):");
}

QString CharacterClassName(CharacterClass characterClass)
{
    switch (characterClass)
    {
    case CharacterClass::Lower:
        return QStringLiteral("строчные латинские буквы (a–z)");
    case CharacterClass::Upper:
        return QStringLiteral("прописные латинские буквы (A–Z)");
    case CharacterClass::Digits:
        return QStringLiteral("цифры (0–9)");
    case CharacterClass::Symbols:
        return QStringLiteral("знаки (!#%&*+-/?@_ и другие)");
    case CharacterClass::Cyrillic:
        return QStringLiteral("русские буквы (а–я, А–Я)");
    }
    return {};
}

QString PasswordStrength(int bits)
{
    return QStringLiteral("Стойкость: %1 бит").arg(bits);
}

QString PasswordNeedsACharacterClass()
{
    return QStringLiteral("Отметьте хотя бы один вид символов.");
}

QString ErrorText(const std::exception& error)
{
    if (const auto* fileError = dynamic_cast<const FileError*>(&error))
        return FileErrorText(*fileError);
    if (const auto* settingsError = dynamic_cast<const SettingsError*>(&error))
        return SettingsErrorText(*settingsError);
    if (dynamic_cast<const std::bad_alloc*>(&error))
        return QStringLiteral("Не хватает памяти.");
    return QStringLiteral("Непредвиденная ошибка: %1").arg(QString::fromLocal8Bit(error.what()));
}

QString ErrorText(const std::exception_ptr& error)
{
    try
    {
        std::rethrow_exception(error);
    }
    catch (const std::exception& caught)
    {
        return ErrorText(caught);
    }
}

QString SystemReason(int error)
{
    // The user's own locale, whatever the process's current one: glibc translates its reasons by it.
    static const locale_t userLocale = [] {
        const locale_t own = ::newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr));
        return own ? own : ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    }();
    return QString::fromLocal8Bit(::strerror_l(error, userLocale));
}
} // namespace Messages
