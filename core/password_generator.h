#pragma once

// Random passwords for the generator button of the card and for `tarnwick-cli generate`.

#include <set>
#include <string>
#include <vector>

enum class CharacterClass
{
    Lower,    // a-z
    Upper,    // A-Z
    Digits,   // 0-9
    Symbols,  // the 32 printable ASCII punctuation characters
    Cyrillic, // the Russian alphabet in both cases, Ё and ё included
};

inline constexpr CharacterClass kAllCharacterClasses[] = {CharacterClass::Lower, CharacterClass::Upper,
                                                          CharacterClass::Digits, CharacterClass::Symbols,
                                                          CharacterClass::Cyrillic};

inline constexpr int kMinPasswordLength = 8;
inline constexpr int kMaxPasswordLength = 128;
inline constexpr int kDefaultPasswordLength = 20;

struct PasswordRecipe
{
    int length = kDefaultPasswordLength; // in characters, not bytes
    std::set<CharacterClass> classes{CharacterClass::Lower, CharacterClass::Upper, CharacterClass::Digits,
                                     CharacterClass::Symbols};
};

// The characters of one class, each one UTF-8 encoded character (a Cyrillic letter takes two bytes).
const std::vector<std::string>& ClassCharacters(CharacterClass characterClass);

// Throws std::invalid_argument naming what is wrong: a length outside 8..128 or no class chosen.
void CheckRecipe(const PasswordRecipe& recipe);

// Drawn uniformly from every string of `recipe.length` characters over the chosen classes that holds
// at least one character of each chosen class, with the operating system's randomness.
std::string GeneratePassword(const PasswordRecipe& recipe);

// log2 of the number of passwords GeneratePassword can return for the recipe: the work of a guesser
// who knows the recipe.
double PasswordEntropyBits(const PasswordRecipe& recipe);
