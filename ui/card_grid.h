#pragma once

#include <QTableWidget>

// The card grid: row 0 of the card is the horizontal header, so card row r is table row r - 1.
class CardGrid : public QTableWidget
{
    Q_OBJECT

public:
    using QTableWidget::QTableWidget;

    // Puts the text of a cell editor still open into its cell and closes the editor.
    void CommitOpenEdit();

signals:
    // An in-place edit was put into its cell, or the grid lost the focus while its window was active.
    void editingDone();
};
