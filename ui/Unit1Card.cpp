// Card grid panel: the selected section's fields, view and edit modes, copying a value.
#include "Unit1.h"

#include "card_columns.h"
#include "card_grid.h"
#include "card_password_filler.h"
#include "messages.h"
#include "ui_Unit1.h"

#include <QMessageBox>
#include <QToolButton>

namespace {
const QString kAttrHeader = QStringLiteral("Атрибуты");
} // namespace

void TForm1::ConnectCardPanel()
{
    CardGrid* grid = ui->StringGrid1;
    grid->SetFieldAttrSource([this](int row) -> std::optional<std::uint8_t> {
        const tzapkart* field = FieldOfRow(row);
        return field ? std::optional<std::uint8_t>(field->attr) : std::nullopt;
    });
    connect(ToolButton5, &QToolButton::clicked, this, &TForm1::ToolButton5Click);
    connect(ToolButton6, &QToolButton::clicked, this, &TForm1::ToolButton6Click);
    connect(ToolButton7, &QToolButton::clicked, this, &TForm1::ToolButton7Click);
    connect(ToolButton10, &QToolButton::clicked, this, &TForm1::ToolButton10Click);
    connect(grid, &QTableWidget::cellDoubleClicked, this, &TForm1::StringGrid1DblClick);
    connect(grid, &CardGrid::copyRequested, this, &TForm1::ToolButton10Click);
    connect(grid, &CardGrid::editingDone, this, &TForm1::StringGrid1EditingDone);
    connect(grid, &CardGrid::entered, this, &TForm1::StringGrid1Enter);
    connect(grid->model(), &QAbstractItemModel::rowsInserted, this, &TForm1::StringGrid1ColRowInserted);
    connect(grid->model(), &QAbstractItemModel::columnsInserted, this, &TForm1::StringGrid1ColRowInserted);
    // The card follows the grid at once, so it never keeps a field the grid no longer shows.
    connect(grid, &CardGrid::appendedRowWithdrawn, this, &TForm1::ResizeCardToGrid);
    AttachViewModeHandlers(true);
    new CardPasswordFiller(
        ui->ToolBar2, ToolButton5, grid,
        [this](int row, const QString& value) {
            const tzapkart* field = FieldOfRow(row);
            if (!field)
                return false;
            SetFieldText(session_.karts, SelectedSectionId(), row, field->name, value.toStdString());
            MarkModified();
            return true;
        },
        this);
}

void TForm1::InitCardGrid()
{
    ui->StringGrid1->setColumnWidth(kAttrColumn, kAttrColumnWidth);
    ui->StringGrid1->setHorizontalHeaderLabels({QStringLiteral("Поле"), QStringLiteral("Значение"), kAttrHeader});
}

const tzapkart* TForm1::FieldOfRow(int row) const
{
    const std::int32_t id = SelectedSectionId();
    if (id == 0 || row < 0)
        return nullptr;
    const auto& fields = SectionById(session_.karts, id).fields;
    return static_cast<std::size_t>(row) < fields.size() ? &fields[static_cast<std::size_t>(row)] : nullptr;
}

void TForm1::AttachViewModeHandlers(bool attach)
{
    ui->StringGrid1->SetOwnerPainting(attach);
    if (attach)
        gridClickHandler_ = connect(ui->StringGrid1, &QTableWidget::cellClicked, this, &TForm1::StringGrid1Click);
    else
        disconnect(gridClickHandler_);
}

void TForm1::TreeView1SelectionChanged()
{
    if (ui->TreeView1->model()->rowCount() == 0)
        return;
    const std::int32_t id = SelectedSectionId();
    if (id == 0)
        return;
    if (!ui->ToolBar2->isEnabled())
        ui->ToolBar2->setEnabled(true);

    CardGrid* grid = ui->StringGrid1;
    const tkart& section = SectionById(session_.karts, id);
    grid->setRowCount(static_cast<int>(section.fields.size()));
    ui->Memo1->SetNotes(QString::fromStdString(section.notes));
    for (int row = 0; row < grid->rowCount(); ++row)
    {
        const tzapkart& field = section.fields[static_cast<std::size_t>(row)];
        grid->SetCellText(row, kNameColumn, QString::fromStdString(field.name));
        grid->SetCellText(row, kValueColumn, QString::fromStdString(field.value));
        grid->SetRowAttr(row, field.attr);
    }
    // The card always has a current row once it has rows, so copy and delete act on the first field.
    // It is not selected, so the user's first click on it is an ordinary click, not a request to edit.
    if (grid->currentRow() < 0 && grid->rowCount() > 0)
        grid->selectionModel()->setCurrentIndex(grid->model()->index(0, 0), QItemSelectionModel::NoUpdate);
    grid->viewport()->update();
}

void TForm1::ToolButton5Click()
{
    CardGrid* grid = ui->StringGrid1;
    grid->CommitOpenEdit();
    if (ToolButton5->isChecked())
    {
        grid->SetEditMode(true);
        grid->setColumnCount(kAttrColumn);
        AttachViewModeHandlers(false);
        ToolButton7->setEnabled(true);
        return;
    }

    grid->SetEditMode(false);
    grid->setColumnCount(kAttrColumn + 1);
    if (SelectedSectionId() != 0)
    {
        for (int row = 0; row < grid->rowCount(); ++row)
            if (const tzapkart* field = FieldOfRow(row))
                grid->SetRowAttr(row, field->attr);
    }
    grid->setColumnWidth(kAttrColumn, kAttrColumnWidth);
    grid->setHorizontalHeaderItem(kAttrColumn, new QTableWidgetItem(kAttrHeader));
    ToolButton7->setEnabled(false);
    AttachViewModeHandlers(true);
}

void TForm1::ToolButton6Click()
{
    CardGrid* grid = ui->StringGrid1;
    grid->CommitOpenEdit();
    const std::int32_t id = SelectedSectionId();
    const int row = grid->currentRow();
    if (id == 0 || !FieldOfRow(row))
        return;
    if (SectionById(session_.karts, id).fields.size() > 1)
    {
        // Removing the table row moves the rows below it up and drops the last, as the card does.
        RemoveField(session_.karts, id, row);
        grid->removeRow(row);
    }
    else
    {
        RemoveField(session_.karts, id, 0);
        grid->SetCellText(0, kNameColumn, QString());
        grid->SetCellText(0, kValueColumn, QString());
    }
    MarkModified();
}

void TForm1::ToolButton7Click()
{
    CardGrid* grid = ui->StringGrid1;
    grid->setRowCount(grid->rowCount() + 1);
    MarkModified();
}

void TForm1::ToolButton10Click()
{
    CardGrid* grid = ui->StringGrid1;
    grid->CommitOpenEdit();
    const int row = grid->currentRow();
    if (row >= 0)
        grid->CopyValue(row);
}

void TForm1::StringGrid1DblClick()
{
    ToolButton10Click();
}

void TForm1::StringGrid1EditingDone()
{
    CardGrid* grid = ui->StringGrid1;
    const std::int32_t id = SelectedSectionId();
    const int row = grid->EditingDoneRow();
    if (id == 0 || !FieldOfRow(row))
        return;
    SetFieldText(session_.karts, id, row, grid->CellText(row, kNameColumn).toStdString(),
                 grid->CellText(row, kValueColumn).toStdString());
    MarkModified();
}

void TForm1::StringGrid1ColRowInserted()
{
    ResizeCardToGrid();
}

void TForm1::ResizeCardToGrid()
{
    const std::int32_t id = SelectedSectionId();
    if (id != 0)
        ResizeFields(session_.karts, id, ui->StringGrid1->rowCount());
}

void TForm1::StringGrid1Enter()
{
    if (ui->TreeView1->model()->rowCount() > 0 && SelectedSectionId() != 0)
        return;
    QMessageBox::information(this, Messages::NotActiveCaption(), Messages::SelectSectionFirst());
    ui->TreeView1->setFocus();
}
