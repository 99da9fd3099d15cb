/*
 * Wraps libsodium's guarded allocator; sodium_init may be called repeatedly and fails only below
 * zero, so it runs before each allocation.
 */
#include "core/locked_memory.h"

#include <sodium.h>
#include <stdexcept>

void* AllocateLockedMemory(std::size_t size)
{
    if (sodium_init() < 0)
        throw std::runtime_error("the cryptography library libsodium cannot be initialised");
    void* memory = sodium_malloc(size);
    if (!memory)
        throw std::bad_alloc();
    return memory;
}

void FreeLockedMemory(void* memory)
{
    sodium_free(memory);
}
