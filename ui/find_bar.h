#pragma once

#include "section_finder.h"

#include <QWidget>
#include <memory>
#include <vector>

class QMainWindow;
class QMenu;
class QTableWidget;
class QTreeWidget;

namespace Ui {
class FindBar;
}

// The find bar below the tool bar: searches as the user types, counts the matching sections, and
// steps through them (Enter, Shift+Enter), selecting each in the tree and its matching field in the card.
// Escape closes it and gives the focus back to the tree.
class FindBar : public QWidget
{
    Q_OBJECT

public:
    FindBar(const tkarts& karts, QTreeWidget* tree, QTableWidget* grid, QWidget* parent = nullptr);
    ~FindBar() override;

    // Shows the bar with its text selected, searching the store as it is now.
    void Open();
    void Close();
    // The store changed: the next search sees it, and the next step searches again first.
    void StoreChanged();
    void Next();
    void Previous();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Search();
    // Selects match `index`; `note` tells that the search went round the end.
    void Show(std::size_t index, const QString& note);

    std::unique_ptr<Ui::FindBar> ui;
    SectionFinder finder_;
    QTreeWidget* tree_;
    QTableWidget* grid_;
    std::vector<std::int32_t> matches_;
    std::size_t current_ = 0;
    bool matchesStale_ = false;
};

// Puts a hidden find bar on its own row below the window's tool bar, and "Найти…" (Ctrl+F) into `menu`.
FindBar* InstallFindBar(QMainWindow* window, QMenu* menu, const tkarts& karts, QTreeWidget* tree, QTableWidget* grid);
