#pragma once

#include <QString>

// The type by which clipboard managers recognise a password and keep it out of their history.
inline constexpr const char* kPasswordManagerHintType = "x-kde-passwordManagerHint";

// Puts a value on the clipboard as plain text, marked as a secret.
void CopySecretText(const QString& text);
