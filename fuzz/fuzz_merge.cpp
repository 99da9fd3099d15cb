// Arbitrary bytes as three database bodies (base, ours, theirs) separated by lines "%%", each read as
// far as it goes (a damaged body gives the sections before the damage, a damaged store included), then
// merged: the result is sound, the same every time, and the merge of a copy with itself or with an
// unchanged side gives that copy back.
#include "core/merge.h"
#include "core/text_layout.h"
#include "fuzz_support.h"

#include <array>
#include <string_view>

namespace {
constexpr std::string_view kSeparator = "\n%%\n";

tkarts ReadAsFarAsItGoes(std::string_view body)
{
    tkarts karts;
    try
    {
        TextToStore(body, karts);
    }
    catch (const FormatError&)
    {
        // The sections read before the damage stay in the store.
    }
    return karts;
}

std::array<tkarts, 3> ThreeStores(std::string_view text)
{
    std::array<tkarts, 3> stores;
    for (std::size_t k = 0; k < stores.size(); ++k)
    {
        const std::size_t end = k + 1 < stores.size() ? text.find(kSeparator) : std::string_view::npos;
        stores[k] = ReadAsFarAsItGoes(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + kSeparator.size());
    }
    return stores;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto [base, ours, theirs] = ThreeStores(AsText(data, size));
    const MergeOptions options{"2026-12-20"};

    const tkarts merged = Merge(base, ours, theirs, options);
    Require(IsSoundStore(merged), "the merged store is sound");
    Require(Merge(base, ours, theirs, options) == merged, "the same stores always merge to the same store");
    Require(IsSoundStore(MergeWithoutBase(ours, theirs, options)), "the merge without a base is sound");

    Require(SameTree(Merge(base, ours, ours, options), ours), "a copy merged with itself is that copy");
    Require(SameTree(Merge(base, base, theirs, options), theirs), "an unchanged ours gives theirs");
    Require(SameTree(Merge(base, ours, base, options), ours), "an unchanged theirs gives ours");
    Require(SameTree(MergeWithoutBase(theirs, theirs, options), theirs), "without a base a copy with itself too");

    Require(StoreDistance(ours, ours) == 0, "a store is no distance from itself");
    Require(StoreDistance(ours, theirs) == StoreDistance(theirs, ours), "the distance is the same both ways");
    return 0;
}
