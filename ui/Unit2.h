#pragma once

#include "save.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TForm2;
}

// Asks for the database password until it opens the file (or names a new one), or is cancelled.
class TForm2 : public QDialog
{
    Q_OBJECT

public:
    TForm2(ProgramData& data, QWidget* parent = nullptr);
    ~TForm2() override;

    void BitBtn1Click();

private:
    ProgramData& data_;
    std::unique_ptr<Ui::TForm2> ui;
};
