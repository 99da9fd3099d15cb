// Notes page: placeholder until the notes page lands.
#include "Unit1.h"

#include "ui_Unit1.h"

void TForm1::ConnectNotesPanel() {}
void TForm1::Memo1EditingDone() {}
