/*
 * Starts the real main window without a user and gives benchmarks access to its widgets. The
 * constructor writes a database and its settings into a temporary directory, arms a timer that
 * answers the password dialog, and only then builds the form, which opens that database. The
 * accessors look the widgets up by object name on each call, and the node functions go through the
 * tree's model.
 */
#include "offscreen_program.h"

#include "ui/section_tree_model.h"
#include "ui/section_tree_view.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <vector>

namespace {
// The dialog's exec() starts its own loop after this timer is queued: poll until it is up.
void AnswerPasswordDialog(const QString& password)
{
    // Has no parent to delete it, so the callback does that itself once it has found the dialog.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, password] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before the click, so no later tick can answer a second dialog. Deletion is
        // deferred because this code runs inside the timer's own signal.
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
    // Must be queued before the form is built: the constructor blocks in the dialog, and nothing
    // after it would run to answer.
    AnswerPasswordDialog(QString::fromUtf8(kBenchPassword));
    form_ = std::make_unique<TForm1>(session_, dir_.dir());
    if (!form_->isEnabled())
        qFatal("the main window did not open the database");
    form_->show();
    QCoreApplication::processEvents();
}

OffscreenProgram::~OffscreenProgram() = default;

SectionTreeView* OffscreenProgram::tree() const
{
    return form_->findChild<SectionTreeView*>(QStringLiteral("TreeView1"));
}

QTableView* OffscreenProgram::grid() const
{
    return form_->findChild<QTableView*>(QStringLiteral("StringGrid1"));
}

QModelIndex OffscreenProgram::NodeOf(std::int32_t id) const
{
    return tree()->sections()->NodeOfId(id);
}

// Counts every node below the invisible root, which is itself left out. Two top-level rows, one of
// them with three children, give 2 + 3 = 5.
int OffscreenProgram::NodeCount() const
{
    // Walked through the model's own interface, as the view sees it.
    const QAbstractItemModel* model = tree()->model();
    int count = 0;
    // The invalid index stands for the root in Qt models, so its rows are the top-level nodes.
    std::vector<QModelIndex> pending{QModelIndex()};
    while (!pending.empty())
    {
        const QModelIndex parent = pending.back();
        pending.pop_back();
        const int rows = model->rowCount(parent);
        count += rows;
        for (int row = 0; row < rows; ++row)
            pending.push_back(model->index(row, 0, parent));
    }
    return count;
}
