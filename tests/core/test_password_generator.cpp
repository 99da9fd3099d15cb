/*
 * Checks generated passwords for length, classes present, randomness and computed entropy. The
 * helpers cut a password into UTF-8 characters and look each one up in a map built from
 * ClassCharacters, so the tests judge the generator by the same alphabets that ClassCharacters
 * hands out. The statistical test counts characters over many passwords, and the entropy test
 * compares with counts worked out by inclusion and exclusion.
 */
#include "core/password_generator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
using CC = CharacterClass;

// Splits UTF-8 text into its characters, so lengths are counted in characters, not bytes.
std::vector<std::string> Characters(const std::string& text)
{
    std::vector<std::string> characters;
    // A byte of the form 10xxxxxx continues a character and joins the one before it; any other
    // byte starts a new one. "Ё" is D0 81: D0 opens an entry and 81 is appended to it, giving one
    // character of two bytes.
    for (unsigned char byte : text)
        if ((byte & 0xC0) == 0x80 && !characters.empty())
            characters.back() += static_cast<char>(byte);
        else
            characters.emplace_back(1, static_cast<char>(byte));
    return characters;
}

std::map<std::string, CC> ClassOfEveryCharacter()
{
    std::map<std::string, CC> classOf;
    // emplace keeps the first entry for a character, so one listed twice, in the same class or in
    // two, makes the map smaller than the sum of the class sizes. The size check in the first test
    // relies on this.
    for (CC characterClass : kAllCharacterClasses)
        for (const std::string& character : ClassCharacters(characterClass))
            classOf.emplace(character, characterClass);
    return classOf;
}

std::set<CC> ClassesIn(const std::string& password)
{
    // Built on the first call and kept, since thousands of passwords are looked up. A character
    // outside every class makes at() throw, which fails the calling test.
    static const std::map<std::string, CC> classOf = ClassOfEveryCharacter();
    std::set<CC> classes;
    for (const std::string& character : Characters(password))
        classes.insert(classOf.at(character));
    return classes;
}

PasswordRecipe Recipe(int length, std::set<CC> classes)
{
    return PasswordRecipe{length, std::move(classes)};
}

const std::set<CC> kEveryClass(std::begin(kAllCharacterClasses), std::end(kAllCharacterClasses));
} // namespace

TEST(PasswordGenerator, ClassesHoldDistinctCharactersOfTheExpectedSizes)
{
    const std::map<CC, std::size_t> sizes = {
        {CC::Lower, 26}, {CC::Upper, 26}, {CC::Digits, 10}, {CC::Symbols, 32}, {CC::Cyrillic, 66}};
    // 26 + 26 + 10 + 32 + 66 = 160, which the map reaches only if no character is repeated
    // anywhere.
    EXPECT_EQ(ClassOfEveryCharacter().size(), 160u); // no character belongs to two classes
    for (const auto& [characterClass, size] : sizes)
        EXPECT_EQ(ClassCharacters(characterClass).size(), size) << static_cast<int>(characterClass);
    // Ё and ё lie outside the continuous А to я range of Unicode, so an alphabet built from that
    // range alone would miss them.
    EXPECT_EQ(ClassesIn("Ёё"), std::set<CC>{CC::Cyrillic});
}

TEST(PasswordGenerator, LengthCountsCharactersNotBytes)
{
    // Cyrillic letters take two bytes and digits one, so the three sets give byte counts of twice
    // the length, a mixture, and exactly the length.
    for (int length : {kMinPasswordLength, kDefaultPasswordLength, 77, kMaxPasswordLength})
        for (const std::set<CC>& classes : {std::set<CC>{CC::Cyrillic}, kEveryClass, std::set<CC>{CC::Digits}})
        {
            const std::string password = GeneratePassword(Recipe(length, classes));
            EXPECT_EQ(Characters(password).size(), static_cast<std::size_t>(length)) << password;
        }
}

TEST(PasswordGenerator, RefusesLengthsOutsideTheRangeAndAnEmptyChoice)
{
    for (int length : {-1, 0, kMinPasswordLength - 1, kMaxPasswordLength + 1})
        EXPECT_THROW(GeneratePassword(Recipe(length, {CC::Lower})), std::invalid_argument) << length;
    // The length of 20 is acceptable, so only the empty set of classes can cause the refusal.
    EXPECT_THROW(GeneratePassword(Recipe(20, {})), std::invalid_argument);
    EXPECT_THROW(PasswordEntropyBits(Recipe(200, {CC::Lower})), std::invalid_argument);
}

// At the shortest length every chosen class must still appear, and no other class may.
TEST(PasswordGenerator, HoldsExactlyTheChosenClasses)
{
    const std::vector<std::set<CC>> choices = {
        {CC::Lower},
        {CC::Digits, CC::Symbols},
        {CC::Lower, CC::Upper, CC::Digits, CC::Symbols},
        kEveryClass,
    };
    // One password could hold every class by luck, hence the many rounds. At eight characters, for
    // instance, a plain draw from all 160 would miss the digits about 60% of the time (150/160 to
    // the eighth power).
    for (const std::set<CC>& classes : choices)
        for (int i = 0; i < 2000; ++i)
        {
            const std::string password = GeneratePassword(Recipe(kMinPasswordLength, classes));
            ASSERT_EQ(ClassesIn(password), classes) << password;
        }
}

TEST(PasswordGenerator, TwoPasswordsDiffer)
{
    EXPECT_NE(GeneratePassword(PasswordRecipe{}), GeneratePassword(PasswordRecipe{}));
}

// A modulo reduction of random bytes would make some characters half again as likely; 100 000
// characters show that far beyond this bound (one chance in a million of a false alarm).
TEST(PasswordGenerator, CharactersAreUniformOverTheAlphabet)
{
    for (const std::set<CC>& classes : {PasswordRecipe{}.classes, kEveryClass})
    {
        // Every character starts at zero so that one never drawn still adds to chi-squared, and
        // at() below throws on a character outside the chosen classes.
        std::map<std::string, double> counts;
        for (CC characterClass : classes)
            for (const std::string& character : ClassCharacters(characterClass))
                counts[character] = 0;
        constexpr int kCharacters = 100'000;
        int drawn = 0;
        // The last password may run past the total; its surplus characters are drawn but not
        // counted, so the counts add up to exactly kCharacters.
        while (drawn < kCharacters)
            for (const std::string& character : Characters(GeneratePassword(Recipe(kMaxPasswordLength, classes))))
                if (drawn++ < kCharacters)
                    counts.at(character) += 1;
        const double expected = static_cast<double>(kCharacters) / static_cast<double>(counts.size());
        double chiSquared = 0;
        for (const auto& [character, count] : counts)
            chiSquared += (count - expected) * (count - expected) / expected;
        // Wilson-Hilferty upper quantile of chi-squared at p = 1e-6 (z = 4.75).
        const double freedom = static_cast<double>(counts.size() - 1);
        // For all 160 characters there are 159 degrees of freedom: spread is about 0.0014, the
        // cubed term about 1.627, and the bound about 259.
        const double spread = 2.0 / (9.0 * freedom);
        const double bound = freedom * std::pow(1.0 - spread + 4.75 * std::sqrt(spread), 3);
        EXPECT_LT(chiSquared, bound) << counts.size() << " characters";
    }
}

TEST(PasswordGenerator, EntropyCountsOnlyPasswordsHoldingEveryClass)
{
    // Exact counts by hand: all strings, less those missing a class, plus those missing both, ...
    const auto power = [](std::uint64_t base) {
        // The largest base used is 94, and 94 to the eighth is about 6.1e15. That fits 64 bits and
        // is also below 2^53, so the later conversion to double is exact.
        std::uint64_t result = 1;
        for (int i = 0; i < 8; ++i)
            result *= base;
        return result;
    };
    // No string can lack both classes, so nothing is added back: 36^8 - 26^8 - 10^8 =
    // 2612182842880, about 41.25 bits.
    const std::uint64_t lowerAndDigits = power(36) - power(26) - power(10);
    // The 94 characters less one class leave 68, 68, 84 or 62; less two they leave 42, 58, 36, 58,
    // 36 or 52; a single class leaves 32, 10, 26 or 26. The signs alternate with the number of
    // classes removed.
    const std::uint64_t fourClasses = power(94) - power(68) - power(68) - power(84) - power(62) + power(42) +
                                      power(58) + power(36) + power(58) + power(36) + power(52) - power(32) -
                                      power(10) - power(26) - power(26);
    const struct
    {
        PasswordRecipe recipe;
        double bits;
    } cases[] = {
        {Recipe(8, {CC::Digits}), 8 * std::log2(10.0)},
        {Recipe(8, {CC::Lower, CC::Digits}), std::log2(static_cast<double>(lowerAndDigits))},
        {Recipe(8, {CC::Lower, CC::Upper, CC::Digits, CC::Symbols}), std::log2(static_cast<double>(fourClasses))},
        {Recipe(128, {CC::Cyrillic}), 128 * std::log2(66.0)},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(PasswordEntropyBits(c.recipe), c.bits, 1e-6) << c.recipe.length;
    // At full length a password missing one class is rare but not negligible; nothing overflows.
    const double allClasses = PasswordEntropyBits(Recipe(128, kEveryClass));
    EXPECT_LT(allClasses, 128 * std::log2(160.0));
    EXPECT_GT(allClasses, 128 * std::log2(160.0) - 0.01);
}
