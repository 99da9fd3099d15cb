#pragma once

#include "core/session.h"

#include <QDialog>
#include <memory>

class QCheckBox;

namespace Ui {
class TForm2;
}

// Asks for the database password until the session takes it, or is cancelled. A new database's password
// is asked a second time ("Повторите пароль"), since a typo would lock the user out of everything stored.
class TForm2 : public QDialog
{
    Q_OBJECT

public:
    TForm2(Session& session, QWidget* parent = nullptr);
    ~TForm2() override;

    void BitBtn1Click();

private:
    void ForgetFirstEntry();
    void AskAgain(QByteArray& password);
    void CompareWithFirstEntry(const QByteArray& password);
    // The choice of the protected file form, shown with the second entry of a new database's password.
    void ShowFormChoice(bool shown);

    Session& session_;
    // The first entry of a new database's password while the second is asked (empty before); wiped when done.
    QByteArray firstEntry_;
    QCheckBox* protectedForm_ = nullptr;
    std::unique_ptr<Ui::TForm2> ui;
};
