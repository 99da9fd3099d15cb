/*
 * Lets the user choose a password's length and character classes, starting from a given recipe.
 * Every change of a control leads to ShowStrength, which reads the controls back through Recipe
 * and refreshes the strength text and the OK button.
 */
#include "ui/password_recipe_dialog.h"

#include "ui/messages.h"
#include "ui_password_recipe_dialog.h"

#include <QPushButton>
#include <cmath>

PasswordRecipeDialog::PasswordRecipeDialog(const PasswordRecipe& start, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::PasswordRecipeDialog>())
{
    ui->setupUi(this);
    setWindowTitle(Messages::PasswordRecipeCaption());
    ui->LengthLabel->setText(Messages::PasswordLengthLabel());
    // Pairs each box with its class, so setup and reading loop over the same list.
    classBoxes_ = {{ui->LowerCheck, CharacterClass::Lower},
                   {ui->UpperCheck, CharacterClass::Upper},
                   {ui->DigitsCheck, CharacterClass::Digits},
                   {ui->SymbolsCheck, CharacterClass::Symbols},
                   {ui->CyrillicCheck, CharacterClass::Cyrillic}};
    // The range comes first because a spin box clamps its value to the range in force.
    ui->LengthSpin->setRange(kMinPasswordLength, kMaxPasswordLength);
    ui->LengthSpin->setValue(start.length);
    for (const auto& [box, characterClass] : classBoxes_)
    {
        box->setText(Messages::CharacterClassName(characterClass));
        box->setChecked(start.classes.contains(characterClass));
        connect(box, &QCheckBox::toggled, this, &PasswordRecipeDialog::ShowStrength);
    }
    connect(ui->LengthSpin, &QSpinBox::valueChanged, this, &PasswordRecipeDialog::ShowStrength);
    connect(ui->ButtonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->ButtonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Each signal was connected after its control was set, so nothing has filled in the strength
    // yet.
    ShowStrength();
}

PasswordRecipeDialog::~PasswordRecipeDialog() = default;

PasswordRecipe PasswordRecipeDialog::Recipe() const
{
    PasswordRecipe recipe;
    recipe.length = ui->LengthSpin->value();
    // Drops any default classes, leaving the boxes to decide.
    recipe.classes.clear();
    for (const auto& [box, characterClass] : classBoxes_)
        if (box->isChecked())
            recipe.classes.insert(characterClass);
    return recipe;
}

// Without a class there is nothing to draw from, so OK is disabled and no entropy is computed.
// Bits are rounded down: 77.9 shows as 77.
void PasswordRecipeDialog::ShowStrength()
{
    const PasswordRecipe recipe = Recipe();
    const bool possible = !recipe.classes.empty();
    ui->ButtonBox->button(QDialogButtonBox::Ok)->setEnabled(possible);
    ui->EntropyLabel->setText(
        possible ? Messages::PasswordStrength(static_cast<int>(std::floor(PasswordEntropyBits(recipe))))
                 : Messages::PasswordNeedsACharacterClass());
}
