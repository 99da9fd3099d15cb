#include "Unit2.h"

#include "ui_Unit2.h"

#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <openssl/crypto.h>

TForm2::TForm2(ProgramData& data, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), data_(data),
      ui(std::make_unique<Ui::TForm2>())
{
    ui->setupUi(this);
    setFixedSize(size());
    QPushButton* ok = ui->ButtonBox->button(QDialogButtonBox::Ok);
    QPushButton* cancel = ui->ButtonBox->button(QDialogButtonBox::Cancel);
    ok->setObjectName(QStringLiteral("BitBtn1"));
    cancel->setObjectName(QStringLiteral("BitBtn2"));
    ok->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    cancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    ok->setDefault(true);
    // OK closes the dialog only once the password opened the file; Cancel, Escape and a close request reject.
    connect(ok, &QPushButton::clicked, this, &TForm2::BitBtn1Click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    ui->Edit1->setFocus();
}

TForm2::~TForm2() = default;

void TForm2::BitBtn1Click()
{
    QByteArray password = ui->Edit1->text().toUtf8();
    const OpenResult result = [&] {
        try
        {
            return OpenDatabaseFile(std::string_view(password.constData(), static_cast<std::size_t>(password.size())),
                                    data_.db.dbPath, data_.key, data_.lines, data_.modified);
        }
        catch (...)
        {
            OPENSSL_cleanse(password.data(), static_cast<std::size_t>(password.size()));
            throw;
        }
    }();
    OPENSSL_cleanse(password.data(), static_cast<std::size_t>(password.size()));

    switch (result)
    {
    case OpenResult::Ignored:
        break;
    case OpenResult::NewDatabase:
    case OpenResult::Accepted:
        accept();
        break;
    case OpenResult::Rejected:
        QMessageBox::critical(this, QStringLiteral("Ошибка"), QStringLiteral("Неверный пароль или файл повреждён"));
        break;
    }
}
