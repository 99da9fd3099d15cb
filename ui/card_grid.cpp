#include "card_grid.h"

void CardGrid::CommitOpenEdit() {}
