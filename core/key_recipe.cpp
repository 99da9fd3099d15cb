/*
 * Separates what a key was derived with from the password, so DeriveKey can run the same
 * derivation again.
 */
#include "core/key_recipe.h"

#include "core/legacy_form.h"
#include "core/protected_form.h"

KeyRecipe RecipeOf(const DatabaseKey& key)
{
    // A legacy key has no salt or limits; the default recipe already says Legacy.
    if (key.form() == DatabaseForm::Legacy)
        return {};
    const ProtectedKey& material = key.protectedKey();
    return {DatabaseForm::Protected, material.salt, material.opsLimit, material.memLimitKiB};
}

DatabaseKey DeriveKey(std::string_view password, const KeyRecipe& recipe)
{
    if (recipe.form == DatabaseForm::Legacy)
        return DeriveCipherKey(password);
    return DatabaseKey(DeriveProtectedKey(password, recipe.salt, recipe.opsLimit, recipe.memLimitKiB));
}
