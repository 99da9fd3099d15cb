#include "Unit1.h"
#include "error_report.h"

#include <QFile>

int main(int argc, char* argv[])
{
    TApplication::setApplicationName(QStringLiteral("Tarnwick"));
    TApplication application(argc, argv);
    ProgramData data;
    const std::string exeDir = QFile::encodeName(TApplication::applicationDirPath()).toStdString() + "/";
    TForm1 form(data, exeDir);
    form.show();
    return application.exec();
}
