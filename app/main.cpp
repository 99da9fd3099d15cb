#include "app/program_folders.h"
#include "app/termination_signals.h"
#include "core/process_hardening.h"
#include "core/protected_paths.h"
#include "ui/Unit1.h"
#include "ui/application.h"
#include "ui/error_report.h"
#include "ui/messages.h"

#include <QFile>
#include <QStandardPaths>
#include <exception>
#include <openssl/crypto.h>

namespace {
std::string FolderPath(const QString& folder)
{
    return QFile::encodeName(folder).toStdString();
}
} // namespace

int main(int argc, char* argv[])
{
    HardenProcess();
    // The crypto library would otherwise tear itself down in an exit handler of its own, before the last
    // recovery write that runs when the display goes away and Qt ends the process through exit().
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    TApplication::setApplicationName(QStringLiteral("Tarnwick"));
    TApplication::setDesktopFileName(QStringLiteral(TARNWICK_APP_ID));
    TApplication application(argc, argv);
    TerminationSignals terminationSignals;

    ProgramFolders folders;
    try
    {
        folders =
            ChooseProgramFolders(FolderPath(TApplication::applicationDirPath()) + "/",
                                 FolderPath(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)),
                                 FolderPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)));
    }
    catch (const std::exception& error)
    {
        ShowErrorReport(nullptr,
                        Messages::ErrorText(error) + QStringLiteral("\n") + Messages::ProgramEndsWithoutFiles());
        return 1;
    }
    Session session;
    session.SetStateFolder(UserStateFolder());
    TForm1 form(session, folders.settingsDir, folders.databaseDir);
    terminationSignals.SetMainWindow(&form);
    form.show();
    return application.exec();
}
