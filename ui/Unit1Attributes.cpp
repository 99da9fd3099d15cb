// The attributes dialog opened from the card grid's attribute column.
#include "Unit1.h"

#include "Unit3.h"
#include "card_cell_look.h"
#include "card_columns.h"
#include "card_grid.h"
#include "ui_Unit1.h"

void TForm1::StringGrid1Click()
{
    CardGrid* grid = ui->StringGrid1;
    const int row = grid->currentRow();
    const std::int32_t id = SelectedSectionId();
    const tzapkart* field = FieldOfRow(row);
    if (grid->currentColumn() != kAttrColumn || id == 0 || !field)
        return;

    bool touched = false; // set by the dialog when the user ticks or unticks a box
    TForm3 dialog(touched, this);
    dialog.ShowField(grid->CellText(row, kNameColumn), field->attr);
    if (dialog.exec() == QDialog::Accepted)
    {
        const std::uint8_t bits = dialog.CheckedBits();
        SetFieldAttr(session_.karts, id, row, bits);
        grid->SetCellText(row, kAttrColumn, AttrCellText(bits));
    }
    if (touched)
        MarkModified();
}
