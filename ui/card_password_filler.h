#pragma once

#include "password_generator.h"

#include <QObject>
#include <functional>

class CardGrid;
class QToolBar;
class QToolButton;

// Fills the current field's value with a new random password while the card is in edit mode: the
// generator button asks for the length and kinds of character first, Ctrl+G in the value cell uses
// the last answer. The answer is kept for this session only.
class CardPasswordFiller : public QObject
{
    Q_OBJECT

public:
    // Puts `value` into the field behind `row` (its name and attributes unchanged) and marks the store
    // modified; false when no field stands behind the row.
    using StoreValue = std::function<bool(int row, const QString& value)>;

    // Adds the generator button to `bar`, enabled while `editButton` is checked.
    CardPasswordFiller(QToolBar* bar, QToolButton* editButton, CardGrid* grid, StoreValue storeValue, QObject* parent);

    // The generator button: asks for the recipe, then fills the current field.
    void AskAndFill();
    // Ctrl+G: fills the current field with the last recipe, when the value cell is the current cell.
    void FillValueCell();

private:
    void FillCurrentField();

    QToolButton* editButton_;
    CardGrid* grid_;
    StoreValue storeValue_;
    PasswordRecipe recipe_;
};
