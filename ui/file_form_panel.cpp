#include "ui/file_form_panel.h"

#include <QLabel>

void ShowFileForm(QLabel* panel, DatabaseForm form)
{
    if (form == DatabaseForm::Protected)
    {
        panel->setText(QStringLiteral("защищён"));
        panel->setToolTip(QStringLiteral("Файл в защищённом формате: ключ выводится из пароля (Argon2id), записи "
                                         "зашифрованы и защищены от подмены (XChaCha20-Poly1305)."));
        return;
    }
    panel->setText(QStringLiteral("старый формат"));
    panel->setToolTip(QStringLiteral(
        "Файл в старом формате: его шифр слаб, и тот, у кого есть файл, может прочитать или незаметно изменить "
        "записи без пароля. Чтобы перевести его в защищённый формат, выберите «База» → «Защищённый формат…» "
        "или, закрыв программу, выполните «tarnwick-cli protect файл»."));
}
