/*
 * Builds a character table per class, draws passwords from the tables and measures how many a
 * recipe allows. Generation checks the recipe, readies libsodium, joins the chosen classes into
 * one alphabet and redraws whole passwords until each chosen class appears. The entropy
 * calculation counts the strings that same rule accepts, so a change to the rejection rule must be
 * made in both.
 */
#include "core/password_generator.h"

#include <sodium.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace {
std::vector<std::string> AsciiRange(char first, char last)
{
    std::vector<std::string> characters;
    // Needs `last` below 127: a signed char cannot step past that value and the loop would not
    // end.
    for (char c = first; c <= last; ++c)
        characters.emplace_back(1, c);
    return characters;
}

std::vector<std::string> AsciiSymbols()
{
    std::vector<std::string> characters;
    // Starting at '!' leaves out the space; the 94 characters less 62 letters and digits give 32
    // symbols.
    for (char c = '!'; c <= '~'; ++c)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            characters.emplace_back(1, c);
    return characters;
}

// Two-byte UTF-8 of each code point in [first, last].
void AppendCyrillicRange(std::vector<std::string>& characters, char32_t first, char32_t last)
{
    // Holds for code points 0x80 to 0x7FF only. For 0x410 the top bits give 0xC0 | 0x10 = 0xD0 and
    // the low six give 0x80 | 0x10 = 0x90.
    for (char32_t code = first; code <= last; ++code)
        characters.push_back({static_cast<char>(0xC0 | (code >> 6)), static_cast<char>(0x80 | (code & 0x3F))});
}

std::vector<std::string> CyrillicLetters()
{
    std::vector<std::string> characters;
    AppendCyrillicRange(characters, 0x410, 0x44F); // А..Я then а..я
    // Ё and ё lie outside the contiguous run 0x410 to 0x44F, so each is added on its own.
    AppendCyrillicRange(characters, 0x401, 0x401); // Ё
    AppendCyrillicRange(characters, 0x451, 0x451); // ё
    return characters;
}

void RequireSodium()
{
    // sodium_init returns 1 when the library was already initialised, so only a negative value is
    // a failure. The static keeps the first answer for later calls.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("the cryptography library libsodium cannot be initialised; no password was made");
}

struct Alphabet
{
    // Points into the static tables of ClassCharacters, which are never changed once built, so no
    // character is copied.
    std::vector<const std::string*> characters;
    std::vector<CharacterClass> classOf; // parallel to characters
};

Alphabet AlphabetOf(const PasswordRecipe& recipe)
{
    Alphabet alphabet;
    for (CharacterClass characterClass : recipe.classes)
        for (const std::string& character : ClassCharacters(characterClass))
        {
            alphabet.characters.push_back(&character);
            alphabet.classOf.push_back(characterClass);
        }
    return alphabet;
}
} // namespace

const std::vector<std::string>& ClassCharacters(CharacterClass characterClass)
{
    static const std::vector<std::string> lower = AsciiRange('a', 'z');
    static const std::vector<std::string> upper = AsciiRange('A', 'Z');
    static const std::vector<std::string> digits = AsciiRange('0', '9');
    static const std::vector<std::string> symbols = AsciiSymbols();
    static const std::vector<std::string> cyrillic = CyrillicLetters();
    switch (characterClass)
    {
    case CharacterClass::Lower:
        return lower;
    case CharacterClass::Upper:
        return upper;
    case CharacterClass::Digits:
        return digits;
    case CharacterClass::Symbols:
        return symbols;
    case CharacterClass::Cyrillic:
        return cyrillic;
    }
    throw std::invalid_argument("unknown character class");
}

void CheckRecipe(const PasswordRecipe& recipe)
{
    if (recipe.length < kMinPasswordLength || recipe.length > kMaxPasswordLength)
        throw std::invalid_argument("the password length must be from " + std::to_string(kMinPasswordLength) + " to " +
                                    std::to_string(kMaxPasswordLength) + " characters, not " +
                                    std::to_string(recipe.length));
    if (recipe.classes.empty())
        throw std::invalid_argument("choose at least one kind of character for the password");
}

std::string GeneratePassword(const PasswordRecipe& recipe)
{
    CheckRecipe(recipe);
    RequireSodium();
    const Alphabet alphabet = AlphabetOf(recipe);
    const auto size = static_cast<std::uint32_t>(alphabet.characters.size());
    // Rejection of draws that miss a class keeps every acceptable password equally likely; with at
    // least 8 characters over at most 5 classes, a few draws suffice on average.
    for (;;)
    {
        std::string password;
        password.reserve(static_cast<std::size_t>(recipe.length) * 2); // no copies left behind by growth
        std::set<CharacterClass> seen;
        for (int i = 0; i < recipe.length; ++i)
        {
            const std::uint32_t index = randombytes_uniform(size); // unbiased below `size`
            password += *alphabet.characters[index];
            seen.insert(alphabet.classOf[index]);
        }
        // `seen` can only hold chosen classes, so equality means that none is missing.
        if (seen == recipe.classes)
            return password;
        // A rejected draw is overwritten before its memory is released.
        sodium_memzero(password.data(), password.size());
    }
}

double PasswordEntropyBits(const PasswordRecipe& recipe)
{
    CheckRecipe(recipe);
    const std::vector<CharacterClass> classes(recipe.classes.begin(), recipe.classes.end());
    double total = 0;
    for (CharacterClass characterClass : classes)
        total += static_cast<double>(ClassCharacters(characterClass).size());
    // Inclusion-exclusion over the classes left out: the share of all total^length strings that hold
    // every class, summed as powers of fractions so that nothing overflows at 128 characters.
    double share = 0;
    // Each bit of `missing` leaves one class out. For Lower and Digits at length 8 the sum is 1 -
    // (10/36)^8 - (26/36)^8 + 0, about 0.926, so the result is 8 * log2(36) + log2(0.926), about
    // 41.25 bits.
    for (unsigned missing = 0; missing < (1u << classes.size()); ++missing)
    {
        double left = total;
        int sign = 1;
        for (std::size_t i = 0; i < classes.size(); ++i)
            if (missing & (1u << i))
            {
                left -= static_cast<double>(ClassCharacters(classes[i]).size());
                sign = -sign;
            }
        share += sign * std::pow(left / total, recipe.length);
    }
    // The logarithm of total^length * share, split into a sum so that the huge power is never
    // formed.
    return recipe.length * std::log2(total) + std::log2(share);
}
