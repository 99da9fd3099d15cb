// Card grid panel: the selected section's fields, view and edit modes, copying a value.
#include "ui/Unit1.h"

#include "ui/card_columns.h"
#include "ui/card_grid.h"
#include "ui/card_model.h"
#include "ui/card_password_filler.h"
#include "ui/messages.h"
#include "ui_Unit1.h"

#include <QMessageBox>
#include <QToolButton>

void TForm1::ConnectCardPanel()
{
    CardGrid* grid = ui->StringGrid1;
    grid->SetCard(new CardModel(session_.karts, grid));
    connect(ToolButton5, &QToolButton::clicked, this, &TForm1::ToolButton5Click);
    connect(ToolButton6, &QToolButton::clicked, this, &TForm1::ToolButton6Click);
    connect(ToolButton7, &QToolButton::clicked, this, &TForm1::ToolButton7Click);
    connect(ToolButton10, &QToolButton::clicked, this, &TForm1::ToolButton10Click);
    connect(grid, &QAbstractItemView::doubleClicked, this, &TForm1::StringGrid1DblClick);
    connect(grid, &CardGrid::copyRequested, this, &TForm1::ToolButton10Click);
    connect(grid, &CardGrid::editingDone, this, &TForm1::StringGrid1EditingDone);
    connect(grid, &CardGrid::entered, this, &TForm1::StringGrid1Enter);
    AttachViewModeHandlers(true);
    new CardPasswordFiller(
        ui->ToolBar2, ToolButton5, grid, [this] { MarkModified(); }, this);
}

void TForm1::InitCardGrid()
{
    ui->StringGrid1->setColumnWidth(kAttrColumn, kAttrColumnWidth);
}

void TForm1::AttachViewModeHandlers(bool attach)
{
    ui->StringGrid1->SetOwnerPainting(attach);
    if (attach)
        gridClickHandler_ = connect(ui->StringGrid1, &QAbstractItemView::clicked, this, &TForm1::StringGrid1Click);
    else
        disconnect(gridClickHandler_);
}

void TForm1::DetachCard()
{
    ui->StringGrid1->Card()->Detach();
}

void TForm1::TreeView1SelectionChanged()
{
    const std::int32_t id = ui->TreeView1->model()->rowCount() == 0 ? 0 : SelectedSectionId();
    // Without a selected section the card keeps its rows, and nothing done to them is stored.
    if (id == 0)
    {
        DetachCard();
        return;
    }
    if (!ui->ToolBar2->isEnabled())
        ui->ToolBar2->setEnabled(true);

    CardGrid* grid = ui->StringGrid1;
    grid->Card()->ShowSection(id);
    ui->Memo1->SetNotes(QString::fromStdString(SectionById(session_.karts, id).notes));
    // The card always has a current row once it has rows, so copy and delete act on the first field.
    // It is not selected, so the user's first click on it is an ordinary click, not a request to edit.
    if (grid->CurrentRow() < 0 && grid->model()->rowCount() > 0)
        grid->selectionModel()->setCurrentIndex(grid->model()->index(0, 0), QItemSelectionModel::NoUpdate);
    grid->viewport()->update();
}

void TForm1::ToolButton5Click()
{
    CardGrid* grid = ui->StringGrid1;
    grid->CommitOpenEdit();
    const bool editing = ToolButton5->isChecked();
    grid->SetEditMode(editing);
    AttachViewModeHandlers(!editing);
    ToolButton7->setEnabled(editing);
    if (!editing)
        grid->setColumnWidth(kAttrColumn, kAttrColumnWidth);
}

void TForm1::ToolButton6Click()
{
    CardGrid* grid = ui->StringGrid1;
    grid->CommitOpenEdit();
    if (grid->Card()->DeleteField(grid->CurrentRow()))
        MarkModified();
}

void TForm1::ToolButton7Click()
{
    QAbstractItemModel* card = ui->StringGrid1->model();
    card->insertRow(card->rowCount());
    MarkModified();
}

void TForm1::ToolButton10Click()
{
    CardGrid* grid = ui->StringGrid1;
    grid->CommitOpenEdit();
    const int row = grid->CurrentRow();
    if (row >= 0)
        grid->CopyValue(row);
}

void TForm1::StringGrid1DblClick()
{
    ToolButton10Click();
}

void TForm1::StringGrid1EditingDone()
{
    // The model stored the text when the editor committed it; every end of an edit counts as a change.
    if (ui->StringGrid1->Card()->HasField(ui->StringGrid1->EditingDoneRow()))
        MarkModified();
}

void TForm1::StringGrid1Enter()
{
    if (ui->TreeView1->model()->rowCount() > 0 && SelectedSectionId() != 0)
        return;
    QMessageBox::information(this, Messages::NotActiveCaption(), Messages::SelectSectionFirst());
    ui->TreeView1->setFocus();
}
