#pragma once

#include "core/password_generator.h"

#include <QDialog>
#include <memory>
#include <utility>
#include <vector>

class QCheckBox;

namespace Ui {
class PasswordRecipeDialog;
}

// Asks for the length and the kinds of character of a new password, showing the strength each
// choice gives. The caller reads Recipe() after an accepted exec().
class PasswordRecipeDialog : public QDialog
{
    Q_OBJECT

public:
    PasswordRecipeDialog(const PasswordRecipe& start, QWidget* parent = nullptr);
    ~PasswordRecipeDialog() override;

    PasswordRecipe Recipe() const;

private:
    // Shows the strength in bits, or why no password can be made; OK only while one can.
    void ShowStrength();

    std::unique_ptr<Ui::PasswordRecipeDialog> ui;
    std::vector<std::pair<QCheckBox*, CharacterClass>> classBoxes_;
};
