#pragma once

#include <QString>
#include <functional>

class QWidget;

// Shows the text of an error that no handler caught; the program goes on afterwards.
void ShowErrorReport(QWidget* parent, const QString& text);

// Runs a handler that may fail on outside input and reports its error right there, so the
// exception never has to travel back through Qt's own frames to reach TApplication::notify.
void RunReportingErrors(QWidget* parent, const std::function<void()>& handler);
