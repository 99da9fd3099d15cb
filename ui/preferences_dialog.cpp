/*
 * Builds a small form from the current preferences and hands back the edited values. The
 * constructor fills the widgets from its argument and chosen() reads them back, so nothing is
 * stored until the caller acts on the result.
 */
#include "ui/preferences_dialog.h"

#include "ui/messages.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>
#include <QVBoxLayout>

PreferencesDialog::PreferencesDialog(const Preferences& current, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PreferencesDialog"));
    setWindowTitle(Messages::PreferencesTitle());
    auto* layout = new QVBoxLayout(this);
    auto* fields = new QFormLayout;
    layout->addLayout(fields);

    idleMinutesEdit_ = new QSpinBox(this);
    idleMinutesEdit_->setObjectName(QStringLiteral("IdleMinutesEdit"));
    // The range comes before the value because a spin box clamps what it is given to its current
    // range. Zero, the lowest value, shows the special text instead of a number.
    idleMinutesEdit_->setRange(0, kMaxIdleMinutes);
    idleMinutesEdit_->setSpecialValueText(Messages::NeverLock());
    idleMinutesEdit_->setValue(current.idleMinutes);
    fields->addRow(Messages::IdleMinutesLabel(), idleMinutesEdit_);

    lockWithScreenBox_ = new QCheckBox(Messages::LockWithScreen(), this);
    lockWithScreenBox_->setObjectName(QStringLiteral("LockWithScreenBox"));
    lockWithScreenBox_->setChecked(current.lockWithScreen);
    fields->addRow(lockWithScreenBox_);

    // The standard buttons take their Russian captions from the Qt translation the application loads.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

Preferences PreferencesDialog::chosen() const
{
    // Reads the widgets as they stand, even after a cancel, so the caller must check how the
    // dialog ended.
    return {idleMinutesEdit_->value(), lockWithScreenBox_->isChecked()};
}
