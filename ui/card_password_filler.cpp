/*
 * Generates a password and stores it as the current field's value, by way of the grid's card. The
 * button's AskAndFill() and the shortcut's FillValueCell() both end in FillCurrentField() and
 * share recipe_, which an accepted dialog replaces. Both check the edit button first, so
 * FillCurrentField() itself does not.
 */
#include "ui/card_password_filler.h"

#include "ui/card_columns.h"
#include "ui/card_grid.h"
#include "ui/card_model.h"
#include "ui/password_recipe_dialog.h"
#include "ui/tool_buttons.h"

#include <QShortcut>
#include <QToolBar>
#include <QToolButton>
#include <openssl/crypto.h>

CardPasswordFiller::CardPasswordFiller(QToolBar* bar, QToolButton* editButton, CardGrid* grid,
                                       MarkModified markModified, QObject* parent)
    : QObject(parent), editButton_(editButton), grid_(grid), markModified_(std::move(markModified))
{
    QToolButton* button = AddToolButton(bar, "ToolButton11", QStringLiteral("Сгенерировать пароль (Ctrl+G)"),
                                        "dialog-password", QStyle::SP_DialogApplyButton);
    // The toggled signal tells of later changes only, so the starting state is set by hand.
    button->setEnabled(editButton->isChecked());
    connect(editButton, &QToolButton::toggled, button, &QToolButton::setEnabled);
    connect(button, &QToolButton::clicked, this, &CardPasswordFiller::AskAndFill);
    // Also while the value's in-place editor has the focus.
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_G), grid);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, &CardPasswordFiller::FillValueCell);
}

void CardPasswordFiller::AskAndFill()
{
    if (!editButton_->isChecked() || grid_->CurrentRow() < 0)
        return;
    PasswordRecipeDialog dialog(recipe_, grid_->window());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Reached after acceptance only, so a cancelled dialog leaves the last recipe for Ctrl+G.
    recipe_ = dialog.Recipe();
    FillCurrentField();
}

void CardPasswordFiller::FillValueCell()
{
    if (editButton_->isChecked() && grid_->CurrentColumn() == kValueColumn)
        FillCurrentField();
}

void CardPasswordFiller::FillCurrentField()
{
    // A value being typed is stored first, so the new password replaces it rather than the reverse.
    grid_->CommitOpenEdit();
    // Read after the commit, whose editingDone slots may move the current cell. HasField() then
    // turns away row -1 and rows with no section behind them.
    const int row = grid_->CurrentRow();
    CardModel* card = grid_->Card();
    if (!card->HasField(row))
        return;
    std::string password = GeneratePassword(recipe_);
    const QString value = QString::fromStdString(password);
    // The QString holds its own copy, so the source buffer can be overwritten before the value is
    // stored.
    OPENSSL_cleanse(password.data(), password.size());
    card->setData(card->index(row, kValueColumn), value);
    markModified_();
}
