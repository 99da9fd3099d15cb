#include "Unit1.h"
#include "error_report.h"
#include "process_hardening.h"
#include "termination_signals.h"

#include <QFile>

int main(int argc, char* argv[])
{
    HardenProcess();
    TApplication::setApplicationName(QStringLiteral("Tarnwick"));
    TApplication application(argc, argv);
    TerminationSignals terminationSignals;

    ProgramData data;
    const std::string exeDir = QFile::encodeName(TApplication::applicationDirPath()).toStdString() + "/";
    TForm1 form(data, exeDir);
    terminationSignals.SetMainWindow(&form);
    form.show();
    return application.exec();
}
