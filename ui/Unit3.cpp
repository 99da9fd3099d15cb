/*
 * Shows two bits of an attribute byte as check boxes and turns the ticks back into a byte.
 * ShowField fills the boxes and CheckedBits reads them. A user's click sets the caller's flag at
 * once, through a reference, so that bool must outlive the dialog.
 */
#include "ui/Unit3.h"

#include "ui_Unit3.h"

#include <QPushButton>
#include <QStyle>

TForm3::TForm3(bool& modified, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), modified_(modified),
      ui(std::make_unique<Ui::TForm3>())
{
    ui->setupUi(this);
    setFixedSize(size());
    // The position in this array is the bit number, both when the boxes are filled and when they
    // are read.
    items_ = {ui->CheckGroup1Item0, ui->CheckGroup1Item1};
    QPushButton* ok = ui->ButtonBox->button(QDialogButtonBox::Ok);
    QPushButton* cancel = ui->ButtonBox->button(QDialogButtonBox::Cancel);
    ok->setObjectName(QStringLiteral("BitBtn1"));
    cancel->setObjectName(QStringLiteral("BitBtn2"));
    ok->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    cancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // `clicked` comes from the user's mouse or keyboard only, never from ticks set by the program.
    for (int index = 0; index < static_cast<int>(items_.size()); ++index)
        connect(items_[static_cast<std::size_t>(index)], &QCheckBox::clicked, this,
                [this, index] { CheckGroup1ItemClick(index); });
}

TForm3::~TForm3() = default;

void TForm3::ShowField(const QString& name, std::uint8_t attr)
{
    ui->CheckGroup1->setTitle(name);
    // For attr 2, bit 0 gives (2 >> 0) & 1 = 0 and bit 1 gives (2 >> 1) & 1 = 1, so only the
    // second box is ticked.
    for (std::size_t bit = 0; bit < items_.size(); ++bit)
        items_[bit]->setChecked((attr >> bit) & 1U);
}

std::uint8_t TForm3::CheckedBits() const
{
    std::uint8_t bits = 0;
    for (std::size_t bit = 0; bit < items_.size(); ++bit)
        if (items_[bit]->isChecked())
            bits = static_cast<std::uint8_t>(bits | (1U << bit));
    return bits;
}

void TForm3::CheckGroup1ItemClick(int)
{
    modified_ = true;
}
