#pragma once

#include "core/database_key.h"

#include <array>
#include <cstdint>
#include <string_view>

// What a key was derived with, apart from the password: nothing secret. A locked session keeps only
// this, so the password alone brings the very same key back.
struct KeyRecipe
{
    DatabaseForm form = DatabaseForm::Legacy;
    std::array<unsigned char, 16> salt{};
    std::uint32_t opsLimit = 0;
    std::uint32_t memLimitKiB = 0;

    bool operator==(const KeyRecipe&) const = default;
};

KeyRecipe RecipeOf(const DatabaseKey& key);
// The key `password` gives under `recipe`; for a protected recipe this runs Argon2id (about half a second).
DatabaseKey DeriveKey(std::string_view password, const KeyRecipe& recipe);
