#pragma once

#include <cstddef>
#include <new>

// Memory of `size` bytes, locked and left out of core dumps; throws std::bad_alloc when none is given.
void* AllocateLockedMemory(std::size_t size);
// Wipes, unlocks and frees what AllocateLockedMemory gave.
void FreeLockedMemory(void* memory);

// One value of type T kept in memory of its own that is locked into RAM (never swapped out), left out of
// core dumps and wiped when it goes: for the key of the opened database, which lives as long as the session.
template <typename T> class LockedMemory
{
    static_assert(sizeof(T) % alignof(T) == 0, "libsodium's guarded memory ends at its page's end");

public:
    LockedMemory() : value_(new (AllocateLockedMemory(sizeof(T))) T()) {}
    ~LockedMemory()
    {
        value_->~T();
        FreeLockedMemory(value_);
    }
    LockedMemory(const LockedMemory&) = delete;
    LockedMemory& operator=(const LockedMemory&) = delete;

    T& operator*() const { return *value_; }
    T* operator->() const { return value_; }

private:
    T* value_;
};
