#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <memory>

class QCheckBox;

namespace Ui {
class TForm3;
}

// Sets the hidden and hyperlink bits of one card field. A box touched by the user marks the
// database modified, whatever the dialog ends with.
class TForm3 : public QDialog
{
    Q_OBJECT

public:
    TForm3(bool& modified, QWidget* parent = nullptr);
    ~TForm3() override;

    // The group caption is the field's name; a box is ticked for each of bits 0 and 1 set.
    void ShowField(const QString& name, std::uint8_t attr);
    // Bits 0 and 1 from the ticked boxes; the other bits are 0.
    std::uint8_t CheckedBits() const;

    void CheckGroup1ItemClick(int index);

private:
    bool& modified_;
    std::unique_ptr<Ui::TForm3> ui;
    std::array<QCheckBox*, 2> items_{};
};
