#include "offscreen_program.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {
// The dialog's exec() starts its own loop after this timer is queued: poll until it is up.
void AnswerPasswordDialog(const QString& password)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, password] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || !dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("Edit1"));
        auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("BitBtn1"));
        if (!edit || !ok)
            qFatal("the open dialog is not the password dialog");
        edit->setText(password);
        ok->click();
    });
    timer->start();
}
} // namespace

OffscreenProgram::OffscreenProgram(const tkarts& karts)
{
    const DatabasePath db = dir_.Database();
    SaveDatabase(karts, db, BenchKey());
    WriteSettings(dir_.dir(), db, kDefaultSizes);
    AnswerPasswordDialog(QString::fromUtf8(kBenchPassword));
    form_ = std::make_unique<TForm1>(data_, dir_.dir());
    if (!form_->isEnabled())
        qFatal("the main window did not open the database");
    form_->show();
    QCoreApplication::processEvents();
}

OffscreenProgram::~OffscreenProgram() = default;

QTreeWidget* OffscreenProgram::tree() const
{
    return form_->findChild<QTreeWidget*>(QStringLiteral("TreeView1"));
}

QTableWidget* OffscreenProgram::grid() const
{
    return form_->findChild<QTableWidget*>(QStringLiteral("StringGrid1"));
}

QTreeWidgetItem* OffscreenProgram::NodeOf(std::int32_t id) const
{
    for (QTreeWidgetItemIterator it(tree()); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toInt() == id)
            return *it;
    return nullptr;
}

int OffscreenProgram::NodeCount() const
{
    int count = 0;
    for (QTreeWidgetItemIterator it(tree()); *it; ++it)
        ++count;
    return count;
}
