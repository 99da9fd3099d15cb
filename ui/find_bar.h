#pragma once

#include "ui/section_finder.h"

#include <QFutureWatcher>
#include <QWidget>
#include <memory>
#include <vector>

class QMainWindow;
class QMenu;
class QAbstractItemView;
class SectionTreeView;

namespace Ui {
class FindBar;
}

// The find bar below the tool bar: searches as the user types, counts the matching sections, and
// steps through them (Enter, Shift+Enter), selecting each in the tree and its matching field in the card.
// Escape closes it and gives the focus back to the tree. The search runs on a worker thread: the count
// and the selection follow when its results arrive, and only those of the text now in the box show.
class FindBar : public QWidget
{
    Q_OBJECT

public:
    FindBar(const tkarts& karts, SectionTreeView* tree, QAbstractItemView* grid, QWidget* parent = nullptr);
    ~FindBar() override;

    // Shows the bar with its text selected, searching the store as it is now.
    void Open();
    void Close();
    // Closes the bar and forgets the text in its box and every copy of the store it searched.
    void Forget();
    // Section `id` changed (0: none, or the store's shape when sections came or went): the next
    // search sees it, and the next step searches again first.
    void SectionChanged(std::int32_t id);
    // Enter and Shift+Enter: a step waits for the results of the text in the box first.
    void Next();
    void Previous();

signals:
    // The count and the selection show the results of the text in the box.
    void resultsShown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Search();
    void ShowResults();
    // The results of the text in the box are shown, waited for when they are still on their way.
    void Settle();
    // Selects match `index`; `note` tells that the search went round the end.
    void Show(std::size_t index, const QString& note);

    std::unique_ptr<Ui::FindBar> ui;
    SectionFinder finder_;
    SectionTreeView* tree_;
    QAbstractItemView* grid_;
    QFutureWatcher<FindResult> search_;
    bool searching_ = false; // the results of the text in the box are not shown yet
    std::vector<std::int32_t> matches_;
    std::size_t current_ = 0;
    bool matchesStale_ = false;
};

// Puts a hidden find bar on its own row below the window's tool bar, and "Найти…" (Ctrl+F) into `menu`.
FindBar* InstallFindBar(QMainWindow* window, QMenu* menu, const tkarts& karts, SectionTreeView* tree,
                        QAbstractItemView* grid);
