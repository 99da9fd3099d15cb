#include "ui/find_bar.h"

#include "ui/messages.h"
#include "ui/section_tree_model.h"
#include "ui/section_tree_view.h"
#include "ui_find_bar.h"

#include <QAbstractItemView>
#include <QAction>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QSignalBlocker>
#include <QToolBar>

FindBar::FindBar(const tkarts& karts, SectionTreeView* tree, QAbstractItemView* grid, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::FindBar>()), finder_(karts, tree->sections()), tree_(tree), grid_(grid)
{
    ui->setupUi(this);
    ui->FindEdit->setPlaceholderText(Messages::FindPlaceholder());
    ui->PreviousButton->setToolTip(Messages::FindPreviousTip());
    ui->NextButton->setToolTip(Messages::FindNextTip());
    ui->HiddenCheck->setText(Messages::FindInHiddenValues());
    ui->PreviousButton->setIcon(QIcon::fromTheme(QStringLiteral("go-up"), style()->standardIcon(QStyle::SP_ArrowUp)));
    ui->NextButton->setIcon(QIcon::fromTheme(QStringLiteral("go-down"), style()->standardIcon(QStyle::SP_ArrowDown)));
    ui->FindEdit->installEventFilter(this);
    connect(ui->FindEdit, &QLineEdit::textChanged, this, &FindBar::Search);
    connect(ui->HiddenCheck, &QCheckBox::toggled, this, &FindBar::Search);
    connect(ui->NextButton, &QToolButton::clicked, this, &FindBar::Next);
    connect(ui->PreviousButton, &QToolButton::clicked, this, &FindBar::Previous);
    connect(&search_, &QFutureWatcher<FindResult>::finished, this, &FindBar::ShowResults);
    // A label is stored when its editor closes, by then perhaps with another section selected.
    connect(tree, &SectionTreeView::editingEnded, this,
            [this](const QModelIndex& node) { SectionChanged(node.data(Qt::UserRole).toInt()); });
}

// The finder, a member, waits for the search still running before it goes.
FindBar::~FindBar() = default;

void FindBar::Open()
{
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

void FindBar::Forget()
{
    search_.waitForFinished(); // its results are of the store being forgotten: never shown
    searching_ = false;
    const QSignalBlocker quiet(ui->FindEdit);
    ui->FindEdit->setText(QString()); // unlike clear(), leaves no undo history behind
    ui->CountLabel->clear();
    ui->NoteLabel->clear();
    matches_.clear();
    matchesStale_ = true;
    finder_.Forget();
    parentWidget()->hide();
}

void FindBar::SectionChanged(std::int32_t id)
{
    finder_.SectionChanged(id);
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
    searching_ = true;
    // The watcher follows the newest search only: the results of an older keystroke never show.
    search_.setFuture(finder_.Find(ui->FindEdit->text(), ui->HiddenCheck->isChecked(), tree_->SelectedNodeId()));
}

void FindBar::ShowResults()
{
    // Shown already when Enter waited for them, or still on their way while an older search signals.
    if (!searching_ || !search_.future().isFinished())
        return;
    searching_ = false;
    const FindResult found = search_.result();
    matches_ = found.matches;
    ui->NoteLabel->clear();
    // The first match shown is at or after the section selected when typing, so typing more keeps the place.
    if (matches_.empty())
        ui->CountLabel->setText(ui->FindEdit->text().isEmpty() ? QString() : Messages::FindNothing());
    else
        Show(found.first, QString());
    emit resultsShown();
}

void FindBar::Settle()
{
    if (!searching_)
        return;
    search_.waitForFinished();
    ShowResults();
}

void FindBar::Next()
{
    // After an edit the old matches may name other sections: the search starts again where the user is.
    if (matchesStale_)
        return Search();
    Settle();
    if (matches_.empty())
        return;
    const bool wraps = current_ + 1 == matches_.size();
    Show(wraps ? 0 : current_ + 1, wraps ? Messages::FindWrappedToStart() : QString());
}

void FindBar::Previous()
{
    if (matchesStale_)
        return Search();
    Settle();
    if (matches_.empty())
        return;
    const bool wraps = current_ == 0;
    Show(wraps ? matches_.size() - 1 : current_ - 1, wraps ? Messages::FindWrappedToEnd() : QString());
}

void FindBar::Show(std::size_t index, const QString& note)
{
    current_ = index;
    ui->CountLabel->setText(Messages::FindPosition(index + 1, matches_.size()));
    ui->NoteLabel->setText(note);
    const QModelIndex node = tree_->sections()->NodeOfId(matches_[index]);
    if (!node.isValid())
        return;
    // Expanding only opens the way to the section; like a user's expand, it marks nothing modified.
    for (QModelIndex parent = node.parent(); parent.isValid(); parent = parent.parent())
        tree_->expand(parent);
    tree_->setCurrentIndex(node);
    tree_->scrollTo(node);
    const int row = finder_.MatchingRow(matches_[index], ui->FindEdit->text(), ui->HiddenCheck->isChecked());
    if (row >= 0 && row < grid_->model()->rowCount())
        grid_->setCurrentIndex(grid_->model()->index(row, 0));
}

FindBar* InstallFindBar(QMainWindow* window, QMenu* menu, const tkarts& karts, SectionTreeView* tree,
                        QAbstractItemView* grid)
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

    auto* find = new QAction(Messages::FindMenuItem(), window);
    find->setObjectName(QStringLiteral("Find1"));
    find->setShortcut(QKeySequence::Find);
    find->setShortcutContext(Qt::WindowShortcut);
    menu->addSeparator();
    menu->addAction(find);
    QObject::connect(find, &QAction::triggered, bar, &FindBar::Open);
    return bar;
}
