#pragma once

#include <QWidget>
#include <functional>
#include <string_view>

class QLabel;
class QLineEdit;

// What the main window shows while it is locked: the database's name and a password box, nothing of
// the store. The password is handed to `unlock`, its copy wiped and the box emptied; a password it refuses
// is said so.
class LockView : public QWidget
{
    Q_OBJECT

public:
    // True when the password unlocked the window.
    using Unlock = std::function<bool(std::string_view password)>;

    LockView(Unlock unlock, QWidget* parent = nullptr);

    // Before the view is shown: the database's file name, an empty box with the focus, no message.
    void Prepare(const QString& databaseName);

private:
    void TryPassword();

    Unlock unlock_;
    QLabel* databaseName_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLabel* message_ = nullptr;
};
