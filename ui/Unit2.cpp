#include "ui/Unit2.h"

#include "ui/asterisk_echo_style.h"
#include "ui/error_report.h"
#include "ui/messages.h"
#include "ui/window_placement.h"
#include "ui_Unit2.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <algorithm>
#include <openssl/crypto.h>

namespace {
QString FirstTitle()
{
    return QStringLiteral("Введите пароль");
}

QString SecondTitle()
{
    return QStringLiteral("Повторите пароль");
}

// The toolkit's stock button (translated caption, icon), taken out of a button box so that it sits
// exactly where the dialog's layout wants it.
QPushButton* TakeStockButton(QDialogButtonBox& stock, QDialogButtonBox::StandardButton which,
                             QStyle::StandardPixmap icon, const char* objectName, const QRect& geometry,
                             QWidget* dialog)
{
    QPushButton* button = stock.button(which);
    stock.removeButton(button);
    button->setParent(dialog);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setIcon(dialog->style()->standardIcon(icon));
    button->setGeometry(geometry);
    button->setAutoDefault(false);
    return button;
}

// Window managers draw the title bold beside an icon and up to three buttons, and some (openbox) keep
// those buttons whatever the dialog asks; the dialog is made wide enough that its longest title shows whole.
int WidthShowingTitles(const QWidget& dialog, std::initializer_list<QString> titles)
{
    QFont bold = dialog.font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    const int buttonWidth = metrics.height() + 8;
    int widest = 0;
    for (const QString& title : titles)
        widest = std::max(widest, metrics.horizontalAdvance(title));
    return std::max(dialog.width(), widest + 4 * buttonWidth + 16);
}
} // namespace

TForm2::TForm2(Session& session, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), session_(session),
      ui(std::make_unique<Ui::TForm2>())
{
    ui->setupUi(this);
    setWindowTitle(FirstTitle());
    setFixedSize(WidthShowingTitles(*this, {FirstTitle(), SecondTitle()}), height());
    constexpr int kMargin = 8;
    constexpr int kButtonWidth = 75;
    ui->Edit1->resize(width() - 2 * kMargin, ui->Edit1->height());
    auto* echoStyle = new AsteriskEchoStyle;
    echoStyle->setParent(ui->Edit1);
    ui->Edit1->setStyle(echoStyle);
    // The main window is not shown yet: the dialog appears where the main window is going to be.
    if (parent)
        CentreOn(this, parent->geometry());
    QDialogButtonBox stock(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // The two buttons keep their size and sit at the right, as in any dialog wider than them.
    const int cancelX = width() - kMargin - kButtonWidth;
    QPushButton* ok = TakeStockButton(stock, QDialogButtonBox::Ok, QStyle::SP_DialogOkButton, "BitBtn1",
                                      QRect(cancelX - 5 - kButtonWidth, 40, kButtonWidth, 30), this);
    QPushButton* cancel = TakeStockButton(stock, QDialogButtonBox::Cancel, QStyle::SP_DialogCancelButton, "BitBtn2",
                                          QRect(cancelX, 40, kButtonWidth, 30), this);
    // Enter anywhere presses OK, which closes the dialog only once the password opened the file.
    // Cancel, Escape and a close request all reject.
    ok->setDefault(true);
    // A database file that cannot be read is reported and the dialog stays for another try.
    connect(ok, &QPushButton::clicked, this, [this] { RunReportingErrors(this, [this] { BitBtn1Click(); }); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Offered only for a new database, while its password is typed the second time; ticked unless unticked.
    protectedForm_ = new QCheckBox(QStringLiteral("Защищённый формат"), this);
    protectedForm_->setObjectName(QStringLiteral("ProtectedFormBox"));
    protectedForm_->setToolTip(Messages::ProtectedFormTip());
    protectedForm_->setGeometry(kMargin, 36, width() - 2 * kMargin, 20);
    protectedForm_->hide();
    setTabOrder(ui->Edit1, protectedForm_);
    setTabOrder(protectedForm_, ok);
    setTabOrder(ok, cancel);
    ui->Edit1->setFocus();
}

void TForm2::ShowFormChoice(bool shown)
{
    constexpr int kChoiceHeight = 22;
    const int shift = shown == protectedForm_->isVisible() ? 0 : (shown ? kChoiceHeight : -kChoiceHeight);
    protectedForm_->setChecked(true); // a password keeper's default must not open without the password
    protectedForm_->setVisible(shown);
    setFixedSize(width(), height() + shift);
    for (const char* name : {"BitBtn1", "BitBtn2"})
    {
        QWidget* button = findChild<QWidget*>(QString::fromLatin1(name));
        button->move(button->x(), button->y() + shift);
    }
}

TForm2::~TForm2()
{
    ForgetFirstEntry();
}

void TForm2::BitBtn1Click()
{
    QByteArray password = ui->Edit1->text().toUtf8();
    const auto wipe =
        qScopeGuard([&password] { OPENSSL_cleanse(password.data(), static_cast<std::size_t>(password.size())); });
    if (!firstEntry_.isEmpty())
    {
        CompareWithFirstEntry(password);
        return;
    }
    switch (session_.TryPassword(std::string_view(password.constData(), static_cast<std::size_t>(password.size()))))
    {
    case OpenResult::Ignored:
        break;
    case OpenResult::NewDatabase:
        AskAgain(password);
        break;
    case OpenResult::Accepted:
        accept();
        break;
    case OpenResult::Rejected:
        QMessageBox::critical(this, Messages::ErrorCaption(), Messages::WrongPasswordOrDamagedFile());
        break;
    }
}

void TForm2::AskAgain(QByteArray& password)
{
    firstEntry_.swap(password);
    setWindowTitle(SecondTitle());
    ShowFormChoice(true);
    ui->Edit1->clear();
    ui->Edit1->setFocus();
}

void TForm2::CompareWithFirstEntry(const QByteArray& password)
{
    if (password.isEmpty())
        return; // as in the first step, an empty entry is ignored
    const bool same = password == firstEntry_;
    ForgetFirstEntry();
    if (same)
    {
        session_.StartNewDatabase(std::string_view(password.constData(), static_cast<std::size_t>(password.size())),
                                  protectedForm_->isChecked() ? DatabaseForm::Protected : DatabaseForm::Legacy);
        accept();
        return;
    }
    QMessageBox::critical(this, Messages::ErrorCaption(), Messages::PasswordsDiffer());
    setWindowTitle(FirstTitle());
    ShowFormChoice(false);
    ui->Edit1->clear();
    ui->Edit1->setFocus();
}

void TForm2::ForgetFirstEntry()
{
    OPENSSL_cleanse(firstEntry_.data(), static_cast<std::size_t>(firstEntry_.size()));
    firstEntry_.clear();
}
