#pragma once

#include <cstddef>

// A large buffer filled at once costs a page fault for every 4 KiB; where the system gives huge pages on
// request, asking for them before the first write cuts that to one fault per 2 MiB. Only a hint: where it
// is refused, or for the part of the buffer outside whole huge pages, nothing changes.
void AskForHugePages(void* start, std::size_t size);

// The same for the many small blocks the allocator is about to hand out, about `bytes` in all (the texts of
// a large store): while this object lives, the allocator's heap has grown once by that much, with huge pages
// asked for over the growth. When it goes, the allocator's defaults are back and the unused rest of the
// growth is handed back at a later free. Only a hint, like the above; with another allocator it does nothing.
class HeapInHugePages
{
public:
    explicit HeapInHugePages(std::size_t bytes);
    ~HeapInHugePages();
    HeapInHugePages(const HeapInHugePages&) = delete;
    HeapInHugePages& operator=(const HeapInHugePages&) = delete;

private:
    bool grown_ = false;
};
