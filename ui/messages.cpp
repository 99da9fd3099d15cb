/*
 * Builds the Russian texts the window shows, either fixed or with paths, counts and reasons put
 * into numbered markers. An exception enters through ErrorText, which picks the wording by its
 * dynamic type. A FileError has its English step and file kind looked up in two tables and joined
 * into one sentence, with SystemReason giving the cause unless the kind of path already explains
 * the failure. The merge reports share one summary, MergeTaken. Nothing is kept between calls
 * except the locale that SystemReason creates on its first use.
 */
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
// Decodes the path's bytes by Qt's rule for file names. The result is for display: bytes that
// don't decode are replaced, so it must not be turned back into a path to open.
QString ShownPath(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// A step the core names in English, and the Russian verb for it. Some steps act on something that
// belongs to the file ("the owner and group of"), so the file's name follows them in the genitive.
struct ActionWords
{
    // The lookup key, compared in full and case-sensitively with the action in the error.
    // Rewording a step in the core without changing it here sends that error down the untranslated
    // path.
    std::string_view english;
    const char* russian;
    bool namesFileInGenitive;
};

// The array's size is deduced from its rows, so a new step needs only a new line. The flag is true
// where the Russian phrase ends in a preposition or a noun that governs the file, as in "создать
// временный файл для" + "файла базы". It is false where the file is the verb's direct object, as
// in "открыть" + "файл базы".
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
    ActionWords{"move", "переместить", false},
};

// A kind of file or folder in the two Russian cases the sentence can need. Both forms are stored
// because the endings can't be derived: "резервную копию" becomes "резервной копии", while "файл
// JSON" becomes "файла JSON".
struct KindWords
{
    std::string_view english;
    const char* accusative;
    const char* genitive;
};

constexpr std::array kKinds{
    KindWords{"database file", "файл базы", "файла базы"},
    KindWords{"settings file", "файл настроек", "файла настроек"},
    KindWords{"preferences file", "файл параметров", "файла параметров"},
    KindWords{"backup archive", "резервную копию", "резервной копии"},
    KindWords{"JSON file", "файл JSON", "файла JSON"},
    KindWords{"configuration folder", "папку конфигурации", "папки конфигурации"},
    KindWords{"settings folder", "папку настроек", "папки настроек"},
    KindWords{"data folder", "папку данных", "папки данных"},
    KindWords{"database folder", "папку базы", "папки базы"},
    KindWords{"conflict copy", "конфликтующую копию", "конфликтующей копии"},
    KindWords{"conflicts folder", "папку конфликтов", "папки конфликтов"},
    KindWords{"ignore file", "файл исключений", "файла исключений"},
    KindWords{"recovery file", "файл восстановления", "файла восстановления"},
    KindWords{"lock file", "файл блокировки", "файла блокировки"},
};

// Scans either table from the top for an exact match on `english`; both row types have that field.
// The pointer leads into a constant table that lives as long as the program, so callers may keep
// it. No match gives null, which the caller must test.
template <typename Words, std::size_t Count>
const Words* Find(const std::array<Words, Count>& table, std::string_view english)
{
    for (const Words& words : table)
        if (words.english == english)
            return &words;
    return nullptr;
}

// Puts a file error together from its parts. For example, action "open", kind "database file" and
// path "/a/b.db" give "Не удалось открыть файл базы «/a/b.db»: " and then the reason. Both words
// must be found: one unknown word alone is enough to fall back to the error's own text, since half
// a translated sentence would not read as Russian.
QString FileErrorText(const FileError& error)
{
    const FileError::Parts& parts = error.parts();
    const ActionWords* action = Find(kActions, parts.action);
    const KindWords* kind = Find(kKinds, parts.kind);
    // A step the table does not know yet is still reported, in the core's own words.
    if (!action || !kind)
        return QString::fromLocal8Bit(error.what());
    // The two flags come before the error code: when either is set, the code is not consulted. A
    // symbolic link wins if both are set.
    const QString reason = parts.symbolicLink
                               ? QStringLiteral("на этом месте символическая ссылка, а через ссылку программа "
                                                "пишет только сам файл базы")
                           : parts.notRegularFile ? QStringLiteral("это не обычный файл, а папка, канал или устройство")
                                                  : Messages::SystemReason(error.code().value());
    // One arg call with four strings fills the markers in a single pass. A path such as "/a/%4.db"
    // therefore stays as it is; with chained calls, the "%4" in it would be taken for a marker and
    // replaced by the reason.
    QString text = QStringLiteral("Не удалось %1 %2 «%3»: %4.")
                       .arg(QString::fromUtf8(action->russian),
                            QString::fromUtf8(action->namesFileInGenitive ? kind->genitive : kind->accusative),
                            ShownPath(parts.path), reason);
    // Added only when the error itself says the earlier file was kept; otherwise the text makes no
    // statement about it.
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
// Summarises a merge as a lower-case clause to be set after a colon or a heading. With 2 sections
// added, none removed, 1 updated and 1 conflict it reads "добавлено разделов: 2, удалено: 0,
// изменено: 1. Сохранено конфликтов: 1 (…)." It ends with its own full stop, so callers add none.
QString MergeTaken(const MergeReport& report)
{
    QString text = QStringLiteral("добавлено разделов: %1, удалено: %2, изменено: %3")
                       .arg(report.sectionsAdded)
                       .arg(report.sectionsRemoved)
                       .arg(report.sectionsUpdated);
    // The first three counts are shown even when zero; this one and the next appear only when they
    // have something to tell.
    if (report.sectionsKeptOverDeletion != 0)
        text += QStringLiteral(", оставлено вопреки удалению: %1").arg(report.sectionsKeptOverDeletion);
    if (report.sectionsOnOneSideOnly != 0)
        text += QStringLiteral(", без общей резервной копии оставлено разделов одной стороны: %1")
                    .arg(report.sectionsOnOneSideOnly);
    // The arg call applies to this literal alone, not to the text gathered before it.
    return text + QStringLiteral(". Сохранено конфликтов: %1 (их значения добавлены с пометкой «конфликт»).")
                      .arg(report.Conflicts());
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

// One text for both causes. The password change dialog shows it when the current password is
// refused.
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

// The count stands after a colon, so the noun need not agree with it: 1, 2 and 5 all read
// correctly. Other counted messages here use the same form.
QString PasswordChanged(int resealedArchives)
{
    return QStringLiteral("Пароль изменён, база сохранена. Резервных копий перешифровано: %1").arg(resealedArchives);
}

QString PasswordChangeDeclined()
{
    return QStringLiteral("Файл базы изменила другая программа. Пароль не изменён, файл оставлен как есть.");
}

// The path is decoded as a file name but `reason` as UTF-8, so the two strings may differ in
// encoding. The reason goes inside brackets and needs no full stop of its own.
QString BackupArchiveNotResealed(const std::string& path, const std::string& reason, bool removed)
{
    const QString what = QStringLiteral("Резервную копию %1 не удалось перешифровать новым паролем (%2).")
                             .arg(ShownPath(path), QString::fromStdString(reason));
    // The two endings differ in what the user must do. A removed archive needs nothing more; one
    // that remains still opens with the old password, so the text asks the user to delete it.
    if (removed)
        return what + QStringLiteral(" Она удалена, чтобы старый пароль не открывал ни одной копии базы.");
    return what + QStringLiteral(" Удалить её тоже не удалось: старый пароль по-прежнему открывает её, удалите "
                                 "этот файл сами.");
}

QString ConfirmMergeConflictCopies(std::size_t count)
{
    return QStringLiteral("Найдены конфликтующие копии базы (%1) от синхронизации. Объединить их с базой?").arg(count);
}

// Expects `report` to hold the totals for all merged copies, since it is printed once beside their
// number.
QString ConflictCopiesMerged(std::size_t merged, const MergeReport& report, const std::string& folder)
{
    // There is no full stop after %2 because the summary brings its own. The number is filled in
    // first; the summary and the folder then go in together, so a percent sign in the folder's
    // name is not taken for a marker.
    return QStringLiteral("Объединено копий: %1. Взято из них: %2\n\nКопии перенесены в папку «%3»; база будет "
                          "сохранена при выходе.")
        .arg(merged)
        .arg(MergeTaken(report), ShownPath(folder));
}

// Lists the paths one to a line under a heading. An empty list would leave the heading with
// nothing below it, so call it only when some copy was refused.
QString ConflictCopiesNotOpened(const std::vector<std::string>& paths)
{
    QStringList shown;
    for (const std::string& path : paths)
        shown << ShownPath(path);
    return QStringLiteral("Паролем базы не открываются, оставлены на месте без изменений:\n%1")
        .arg(shown.join(QLatin1Char('\n')));
}

// Explains three answers by the words on their buttons. «Объединить» must stay equal to what
// MergeAnswer returns, or the text would describe a button the user can't find.
// ConfirmOverwriteChangedDatabase is the same question without the merge, and both spell out the
// archive names.
QString ConfirmMergeChangedDatabase(const std::string& path)
{
    return QStringLiteral("Файл базы «%1» изменила другая программа после того, как он был открыт.\n\n«Объединить» "
                          "добавит её изменения к вашим, «Да» запишет ваши изменения поверх них; в обоих случаях его "
                          "нынешняя версия будет сохранена в резервной копии (wb1.zip – wb3.zip). «Нет» оставит "
                          "программу открытой, ничего не записав.")
        .arg(ShownPath(path));
}

QString MergeAnswer()
{
    return QStringLiteral("Объединить");
}

QString ProtectedFormMenuItem()
{
    return QStringLiteral("Защищённый формат…");
}

QString MergeWithFileMenuItem()
{
    return QStringLiteral("Объединить с файлом…");
}

QString MergeFileDialogTitle()
{
    return QStringLiteral("Укажите копию базы для объединения");
}

QString OtherFilePasswordPrompt(const std::string& path)
{
    return QStringLiteral("Паролем базы файл «%1» не открывается. Введите его пароль:").arg(ShownPath(path));
}

// With `same` set, the report is ignored and the text promises no save. Otherwise the summary ends
// its own sentence, which is why the next one follows %2 after just a space.
QString MergedWithFile(const std::string& path, bool same, const MergeReport& report)
{
    if (same)
        return QStringLiteral("Файл «%1» содержит то же, что и база: объединять нечего.").arg(ShownPath(path));
    return QStringLiteral("Файл «%1» объединён с базой: %2 База будет сохранена при выходе.")
        .arg(ShownPath(path), MergeTaken(report));
}

QString FileIsTheDatabaseItself()
{
    return QStringLiteral("Это сам файл базы: объединять его с собой не нужно.");
}

// Shows the patterns one to a line, so the user sees exactly what would be added before agreeing.
// SyncIgnorePatternsAdded lists them on a single line with commas.
QString ConfirmAddSyncIgnorePatterns(const QStringList& patterns)
{
    return QStringLiteral("Папка базы синхронизируется программой Syncthing, но её файл .stignore не исключает "
                          "служебные файлы, которые программа хранит рядом с базой:\n%1\n\nДобавить их в "
                          ".stignore, чтобы они оставались на этом устройстве?")
        .arg(patterns.join(QLatin1Char('\n')));
}

QString SyncIgnorePatternsAdded(const QStringList& patterns)
{
    return QStringLiteral("В .stignore добавлено: %1").arg(patterns.join(QStringLiteral(", ")));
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

// `when` is inserted as given, so the caller formats the date. The count is cast to a type for
// which QString::arg has an exact overload, whatever std::size_t is on the platform.
QString ConfirmRestoreUnsavedChanges(const QString& when, std::size_t sections)
{
    return QStringLiteral("Найдены несохранённые изменения этой базы от %1 (разделов: %2): программа не была "
                          "закрыта как обычно.\n\nВосстановить их?")
        .arg(when)
        .arg(static_cast<qulonglong>(sections));
}

QString ConfirmOverwriteChangedDatabase(const std::string& path)
{
    return QStringLiteral("Файл базы «%1» изменила другая программа после того, как он был открыт.\n\nЗаписать "
                          "ваши изменения поверх него? Его нынешняя версия будет сохранена в резервной копии "
                          "(wb1.zip – wb3.zip). «Нет» оставит программу открытой, ничего не записав.")
        .arg(ShownPath(path));
}

// `reason` follows as a sentence of its own, so it should be a complete one with its full stop,
// such as the text ErrorText gives for a file error.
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

// The question offers two ways out, worded like the labels from KeepProtectedFormButton and
// StopWithoutWritingButton. Change the three together.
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

// The ampersand is not shown as such: in a Qt menu it makes the next letter, "Н", the item's
// keyboard mnemonic.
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

// Match 3 of 12 reads "3 из 12". The caller passes a number counted from 1; nothing is added to it
// here.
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

QString LockMenuItem()
{
    return QStringLiteral("Заблокировать");
}

QString PreferencesMenuItem()
{
    return QStringLiteral("Параметры…");
}

QString UnlockPrompt()
{
    return QStringLiteral("Введите пароль");
}

QString UnlockButton()
{
    return QStringLiteral("Разблокировать");
}

QString NotLocked(const QString& reason)
{
    return QStringLiteral("Окно не заблокировано: не удалось записать файл несохранённых изменений, а без него "
                          "изменения пропали бы.\n%1")
        .arg(reason);
}

QString ChangesLostWhileLocked()
{
    return QStringLiteral("Пока окно было заблокировано, файл несохранённых изменений удалили или подменили. "
                          "Изменения после последнего сохранения потеряны; открыто то, что записано в файле базы.");
}

QString PasswordRecipeCaption()
{
    return QStringLiteral("Новый пароль");
}

QString PasswordLengthLabel()
{
    return QStringLiteral("Длина (символов):");
}

// The switch has no default, so a compiler that checks enum switches can point out a class added
// without a name. The name labels that class's check box in the password recipe dialog.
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
    // Reached only by a value outside the listed classes; it gives an empty label.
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

// Tries the specific types first and falls back to the general wording, the only branch that calls
// the error unexpected. The casts are made on pointers, so a type that doesn't match gives null
// instead of throwing.
QString ErrorText(const std::exception& error)
{
    if (const auto* fileError = dynamic_cast<const FileError*>(&error))
        return FileErrorText(*fileError);
    if (const auto* settingsError = dynamic_cast<const SettingsError*>(&error))
        return SettingsErrorText(*settingsError);
    // The text is a literal built into the program, so showing it needs no memory for its
    // characters just when memory has run out.
    if (dynamic_cast<const std::bad_alloc*>(&error))
        return QStringLiteral("Не хватает памяти.");
    return QStringLiteral("Непредвиденная ошибка: %1").arg(QString::fromLocal8Bit(error.what()));
}

// Rethrows the stored exception to recover its type, then uses the overload above. The pointer
// must not be null, as std::rethrow_exception requires. Something thrown that is not a
// std::exception is not caught here and goes on to the caller.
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

// The locale is created once, on the first call, and threads arriving meanwhile wait for it. It is
// never freed because every later call uses it.
QString SystemReason(int error)
{
    // The user's own locale, whatever the process's current one: glibc translates its reasons by it.
    static const locale_t userLocale = [] {
        // The empty name takes the locale from the environment, such as LC_ALL or LANG. If that
        // names a locale the system doesn't have, newlocale returns null, and the "C" locale is
        // used instead so that strerror_l still gets a valid one.
        const locale_t own = ::newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr));
        return own ? own : ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    }();
    // The text is copied into the QString at once, because the buffer strerror_l returns may be
    // overwritten by a later call.
    return QString::fromLocal8Bit(::strerror_l(error, userLocale));
}

QString PreferencesTitle()
{
    return QStringLiteral("Параметры");
}

QString IdleMinutesLabel()
{
    return QStringLiteral("Блокировать после бездействия, минут:");
}

QString NeverLock()
{
    return QStringLiteral("никогда");
}

QString LockWithScreen()
{
    return QStringLiteral("Блокировать вместе с экраном");
}
} // namespace Messages
