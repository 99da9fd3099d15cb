#pragma once

#include "core/merge_order.h"
#include "core/merge_report.h"
#include "core/store.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The content of one section two copies both hold: its card field by field, its notes and its expanded
// bit. A field is known by its name, the k-th field of a name pairing with the k-th of that name.
// Keeps its working lists between sections, so a whole store is merged without allocating per section.
class SectionContentMerger
{
public:
    explicit SectionContentMerger(const MergeOptions& options);

    // Sets the fields, notes and expanded bit of `into`. `base` is null when the base has no section there
    // (added on both sides, or no base known): then every field either side holds is kept.
    void Merge(const tkart* base, const tkart& ours, const tkart& theirs, tkart& into, MergeReport& report);

    // Fields only one card holds, or whose value or attribute bits differ.
    std::size_t DifferingFields(const std::vector<tzapkart>& a, const std::vector<tzapkart>& b);

private:
    static constexpr std::uint32_t kAbsent = UINT32_MAX;
    // Card slots of the paired fields.
    static constexpr std::size_t kOurs = 0;
    static constexpr std::size_t kTheirs = 1;
    static constexpr std::size_t kBase = 2;
    using Cards = std::array<const std::vector<tzapkart>*, 3>;

    struct Entry
    {
        std::string_view name;
        std::uint32_t occurrence;
        std::uint32_t card;
        std::uint32_t index;
    };

    // Gives every field of the cards (a null card has none) an identity shared with its pairs.
    void PairFields(const Cards& cards);
    void MergeCard(const std::vector<tzapkart>* base, const std::vector<tzapkart>& ours,
                   const std::vector<tzapkart>& theirs, std::vector<tzapkart>& into, MergeReport& report);
    bool KeepsField(std::uint32_t identity, const Cards& cards) const;
    void AppendMergedField(std::uint32_t identity, const Cards& cards, std::vector<tzapkart>& into,
                           MergeReport& report) const;
    std::string MergeNotes(const std::string* base, const std::string& ours, const std::string& theirs,
                           MergeReport& report) const;

    const MergeOptions options_;
    const std::string notesMarker_;
    std::vector<Entry> entries_;
    std::array<std::vector<std::uint32_t>, 3> identitiesOf_; // per card, the identity of each field
    std::vector<std::array<std::uint32_t, 3>> held_;         // per identity, its field index in each card
    std::vector<std::uint32_t> order_;
    ListOrderMerger orderMerger_;
};
