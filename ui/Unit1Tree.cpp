// Section tree panel: placeholder until the tree panel lands.
#include "Unit1.h"

#include "ui_Unit1.h"

void TForm1::ConnectTreePanel() {}
void TForm1::RebuildTree() {}
void TForm1::ToolButton1Click() {}
void TForm1::ToolButton2Click() {}
void TForm1::ToolButton8Click() {}
void TForm1::ToolButton9Click() {}
void TForm1::TreeView1EditingEnd(QTreeWidgetItem*) {}
void TForm1::TreeView1Expanded(QTreeWidgetItem*) {}
void TForm1::TreeView1Collapsed(QTreeWidgetItem*) {}
