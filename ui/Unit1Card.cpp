// Card grid panel: placeholder until the card panel lands.
#include "Unit1.h"

#include "ui_Unit1.h"

void TForm1::ConnectCardPanel() {}
void TForm1::InitCardGrid() {}
void TForm1::TreeView1SelectionChanged() {}
void TForm1::ToolButton5Click() {}
void TForm1::ToolButton6Click() {}
void TForm1::ToolButton7Click() {}
void TForm1::ToolButton10Click() {}
void TForm1::StringGrid1Click() {}
void TForm1::StringGrid1DblClick() {}
void TForm1::StringGrid1EditingDone() {}
void TForm1::StringGrid1ColRowInserted() {}
void TForm1::StringGrid1Enter() {}
