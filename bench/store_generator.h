#pragma once

#include "core/store.h"

#include <cstddef>
#include <cstdint>

// A sound store that looks like a real one: ids are positions + 1, every parent comes earlier,
// branches go at most six levels deep, cards hold 1 to 8 fields and notes 0 to 5 lines, and the
// texts (5 to 60 bytes) mix Latin and Cyrillic. The same seed always gives the same store.
// Section 1 is a top-level leaf, so deleting it keeps the store sound while renumbering everything.
tkarts GenerateStore(std::size_t sectionCount, std::uint64_t seed = 20261215);

// A card of `fieldCount` fields with texts like the generated ones.
std::vector<tzapkart> GenerateCard(std::size_t fieldCount, std::uint64_t seed = 20261215);
