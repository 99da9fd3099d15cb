#pragma once

#include "core/preferences.h"

#include <QDialog>

class QCheckBox;
class QSpinBox;

// Asks when the window locks itself: after how many minutes without input (0: never) and whether it
// locks together with the desktop's screen. The caller reads chosen() after an accepted exec().
class PreferencesDialog : public QDialog
{
    Q_OBJECT

public:
    PreferencesDialog(const Preferences& current, QWidget* parent);

    Preferences chosen() const;

private:
    QSpinBox* idleMinutesEdit_ = nullptr;
    QCheckBox* lockWithScreenBox_ = nullptr;
};
