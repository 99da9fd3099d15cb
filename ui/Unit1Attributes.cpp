// The attributes dialog opened from the card grid's attribute column.
#include "ui/Unit1.h"

#include "ui/Unit3.h"
#include "ui/card_cell_look.h"
#include "ui/card_columns.h"
#include "ui/card_grid.h"
#include "ui/card_model.h"
#include "ui_Unit1.h"

void TForm1::StringGrid1Click()
{
    CardGrid* grid = ui->StringGrid1;
    CardModel* card = grid->Card();
    const int row = grid->CurrentRow();
    if (grid->CurrentColumn() != kAttrColumn || !card->HasField(row))
        return;

    bool touched = false; // set by the dialog when the user ticks or unticks a box
    TForm3 dialog(touched, this);
    dialog.ShowField(grid->CellText(row, kNameColumn), *card->FieldAttr(row));
    if (dialog.exec() == QDialog::Accepted)
        card->setData(card->index(row, kAttrColumn), AttrCellText(dialog.CheckedBits()));
    if (touched)
        MarkModified();
}
