/*
 * Turns the option list of the generate command into a checked password recipe and prints one
 * password made from it. Options are read as pairs of name and value laid over the recipe's
 * defaults, and the recipe as a whole is checked after the last pair, so the order of the options
 * does not matter. A bad option or value ends as a UsageError before any password is generated.
 */
#include "cli/generate_command.h"

#include "cli/cli_error.h"
#include "cli/secret_line.h"
#include "core/password_generator.h"

#include <charconv>
#include <cstdio>
#include <stdexcept>
#include <string_view>

namespace {
struct ClassName
{
    std::string_view name;
    CharacterClass characterClass;
};

constexpr ClassName kClassNames[] = {
    {"lower", CharacterClass::Lower},     {"upper", CharacterClass::Upper},       {"digits", CharacterClass::Digits},
    {"symbols", CharacterClass::Symbols}, {"cyrillic", CharacterClass::Cyrillic},
};

int ParseLength(const std::string& text)
{
    int length = 0;
    // from_chars skips no leading space and takes no plus sign, and the end check refuses
    // leftovers: "12x" stops at the x and throws, as do an empty text and a number too large for
    // int. "-5" parses, so the range is not settled here.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
    if (error != std::errc() || end != text.data() + text.size())
        throw UsageError("generate: --length takes a whole number, not \"" + text + "\"");
    return length;
}

std::set<CharacterClass> ParseClasses(const std::string& list)
{
    std::set<CharacterClass> classes;
    std::string_view rest = list;
    while (true)
    {
        const std::size_t comma = rest.find(',');
        // Without a comma left, substr gets npos and takes the whole rest. "lower,digits" yields
        // lower, then digits; "lower," leaves an empty last word, which matches no class and
        // throws. A repeated class collapses in the set.
        const std::string_view word = rest.substr(0, comma);
        const ClassName* found = nullptr;
        for (const ClassName& entry : kClassNames)
            if (entry.name == word)
                found = &entry;
        if (found == nullptr)
            throw UsageError("generate: unknown character class \"" + std::string(word) +
                             "\"; the classes are lower, upper, digits, symbols, cyrillic");
        classes.insert(found->characterClass);
        if (comma == std::string_view::npos)
            return classes;
        rest.remove_prefix(comma + 1);
    }
}

PasswordRecipe ParseRecipe(const std::vector<std::string>& options)
{
    PasswordRecipe recipe;
    for (std::size_t i = 0; i < options.size(); i += 2)
    {
        // An odd count means the last name has no value; checking first keeps the reads of i + 1
        // below in range.
        if (i + 1 == options.size())
            throw UsageError("generate: " + options[i] + " needs a value");
        if (options[i] == "--length")
            recipe.length = ParseLength(options[i + 1]);
        else if (options[i] == "--classes")
            recipe.classes = ParseClasses(options[i + 1]);
        else
            throw UsageError("generate: unknown option \"" + options[i] + "\"");
    }
    try
    {
        CheckRecipe(recipe);
    }
    catch (const std::invalid_argument& error)
    {
        throw UsageError(std::string("generate: ") + error.what());
    }
    return recipe;
}
} // namespace

void RunGenerate(const std::vector<std::string>& options)
{
    std::string password = GeneratePassword(ParseRecipe(options));
    const WipeOnExit wipe(password);
    password += '\n';
    if (std::fwrite(password.data(), 1, password.size(), stdout) != password.size() || std::fflush(stdout) != 0)
        throw CliError(kExitFailure, "Cannot write the password to standard output");
}
