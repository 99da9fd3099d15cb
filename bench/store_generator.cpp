#include "store_generator.h"

#include "core/text_layout.h"

#include <array>
#include <random>
#include <string_view>

namespace {
constexpr int kMaxDepth = 5; // top level is depth 0, so six levels in all

// The modulo keeps the sequence identical on every standard library; the bias does not matter here.
class Dice
{
public:
    explicit Dice(std::uint64_t seed) : engine_(seed) {}

    std::size_t Below(std::size_t bound) { return static_cast<std::size_t>(engine_() % bound); }
    std::size_t Between(std::size_t low, std::size_t high) { return low + Below(high - low + 1); }
    bool Chance(unsigned percent) { return Below(100) < percent; }

private:
    std::mt19937_64 engine_;
};

constexpr std::string_view kLatin = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
// Each letter takes two bytes in UTF-8.
constexpr std::array<std::string_view, 20> kCyrillic = {"а", "б", "в", "г", "д", "е", "ж", "з", "и", "к",
                                                        "л", "м", "н", "о", "п", "р", "с", "т", "у", "я"};

// Words of either script separated by blanks, exactly 5 to 60 bytes long.
std::string Text(Dice& dice)
{
    const std::size_t length = dice.Between(5, 60);
    std::string text;
    text.reserve(length);
    bool cyrillic = dice.Chance(50);
    while (text.size() < length)
    {
        const std::size_t room = length - text.size();
        if (!text.empty() && text.back() != ' ' && room > 1 && dice.Chance(15))
        {
            text += ' ';
            cyrillic = dice.Chance(50);
        }
        else if (cyrillic && room >= 2)
            text += kCyrillic[dice.Below(kCyrillic.size())];
        else
            text += kLatin[dice.Below(kLatin.size())];
    }
    return text;
}

tzapkart Field(Dice& dice)
{
    tzapkart field;
    field.name = Text(dice);
    field.value = Text(dice);
    field.attr = static_cast<std::uint8_t>(dice.Below(4));
    return field;
}

// Notes as the loader leaves them: every line ends with CR LF.
std::string Notes(Dice& dice)
{
    tlines lines(dice.Below(6));
    for (auto& line : lines)
        line = Text(dice);
    return JoinLines(lines);
}

// Mostly children of recent sections (people add related entries together), some anywhere, a few top-level.
std::int32_t PickParent(Dice& dice, const std::vector<int>& depth)
{
    const std::size_t count = depth.size();
    if (count <= 1 || dice.Chance(5))
        return 0;
    for (;;)
    {
        const std::size_t window = dice.Chance(70) ? std::min<std::size_t>(count - 1, 50) : count - 1;
        const std::size_t position = count - 1 - dice.Below(window); // never position 0: section 1 stays a leaf
        if (depth[position] < kMaxDepth)
            return static_cast<std::int32_t>(position + 1);
        if (dice.Chance(10))
            return 0;
    }
}
} // namespace

tkarts GenerateStore(std::size_t sectionCount, std::uint64_t seed)
{
    Dice dice(seed);
    tkarts karts(sectionCount);
    std::vector<int> depth;
    depth.reserve(sectionCount);
    for (std::size_t p = 0; p < sectionCount; ++p)
    {
        tkart& section = karts[p];
        section.id = static_cast<std::int32_t>(p + 1);
        section.parent = PickParent(dice, depth);
        depth.push_back(section.parent == 0 ? 0 : depth[static_cast<std::size_t>(section.parent) - 1] + 1);
        section.name = Text(dice);
        section.fields.resize(dice.Between(1, 8));
        for (auto& field : section.fields)
            field = Field(dice);
        section.notes = Notes(dice);
        section.expanded = dice.Chance(30) ? 1 : 0;
    }
    return karts;
}

std::vector<tzapkart> GenerateCard(std::size_t fieldCount, std::uint64_t seed)
{
    Dice dice(seed);
    std::vector<tzapkart> fields(fieldCount);
    for (auto& field : fields)
        field = Field(dice);
    return fields;
}
