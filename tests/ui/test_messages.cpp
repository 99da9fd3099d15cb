/*
 * Checks the Russian texts that Messages produces for errors, the find bar and the password
 * generator. Two tests are driven by tables: Qt Test first calls the slot whose name ends in
 * _data, then calls the slot of the plain name once for each row, which reads its columns by name.
 * File errors go through TextOf, which wraps an errno value, an action and a kind in a FileError
 * and returns the finished sentence. The expected system reason comes from Reason, so these rows
 * hold in whatever language the system words its errors.
 */
#include "core/file_error.h"
#include "core/settings.h"
#include "form_fixture.h"
#include "ui/messages.h"

#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

namespace {
// Every kind of file and every step the core names in its errors.
const char* const kKinds[] = {"database file",   "settings file",        "preferences file", "backup archive",
                              "JSON file",       "configuration folder", "settings folder",  "data folder",
                              "database folder", "recovery file",        "lock file"};
// The words must match the core's spelling exactly, because a sentence is chosen by them; an
// action with no sentence falls back to English, as the "mangle" row below shows.
const char* const kActions[] = {"open",
                                "read",
                                "write",
                                "create",
                                "lock",
                                "use",
                                "create a temporary file for",
                                "keep the owner and group of",
                                "read the time of",
                                "create the lock file for",
                                "set the mode of"};

// Cyrillic letters check that the path survives the trip to file name bytes and back. The Latin
// parts, such as "home" and "twk", are why the test for leftover English removes the path first.
const QString kPath = QStringLiteral("/home/анна/пароли.twk");

// The C library gives the text as bytes in the locale's encoding, hence the local 8-bit decoding.
// The result is copied into a QString at once, since a later strerror call may overwrite the
// buffer.
QString Reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Builds the error as the core would, with the path as encoded bytes, and returns the text by
// value. Callers may therefore pass pointers into temporaries that live only until the end of the
// calling statement.
QString TextOf(int error, const char* action, const char* kind, bool notRegularFile, bool previousKept)
{
    return Messages::ErrorText(
        FileError(error, {action, kind, QFile::encodeName(kPath).toStdString(), notRegularFile, previousKept}));
}
} // namespace

// The window's message texts: each error said in Russian, naming the file and what was kept.
class MessagesTest : public QObject
{
    Q_OBJECT

private slots:
    void everyStepOnEveryKindIsOneRussianSentence_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("previousKept");
        // Crosses 11 actions, 11 kinds and both values of kept into 242 rows. The row name spells
        // out the combination, for example "write database file, kept", so a failure names its
        // case.
        for (const char* action : kActions)
            for (const char* kind : kKinds)
                for (const bool kept : {false, true})
                    QTest::addRow("%s %s%s", action, kind, kept ? ", kept" : "")
                        << QString::fromLatin1(action) << QString::fromLatin1(kind) << kept;
    }

    void everyStepOnEveryKindIsOneRussianSentence()
    {
        QFETCH(QString, action);
        QFETCH(QString, kind);
        QFETCH(bool, previousKept);
        // The byte arrays made by toLatin1 last until this statement ends, which covers the whole
        // call to TextOf.
        const QString text =
            TextOf(ENOSPC, action.toLatin1().constData(), kind.toLatin1().constData(), false, previousKept);
        QVERIFY2(text.startsWith(QStringLiteral("Не удалось ")), qPrintable(text));
        // Ties the parts together in order: the path in its quotes, a colon, the system's reason
        // and a full stop.
        QVERIFY2(text.contains(QStringLiteral("«") + kPath + QStringLiteral("»: ") + Reason(ENOSPC) + '.'),
                 qPrintable(text));
        // Comparing with the flag checks both directions: the closing sentence must be there when
        // the previous file was kept and absent when it was not.
        QCOMPARE(text.endsWith(QStringLiteral(" Прежний файл сохранён.")), previousKept);
        // Nothing of the core's English wording is left outside the path and the system's reason.
        QString words = text;
        // The reason goes too, because in an English locale it consists of Latin words.
        words.remove(kPath).remove(Reason(ENOSPC));
        // Three Latin letters in a row count as a leftover word. Rows for the JSON file are let
        // through, since that kind's own name is a run of four.
        QVERIFY2(!words.contains(QRegularExpression(QStringLiteral("[A-Za-z]{3,}"))) ||
                     kind.contains(QStringLiteral("JSON")),
                 qPrintable(text));
    }

    void sentencesReadAsWritten_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Passing both values to one arg call fills the markers in a single pass, so a percent
        // sign inside the path or reason could not be mistaken for a marker.
        QTest::newRow("failed save") << TextOf(ENOSPC, "write", "database file", false, true)
                                     << QStringLiteral("Не удалось записать файл базы «%1»: %2. Прежний файл сохранён.")
                                            .arg(kPath, Reason(ENOSPC));
        QTest::newRow("temporary file of an archive")
            << TextOf(EACCES, "create a temporary file for", "backup archive", false, false)
            << QStringLiteral("Не удалось создать временный файл для резервной копии «%1»: %2.")
                   .arg(kPath, Reason(EACCES));
        // With notRegularFile set, the fixed explanation takes the place of the system's reason,
        // so the text for EINVAL does not appear.
        QTest::newRow("settings that are a FIFO")
            << TextOf(EINVAL, "read", "settings file", true, false)
            << QStringLiteral("Не удалось прочитать файл настроек «%1»: это не обычный файл, а папка, канал или "
                              "устройство.")
                   .arg(kPath);
        // TextOf fills only the first five fields, so this row builds the FileError itself to set
        // the sixth. That flag replaces the text for ELOOP with the explanation about links.
        QTest::newRow("link beside the database")
            << Messages::ErrorText(FileError(ELOOP, {"write", "recovery file", "/p.unsaved", false, false, true}))
            << QStringLiteral("Не удалось записать файл восстановления «/p.unsaved»: на этом месте символическая "
                              "ссылка, а через ссылку программа пишет только сам файл базы.");
        QTest::newRow("lock file closed to the user")
            << TextOf(EACCES, "open", "lock file", false, false)
            << QStringLiteral("Не удалось открыть файл блокировки «%1»: %2.").arg(kPath, Reason(EACCES));
        QTest::newRow("restore question")
            << Messages::ConfirmRestoreUnsavedChanges(QStringLiteral("16.12.2026 18:46"), 12)
            << QStringLiteral("Найдены несохранённые изменения этой базы от 16.12.2026 18:46 (разделов: 12): "
                              "программа не была закрыта как обычно.\n\nВосстановить их?");
        QTest::newRow("lock") << TextOf(EIO, "lock", "database file", false, false)
                              << QStringLiteral("Не удалось заблокировать файл базы «%1»: %2.").arg(kPath, Reason(EIO));
        // Only the frame around the file and line number is Russian; the detail after the second
        // colon stays in the core's English.
        QTest::newRow("settings line")
            << Messages::ErrorText(SettingsError("/opt/tarnwick/nastr.tkv", 4, "abc"))
            << QStringLiteral("Файл настроек «/opt/tarnwick/nastr.tkv»: строка 4: \"abc\" is an invalid integer");
        // Running out of memory gets a fixed sentence without the exception's own text, while an
        // exception of no special type, in the next row, has its what() text put after a general
        // prefix.
        QTest::newRow("no memory") << Messages::ErrorText(std::bad_alloc()) << QStringLiteral("Не хватает памяти.");
        QTest::newRow("anything else") << Messages::ErrorText(std::runtime_error("zip failed"))
                                       << QStringLiteral("Непредвиденная ошибка: zip failed");
        // The fallback is the complete English sentence, with the note about the kept file before
        // the colon, rather than a mixture of both languages.
        QTest::newRow("a step no sentence knows keeps the core's words")
            << Messages::ErrorText(FileError(ENOSPC, {"mangle", "database file", "/p", false, true}))
            << QStringLiteral("Cannot mangle database file /p (the previous file was kept): ") + Reason(ENOSPC);
        // The find bar and the password generator take their texts from the table too.
        QTest::newRow("find menu item") << Messages::FindMenuItem() << QStringLiteral("&Найти…");
        QTest::newRow("find position") << Messages::FindPosition(3, 12) << QStringLiteral("3 из 12");
        QTest::newRow("nothing found") << Messages::FindNothing() << QStringLiteral("не найдено");
        QTest::newRow("wrapped to the start")
            << Messages::FindWrappedToStart() << QStringLiteral("продолжено с начала");
        QTest::newRow("wrapped to the end") << Messages::FindWrappedToEnd() << QStringLiteral("продолжено с конца");
        QTest::newRow("hidden values box")
            << Messages::FindInHiddenValues() << QStringLiteral("искать в скрытых значениях");
        QTest::newRow("strength") << Messages::PasswordStrength(39) << QStringLiteral("Стойкость: 39 бит");
        QTest::newRow("Cyrillic letters")
            << Messages::CharacterClassName(CharacterClass::Cyrillic) << QStringLiteral("русские буквы (а–я, А–Я)");
    }

    // Every kind of character has a name of its own in the generator's dialog.
    void everyCharacterClassHasItsOwnName()
    {
        QStringList names;
        for (const CharacterClass characterClass : kAllCharacterClasses)
            names << Messages::CharacterClassName(characterClass);
        // Repeats are dropped in place, so the size stays equal to the number of classes only if
        // no two names match.
        names.removeDuplicates();
        QCOMPARE(names.size(), static_cast<qsizetype>(std::size(kAllCharacterClasses)));
        // A single empty name would pass the size check as one more distinct string, so it is
        // ruled out separately.
        QVERIFY(!names.contains(QString()));
    }

    // The texts were already built while the table was filled; only the comparison is left here.
    void sentencesReadAsWritten()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }

    // The process runs in the user's locale (the application sets it), so both agree.
    void systemReasonIsTheSystemsOwn()
    {
        for (const int error : {ENOENT, EACCES, ENOSPC, EROFS, EISDIR})
            QCOMPARE(Messages::SystemReason(error), Reason(error));
    }
};

TARNWICK_UI_TEST_MAIN(MessagesTest)
#include "test_messages.moc"
