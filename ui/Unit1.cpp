#include "ui/Unit1.h"

#include "ui/Unit2.h"
#include "ui/edit_actions.h"
#include "ui/error_report.h"
#include "ui/find_bar.h"
#include "ui/messages.h"
#include "ui/recovery_writer.h"
#include "ui/session_questions.h"
#include "ui/tool_buttons.h"
#include "ui/window_placement.h"
#include "ui_Unit1.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <new>

namespace {
constexpr int kDesignedPageControlHeight = 177;
// Changes reach the recovery file at most this long after they are made.
constexpr int kRecoveryDelayMilliseconds = 1000;

// The first run's choice: an existing file or a new name (".twk" added when it has no extension);
// without a choice the database is "my.twk" in `databaseDir`, where the dialog opens.
std::string ChooseDatabaseFile(QWidget* parent, const std::string& databaseDir)
{
    // Qt's own dialog reads and writes its history and last folder in QtProject.conf of the user's config
    // folder. While ours lives, that file is looked for in a private temporary folder removed afterwards, so
    // the folders of a password database are remembered nowhere but in the program's own settings.
    struct UserSettingsInTemporaryFolder
    {
        QTemporaryDir folder;
        UserSettingsInTemporaryFolder()
        {
            QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
        }
        ~UserSettingsInTemporaryFolder()
        {
            QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                               QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
        }
    } dialogSettings;
    QFileDialog dialog(parent, QStringLiteral("Укажите файл базы паролей или напишите новое имя"));
    dialog.setObjectName(QStringLiteral("OpenDialog1"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters({QStringLiteral("Tarnwick (*.twk)"), QStringLiteral("Все файлы (*.*)")});
    dialog.setDefaultSuffix(QStringLiteral("twk"));
    dialog.setDirectory(QFile::decodeName(QByteArray::fromStdString(databaseDir)));
    while (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
    {
        const QString chosen = dialog.selectedFiles().constFirst();
        // The settings file keeps the path on one line: a line break in it would shift every size.
        if (!chosen.contains(QLatin1Char('\n')) && !chosen.contains(QLatin1Char('\r')))
            return QFile::encodeName(chosen).toStdString();
        QMessageBox::critical(parent, Messages::ErrorCaption(), Messages::DatabaseNameWithLineBreak());
    }
    return databaseDir + "my.twk";
}
} // namespace

TForm1::TForm1(Session& session, const std::string& exeDir, QWidget* parent) : TForm1(session, exeDir, exeDir, parent)
{
}

TForm1::TForm1(Session& session, std::string settingsDir, std::string databaseDir, QWidget* parent)
    : QMainWindow(parent), session_(session), settingsDir_(std::move(settingsDir)),
      databaseDir_(std::move(databaseDir)), ui(std::make_unique<Ui::TForm1>())
{
    ui->setupUi(this);
    CreateLockView();
    StatusPanel0 = new QLabel(this);
    StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    StatusPanel0->setFixedWidth(50);
    ui->StatusBar1->addWidget(StatusPanel0);
    FormPanel = new QLabel(this);
    FormPanel->setObjectName(QStringLiteral("FormPanel"));
    ui->StatusBar1->addWidget(FormPanel);
    recoveryWriter_ = new RecoveryWriter(
        session_,
        [this](const QString& reason) { ui->StatusBar1->showMessage(Messages::RecoveryFileNotWritten(reason)); },
        kRecoveryDelayMilliseconds, this);
    // The page control keeps its height when the window grows; the tree takes the rest.
    ui->Splitter1->setStretchFactor(0, 1);
    ui->Splitter1->setStretchFactor(1, 0);
    ui->Splitter1->setSizes({height(), kDesignedPageControlHeight});
    UseDesktopIconTheme();
    CreateToolButtons();
    findBar_ = InstallFindBar(this, ui->MenuItem1, session_.karts, ui->TreeView1, ui->StringGrid1);
    new EditActions({ui->EditCut1, ui->EditCopy1, ui->EditPaste1, ui->EditSelectAll1, ui->EditUndo1, ui->EditDelete1},
                    this);

    ConnectFrame();
    ConnectTreePanel();
    ConnectCardPanel();
    ConnectNotesPanel();
    CreateDatabaseMenu();

    try
    {
        FormCreate();
    }
    catch (const std::exception& error)
    {
        // Without settings nothing is known about the database: end the run and write nothing.
        setEnabled(false);
        ShowErrorReport(this, Messages::ErrorText(error));
    }
}

TForm1::~TForm1()
{
    // Taking the window down closes a cell editor that is still open, whose end would otherwise reach
    // the handlers of a window already half destroyed.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
}

void TForm1::CreateToolButtons()
{
    ToolButton1 = AddToolButton(ui->ToolBar1, "ToolButton1", QStringLiteral("Добавить раздел"), "document-new",
                                QStyle::SP_FileIcon);
    ToolButton2 = AddToolButton(ui->ToolBar1, "ToolButton2", QStringLiteral("Добавить подраздел"), "folder-new",
                                QStyle::SP_FileDialogNewFolder);
    ToolButton8 =
        AddToolButton(ui->ToolBar1, "ToolButton8",
                      QStringLiteral("Удаление ветки\r\nнельзя удалить ветку, у которой есть зависимые ветки"),
                      "edit-delete", QStyle::SP_TrashIcon);
    ToolButton9 = AddToolButton(ui->ToolBar1, "ToolButton9",
                                QStringLiteral("Сохранить состояние развёрнутых/свёрнутых элементов"), "document-save",
                                QStyle::SP_DialogSaveButton);
    ui->ToolBar1->addSeparator()->setObjectName(QStringLiteral("ToolButton3"));
    ToolButton4 = AddToolButton(ui->ToolBar1, "ToolButton4", QStringLiteral("Поверх всех окон"), "go-top",
                                QStyle::SP_TitleBarShadeButton, true);

    ToolButton10 = AddToolButton(ui->ToolBar2, "ToolButton10", QStringLiteral("Копировать значение в буфер обмена"),
                                 "edit-copy", QStyle::SP_DialogApplyButton);
    ToolButton5 = AddToolButton(ui->ToolBar2, "ToolButton5", QStringLiteral("Редактировать"), "accessories-text-editor",
                                QStyle::SP_FileDialogDetailedView, true);
    ToolButton7 =
        AddToolButton(ui->ToolBar2, "ToolButton7", QStringLiteral("Добавить"), "list-add", QStyle::SP_ArrowDown);
    ToolButton7->setEnabled(false);
    ToolButton6 = AddToolButton(ui->ToolBar2, "ToolButton6", QStringLiteral("Удалить"), "list-remove",
                                QStyle::SP_DialogDiscardButton);
}

void TForm1::ConnectFrame()
{
    connect(ToolButton4, &QToolButton::clicked, this, &TForm1::ToolButton4Click);
}

void TForm1::ApplySize(int index, std::int32_t value)
{
    // The settings file is plain text anyone may edit: a size the screen cannot show would make the
    // window (and every buffer behind it) huge, so each value is kept within the available screen.
    const QSize screenArea = screen()->availableGeometry().size();
    const auto limited = [](std::int32_t wanted, int least, int most) {
        return std::max(least, std::min(wanted, most));
    };
    switch (index)
    {
    case 0:
        resize(limited(value, minimumSizeHint().width(), screenArea.width()), height());
        break;
    case 1:
        resize(width(), limited(value, minimumSizeHint().height(), screenArea.height()));
        break;
    case 2: {
        const int pageHeight = limited(value, 0, screenArea.height());
        ui->Splitter1->setSizes({std::max(height() - pageHeight, 0), pageHeight});
        break;
    }
    default:
        ui->StringGrid1->setColumnWidth(
            index - 3, limited(value, ui->StringGrid1->horizontalHeader()->minimumSectionSize(), screenArea.width()));
        break;
    }
}

WindowSizes TForm1::CurrentSizes() const
{
    return {width(), height(), ui->PageControl1->height(), ui->StringGrid1->columnWidth(0),
            ui->StringGrid1->columnWidth(1)};
}

void TForm1::FormCreate()
{
    const bool firstRun = !SettingsFileExists(settingsDir_);
    DatabasePath db;
    if (firstRun)
    {
        CreateSettingsFile(settingsDir_);
        db = SplitDatabasePath(ChooseDatabaseFile(this, databaseDir_));
        CreateSettings(settingsDir_, db);
    }
    else
    {
        ReadSettings(settingsDir_, db, [this](int index, std::int32_t value) { ApplySize(index, value); });
    }
    session_.SetDatabase(db);
    // The window opens in the middle of the screen, and the password dialog in the middle of the window.
    CentreOnScreen(this);
    InitCardGrid();
    setEnabled(OpenDatabase(firstRun));
    if (session_.opened())
    {
        OfferSyncWork();
        WatchForAbsence();
    }
    if (session_.modified())
        MarkModified();
    if (session_.opened())
        ShowDatabaseForm();
    RebuildTree();
}

bool TForm1::OpenDatabase(bool firstRun)
{
    OpenQuestions questions;
    questions.createMissing = [&] { return firstRun || ConfirmMissingDatabase(this, session_.db()); };
    questions.lockRefused = [this] { TellDatabaseLocked(this, session_.db()); };
    questions.password = [this] { return TForm2(session_, this).exec() == QDialog::Accepted; };
    questions.legacyWhereProtected = [this] { return AskLegacyWhereProtected(this, session_.db()); };
    questions.restoreRecovered = [this](std::time_t written, std::size_t sections) {
        return ConfirmRestoreRecovered(this, written, sections);
    };
    try
    {
        return session_.Open(Access::ReadWrite, questions) == OpenOutcome::Opened;
    }
    catch (const FormatError&)
    {
    }
    catch (const std::bad_alloc&)
    {
    }
    // Disabled before the message: the sections read so far stay in memory but are never saved.
    setEnabled(false);
    QMessageBox::critical(this, Messages::ErrorCaption(), Messages::WrongPasswordOrDamagedFile());
    return false;
}

void TForm1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!showHandled_)
    {
        showHandled_ = true;
        FormShow();
    }
}

void TForm1::FormShow()
{
    // A window without an opened database must not stay, and must not write anything when it goes.
    if (!isEnabled())
    {
        exitWorkAttached_ = false;
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (exitWorkAttached_)
    {
        CommitOpenEdits();
        if (!FormDestroy())
        {
            event->ignore();
            return;
        }
        exitWorkAttached_ = false;
    }
    QMainWindow::closeEvent(event);
}

bool TForm1::FormDestroy()
{
    CloseSteps steps;
    steps.writeSettings = [this] { WriteSettings(settingsDir_, session_.db(), CurrentSizes()); };
    steps.changedFile = [this] { return AskAboutChangedFile(this, session_.db()); };
    steps.stopRecoveryWrites = [this] { recoveryWriter_->Stop(); };
    const CloseReport report = session_.Close(steps);
    return !report.declined && ExitMayProceed(this, report, session_.modified());
}

void TForm1::CommitOpenEdits()
{
    ui->TreeView1->CommitOpenEdit();
    ui->StringGrid1->CommitOpenEdit();
    if (ui->Memo1->document()->isModified())
        Memo1EditingDone();
}

void TForm1::MarkModified()
{
    StatusPanel0->setText(QStringLiteral("*"));
    session_.MarkModified();
    findBar_->SectionChanged(SelectedSectionId());
    if (isEnabled())
        recoveryWriter_->Schedule();
}

void TForm1::ToolButton4Click()
{
    setWindowFlag(Qt::WindowStaysOnTopHint, ToolButton4->isChecked());
    show();
}

std::int32_t TForm1::SelectedSectionId() const
{
    const std::int32_t id = ui->TreeView1->SelectedNodeId();
    return IsSectionId(session_.karts, id) ? id : 0;
}
