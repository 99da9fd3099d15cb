// Notes page: the selected section's free notes.
#include "ui/Unit1.h"

#include "ui/notes_memo.h"
#include "ui_Unit1.h"

void TForm1::ConnectNotesPanel()
{
    connect(ui->Memo1, &NotesMemo::editingDone, this, &TForm1::Memo1EditingDone);
}

void TForm1::Memo1EditingDone()
{
    const std::int32_t id = SelectedSectionId();
    // Without a selected section there is nowhere to store the text.
    if (id == 0)
        return;
    SetSectionNotes(session_.karts, id, ui->Memo1->Notes().toStdString());
    // Clears only the memo's own edited flag; the database is marked modified next.
    ui->Memo1->document()->setModified(false);
    MarkModified();
}
