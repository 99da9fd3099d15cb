#pragma once

#include "core/store.h"

#include <cstddef>
#include <string>

// The body text of a store written straight from the store, byte for byte as JoinLines(StoreToLines(karts))
// lays it out, with no list of lines in between: a large store's text is then made in one block of its size.

// How many bytes AppendStoreText appends.
std::size_t StoreTextSize(const tkarts& karts);
// Appends the body text; reserve StoreTextSize first, so a large text is never moved while it grows.
void AppendStoreText(const tkarts& karts, std::string& text);
