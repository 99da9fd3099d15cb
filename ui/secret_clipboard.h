#pragma once

#include <QMimeData>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <chrono>

// The type by which clipboard managers recognise a password and keep it out of their history.
inline constexpr const char* kPasswordManagerHintType = "x-kde-passwordManagerHint";

// Puts values on the clipboard marked as secrets and takes each off again after a delay, and when
// this object goes at the program's exit, but only while the clipboard still holds that very copy:
// whatever was copied since, in this program or another, is left alone.
class SecretClipboard : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kForgetDelay{15000};

    explicit SecretClipboard(QObject* parent = nullptr);
    ~SecretClipboard() override;

    void SetForgetDelay(std::chrono::milliseconds delay);

    void Copy(const QString& text);
    // Whether the clipboard still holds the last copy made here.
    bool HoldsItsCopy() const;
    // Clears the clipboard now if it still holds the last copy made here.
    void ForgetNow();

private:
    QTimer forgetTimer_;
    // The copy is recognised by the object the clipboard took, not by its text, so nothing of the
    // value is kept here and a later copy of the same text elsewhere is never mistaken for it.
    QPointer<QMimeData> copy_;
};
