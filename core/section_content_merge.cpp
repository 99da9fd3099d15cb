/*
 * Merges the content of one section from two copies, with their common base where there is one.
 * Merge first tries the whole card, and when both sides changed it differently goes field by
 * field: PairFields numbers the fields, KeepsField drops deleted ones, and AppendMergedField
 * writes each result. Notes are merged by lines. Each PairFields call refills entries_,
 * identitiesOf_ and held_, so an identity has a meaning only for the cards paired last.
 */
#include "core/section_content_merge.h"

#include "core/text_layout.h"

#include <algorithm>
#include <tuple>

namespace {
bool SameField(const tzapkart& a, const tzapkart& b)
{
    return a.value == b.value && a.attr == b.attr;
}

// The three-way choice for one value both sides hold: the side that changed it wins; `conflict` is set
// when both changed it differently (or, without a base, when they differ).
template <typename Value> const Value& Choose(const Value* base, const Value& ours, const Value& theirs, bool& conflict)
{
    conflict = false;
    if (ours == theirs)
        return ours;
    // With base a, ours a and theirs b the result is b; with base a, ours b and theirs c it is
    // ours, b, and the conflict is left for the caller to report.
    if (base && ours == *base)
        return theirs;
    if (base && theirs == *base)
        return ours;
    conflict = true;
    return ours;
}

bool EndsWithLineBreak(const std::string& text)
{
    return !text.empty() && (text.back() == '\n' || text.back() == '\r');
}
} // namespace

SectionContentMerger::SectionContentMerger(const MergeOptions& options)
    : options_(options), notesMarker_(ConflictNotesMarker(options))
{
}

void SectionContentMerger::PairFields(const Cards& cards)
{
    entries_.clear();
    for (std::uint32_t card = 0; card < cards.size(); ++card)
    {
        // Sized up front because the sorted pass below fills the identities out of field order; a
        // null card gets an empty list.
        identitiesOf_[card].assign(cards[card] ? cards[card]->size() : 0, kAbsent);
        for (std::uint32_t index = 0; cards[card] && index < cards[card]->size(); ++index)
            entries_.push_back({(*cards[card])[index].name, 0, card, index});
    }
    // Fields of one name in one card, in card order, are its 0th, 1st, ... of that name.
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
        return std::tie(a.name, a.card, a.index) < std::tie(b.name, b.card, b.index);
    });
    // Fields A, B, A of one card are now A, A, B and get the occurrences 0, 1, 0.
    for (std::size_t k = 1; k < entries_.size(); ++k)
        if (entries_[k].name == entries_[k - 1].name && entries_[k].card == entries_[k - 1].card)
            entries_[k].occurrence = entries_[k - 1].occurrence + 1;
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
        return std::tie(a.name, a.occurrence, a.card) < std::tie(b.name, b.occurrence, b.card);
    });
    // Equal names and occurrences now lie side by side across the cards. Ours A, A and theirs A
    // give identity 0 held as {0, 0, kAbsent} and identity 1 as {1, kAbsent, kAbsent}.
    held_.clear();
    for (std::size_t k = 0; k < entries_.size(); ++k)
    {
        const Entry& entry = entries_[k];
        if (k == 0 || entry.name != entries_[k - 1].name || entry.occurrence != entries_[k - 1].occurrence)
            held_.push_back({kAbsent, kAbsent, kAbsent});
        held_.back()[entry.card] = entry.index;
        identitiesOf_[entry.card][entry.index] = static_cast<std::uint32_t>(held_.size() - 1);
    }
}

bool SectionContentMerger::KeepsField(std::uint32_t identity, const Cards& cards) const
{
    const auto& held = held_[identity];
    const bool inOurs = held[kOurs] != kAbsent;
    const bool inTheirs = held[kTheirs] != kAbsent;
    if (inOurs && inTheirs)
        return true;
    if (!inOurs && !inTheirs)
        return false;
    // Without a base entry one side added the field, so its absence on the other is no deletion.
    if (held[kBase] == kAbsent)
        return true;
    // One side deleted it: it stays only when the other changed it.
    const std::size_t holder = inOurs ? kOurs : kTheirs;
    return !SameField((*cards[holder])[held[holder]], (*cards[kBase])[held[kBase]]);
}

void SectionContentMerger::AppendMergedField(std::uint32_t identity, const Cards& cards, std::vector<tzapkart>& into,
                                             MergeReport& report) const
{
    // Expects an identity KeepsField accepted: one held by neither side would be read from theirs
    // at index kAbsent.
    const auto& held = held_[identity];
    if (held[kOurs] == kAbsent || held[kTheirs] == kAbsent)
    {
        const std::size_t holder = held[kOurs] != kAbsent ? kOurs : kTheirs;
        into.push_back((*cards[holder])[held[holder]]);
        return;
    }
    const tzapkart& ours = (*cards[kOurs])[held[kOurs]];
    const tzapkart& theirs = (*cards[kTheirs])[held[kTheirs]];
    const tzapkart* base = held[kBase] != kAbsent ? &(*cards[kBase])[held[kBase]] : nullptr;
    bool valueConflict = false;
    bool attrConflict = false;
    // Value and attributes are chosen apart, so ours' new value and theirs' new attributes can
    // both end up in the one field.
    const std::string& value = Choose(base ? &base->value : nullptr, ours.value, theirs.value, valueConflict);
    const std::uint8_t attr = Choose(base ? &base->attr : nullptr, ours.attr, theirs.attr, attrConflict);
    into.push_back({ours.name, value, attr});
    if (valueConflict)
    {
        // Theirs' bits go with theirs' value, so a hidden password stays hidden.
        into.push_back({ConflictFieldName(theirs.name, options_), theirs.value, theirs.attr});
        ++report.conflictFields;
    }
    else if (attrConflict)
        ++report.conflictAttributes;
}

void SectionContentMerger::MergeCard(const std::vector<tzapkart>* base, const std::vector<tzapkart>& ours,
                                     const std::vector<tzapkart>& theirs, std::vector<tzapkart>& into,
                                     MergeReport& report)
{
    const Cards cards{&ours, &theirs, base};
    PairFields(cards);
    // Theirs' order when ours left the card's fields as the base had them, else ours'.
    const std::size_t basis = identitiesOf_[kOurs] == identitiesOf_[kBase] ? kTheirs : kOurs;
    // The identity lists compare names and their order, not values: if ours only changed a value,
    // theirs' order still leads. Without a base its list is empty, so a card of ours that has
    // fields leads.
    const std::size_t other = basis == kOurs ? kTheirs : kOurs;
    orderMerger_.Merge(
        identitiesOf_[basis], identitiesOf_[other], [&](std::uint32_t id) { return held_[id][basis] != kAbsent; },
        [&](std::uint32_t id) { return held_[id][kBase] != kAbsent; },
        [&](std::uint32_t id) { return KeepsField(id, cards); }, order_);
    into.clear();
    for (const std::uint32_t identity : order_)
        AppendMergedField(identity, cards, into, report);
    // Both sides kept a field there; a card only ever empties when loaded that way.
    if (into.empty() && !ours.empty() && !theirs.empty())
        into.emplace_back();
}

std::string SectionContentMerger::MergeNotes(const std::string* base, const std::string& ours,
                                             const std::string& theirs, MergeReport& report) const
{
    bool conflict = false;
    const std::string& chosen = Choose(base, ours, theirs, conflict);
    if (!conflict)
        return chosen;
    // Theirs' lines that neither the base nor ours holds are what theirs added.
    std::vector<std::string> known = SplitLines(ours);
    // The base's lines count as known so that a line ours deleted does not return through theirs.
    if (base)
        for (std::string& line : SplitLines(*base))
            known.push_back(std::move(line));
    std::sort(known.begin(), known.end());
    std::string merged = ours;
    bool marked = false;
    // Lines a, b in ours and a, c in theirs over the base line a come out as a, b, the marker, c.
    for (const std::string& line : SplitLines(theirs))
    {
        if (std::binary_search(known.begin(), known.end(), line))
            continue;
        if (!marked)
        {
            if (!merged.empty() && !EndsWithLineBreak(merged))
                merged += "\r\n";
            merged += notesMarker_ + "\r\n";
            marked = true;
        }
        merged += line + "\r\n";
    }
    // When theirs added no line, as when it just removed some, ours stands and no conflict is
    // counted.
    if (marked)
        ++report.conflictNotes;
    return merged;
}

void SectionContentMerger::Merge(const tkart* base, const tkart& ours, const tkart& theirs, tkart& into,
                                 MergeReport& report)
{
    bool cardConflict = false;
    // A card changed by one side alone is taken whole, with that side's order and deletions.
    const std::vector<tzapkart>& card =
        Choose(base ? &base->fields : nullptr, ours.fields, theirs.fields, cardConflict);
    if (cardConflict)
        MergeCard(base ? &base->fields : nullptr, ours.fields, theirs.fields, into.fields, report);
    else
        into.fields = card;
    into.notes = MergeNotes(base ? &base->notes : nullptr, ours.notes, theirs.notes, report);
    bool expandedConflict = false;
    // A conflict over this bit is left unreported; ours' bit stands.
    into.expanded = Choose(base ? &base->expanded : nullptr, ours.expanded, theirs.expanded, expandedConflict);
}

std::size_t SectionContentMerger::DifferingFields(const std::vector<tzapkart>& a, const std::vector<tzapkart>& b)
{
    if (a == b)
        return 0;
    // The order of differently named fields does not count: X=1, Y=2 against Y=2, X=1 gives 0,
    // while X=1, Y=2 against X=1, Z=2 gives 2, one for Y and one for Z.
    const Cards cards{&a, &b, nullptr};
    PairFields(cards);
    std::size_t differing = 0;
    for (const auto& held : held_)
        if (held[kOurs] == kAbsent || held[kTheirs] == kAbsent || !SameField(a[held[kOurs]], b[held[kTheirs]]))
            ++differing;
    return differing;
}
