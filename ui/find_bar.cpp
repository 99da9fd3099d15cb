#include "find_bar.h"

#include "ui_find_bar.h"

#include <QAction>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {
QTreeWidgetItem* NodeOf(QTreeWidget* tree, std::int32_t id)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toInt() == id)
            return *it;
    return nullptr;
}

std::int32_t SelectedId(const QTreeWidget* tree)
{
    const QList<QTreeWidgetItem*> selected = tree->selectedItems();
    return selected.isEmpty() ? 0 : selected.first()->data(0, Qt::UserRole).toInt();
}
} // namespace

FindBar::FindBar(const tkarts& karts, QTreeWidget* tree, QTableWidget* grid, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::FindBar>()), finder_(karts, tree), tree_(tree), grid_(grid)
{
    ui->setupUi(this);
    ui->PreviousButton->setIcon(QIcon::fromTheme(QStringLiteral("go-up"), style()->standardIcon(QStyle::SP_ArrowUp)));
    ui->NextButton->setIcon(QIcon::fromTheme(QStringLiteral("go-down"), style()->standardIcon(QStyle::SP_ArrowDown)));
    ui->FindEdit->installEventFilter(this);
    connect(ui->FindEdit, &QLineEdit::textChanged, this, &FindBar::Search);
    connect(ui->HiddenCheck, &QCheckBox::toggled, this, &FindBar::Search);
    connect(ui->NextButton, &QToolButton::clicked, this, &FindBar::Next);
    connect(ui->PreviousButton, &QToolButton::clicked, this, &FindBar::Previous);
}

FindBar::~FindBar() = default;

void FindBar::Open()
{
    finder_.Invalidate();
    parentWidget()->show();
    ui->FindEdit->setFocus();
    ui->FindEdit->selectAll();
    Search();
}

void FindBar::Close()
{
    parentWidget()->hide();
    tree_->setFocus();
}

void FindBar::StoreChanged()
{
    finder_.Invalidate();
    matchesStale_ = true;
}

bool FindBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->FindEdit && event->type() == QEvent::KeyPress)
    {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape)
        {
            Close();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        {
            if (key->modifiers() & Qt::ShiftModifier)
                Previous();
            else
                Next();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FindBar::Search()
{
    matchesStale_ = false;
    matches_ = finder_.Find(ui->FindEdit->text(), ui->HiddenCheck->isChecked());
    ui->NoteLabel->clear();
    if (matches_.empty())
    {
        ui->CountLabel->setText(ui->FindEdit->text().isEmpty() ? QString() : QStringLiteral("не найдено"));
        return;
    }
    // The first match at or after the selected section, so typing more keeps the place.
    const int from = finder_.TreePosition(SelectedId(tree_));
    std::size_t index = 0;
    while (index < matches_.size() && finder_.TreePosition(matches_[index]) < from)
        ++index;
    Show(index < matches_.size() ? index : 0, QString());
}

void FindBar::Next()
{
    // After an edit the old matches may name other sections: the search starts again where the user is.
    if (matchesStale_)
        return Search();
    if (matches_.empty())
        return;
    const bool wraps = current_ + 1 == matches_.size();
    Show(wraps ? 0 : current_ + 1, wraps ? QStringLiteral("продолжено с начала") : QString());
}

void FindBar::Previous()
{
    if (matchesStale_)
        return Search();
    if (matches_.empty())
        return;
    const bool wraps = current_ == 0;
    Show(wraps ? matches_.size() - 1 : current_ - 1, wraps ? QStringLiteral("продолжено с конца") : QString());
}

void FindBar::Show(std::size_t index, const QString& note)
{
    current_ = index;
    ui->CountLabel->setText(QStringLiteral("%1 из %2").arg(index + 1).arg(matches_.size()));
    ui->NoteLabel->setText(note);
    QTreeWidgetItem* node = NodeOf(tree_, matches_[index]);
    if (!node)
        return;
    // Expanding only opens the way to the section; like a user's expand, it marks nothing modified.
    for (QTreeWidgetItem* parent = node->parent(); parent; parent = parent->parent())
        parent->setExpanded(true);
    tree_->setCurrentItem(node);
    tree_->scrollToItem(node);
    const int row = finder_.MatchingRow(matches_[index], ui->FindEdit->text(), ui->HiddenCheck->isChecked());
    if (row >= 0 && row < grid_->rowCount())
        grid_->setCurrentCell(row, 0);
}

FindBar* InstallFindBar(QMainWindow* window, QMenu* menu, const tkarts& karts, QTreeWidget* tree, QTableWidget* grid)
{
    auto* row = new QToolBar(window);
    row->setObjectName(QStringLiteral("FindToolBar"));
    row->setMovable(false);
    row->setFloatable(false);
    row->toggleViewAction()->setVisible(false);
    auto* bar = new FindBar(karts, tree, grid, row);
    bar->setObjectName(QStringLiteral("FindBar1"));
    row->addWidget(bar);
    window->addToolBarBreak(Qt::TopToolBarArea);
    window->addToolBar(Qt::TopToolBarArea, row);
    row->hide();

    auto* find = new QAction(QStringLiteral("&Найти…"), window);
    find->setObjectName(QStringLiteral("Find1"));
    find->setShortcut(QKeySequence::Find);
    find->setShortcutContext(Qt::WindowShortcut);
    menu->addSeparator();
    menu->addAction(find);
    QObject::connect(find, &QAction::triggered, bar, &FindBar::Open);
    return bar;
}
