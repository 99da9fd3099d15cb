#pragma once

#include "core/password_generator.h"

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
    // Marks the database modified after a value was stored.
    using MarkModified = std::function<void()>;

    // Adds the generator button to `bar`, enabled while `editButton` is checked. The value goes into
    // the field behind the grid's current row through the grid's card, never into a row without one.
    CardPasswordFiller(QToolBar* bar, QToolButton* editButton, CardGrid* grid, MarkModified markModified,
                       QObject* parent);

    // The generator button: asks for the recipe, then fills the current field.
    void AskAndFill();
    // Ctrl+G: fills the current field with the last recipe, when the value cell is the current cell.
    void FillValueCell();

private:
    void FillCurrentField();

    QToolButton* editButton_;
    CardGrid* grid_;
    MarkModified markModified_;
    PasswordRecipe recipe_;
};
