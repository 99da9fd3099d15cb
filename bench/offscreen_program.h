#pragma once

#include "bench_data.h"
#include "ui/Unit1.h"

#include <memory>

class QModelIndex;
class QTableView;
class SectionTreeView;

// The main window started the way the program starts it, on the offscreen platform: a temporary
// program directory with a settings file and a database written by the exit work, and the password
// typed into the dialog. Going away it runs no exit work, so nothing is written back.
class OffscreenProgram
{
public:
    explicit OffscreenProgram(const tkarts& karts);
    ~OffscreenProgram();

    TForm1& form() { return *form_; }
    Session& session() { return session_; }
    SectionTreeView* tree() const;
    QTableView* grid() const;

    // The node whose data is `id`, or an invalid index.
    QModelIndex NodeOf(std::int32_t id) const;
    int NodeCount() const;

private:
    TempDir dir_;
    Session session_;
    std::unique_ptr<TForm1> form_;
};
