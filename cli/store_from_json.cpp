#include "cli/store_json.h"

#include "cli/store_json_form.h"
#include "core/files.h"
#include "core/huge_pages.h"

#include <nlohmann/json.hpp>

#include <array>
#include <iterator>
#include <limits>
#include <openssl/crypto.h>
#include <optional>

namespace {
using Json = nlohmann::json;

// The parser quotes the bytes it read last; they may be part of a secret (or not even UTF-8),
// so the message keeps only the position and the reason.
std::string WithoutEchoedInput(std::string message)
{
    const auto echo = message.find("; last read: ");
    if (echo != std::string::npos)
        message.erase(echo);
    return message;
}

std::string SectionPlace(std::size_t k)
{
    return "section " + std::to_string(k);
}

// Builds the store while the parser walks the text, so nothing but the store itself is kept: each
// value is checked against the form where it stands, and the first problem ends the parse with its
// place. A value of the wrong kind that is an object or an array is walked to its end before it is
// reported, so that nesting deeper than the form is refused first, wherever it appears.
class StoreBuilder final : public Json::json_sax_t
{
public:
    tkarts Take() { return std::move(karts_); }

    bool null() override
    {
        Scalar("null", false);
        return true;
    }

    bool boolean(bool value) override
    {
        if (Scalar("boolean", next_ == JsonSlot::Expanded))
            karts_.back().expanded = value ? 1 : 0;
        return true;
    }

    bool number_integer(number_integer_t value) override
    {
        Integer(value, [&] { return std::to_string(value); });
        return true;
    }

    bool number_unsigned(number_unsigned_t value) override
    {
        std::optional<std::int64_t> number;
        if (value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            number = static_cast<std::int64_t>(value);
        Integer(number, [&] { return std::to_string(value); });
        return true;
    }

    // A fraction, or an integer too large for 64 bits, is shown as the library prints it.
    bool number_float(number_float_t value, const string_t&) override
    {
        Integer(std::nullopt, [&] { return Json(value).dump(); });
        return true;
    }

    bool string(string_t& value) override
    {
        if (!Scalar("string", IsJsonText(next_)))
            return true;
        // Names and values are single lines: the database body has no escaping for a line break.
        if (next_ != JsonSlot::Notes && value.find_first_of("\r\n") != std::string::npos)
            Fail(ValuePlace(), Quoted(JsonKeyName(next_)) + " holds a line break (CR or LF)");
        TextAt(next_) = value;
        return true;
    }

    bool binary(binary_t&) override
    {
        Scalar("binary", false); // JSON text never holds one
        return true;
    }

    bool start_object(std::size_t) override
    {
        const bool fits = next_ == JsonSlot::Top || next_ == JsonSlot::Section || next_ == JsonSlot::Field;
        if (!Open("object", fits))
            return true;
        if (next_ == JsonSlot::Section)
        {
            if (karts_.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
                Fail("top level", "too many sections");
            karts_.emplace_back();
        }
        else if (next_ == JsonSlot::Field)
            fields_.emplace_back();
        object_ = next_;
        seen_[depth_] = 0;
        return true;
    }

    bool key(string_t& name) override
    {
        if (skipDepth_ > 0)
            return true;
        const std::span<const JsonFormKey> keys = JsonKeysOf(object_);
        std::size_t k = 0;
        while (k < keys.size() && keys[k].name != name)
            ++k;
        // A key the form lacks may be a secret typed in the wrong place, so only its length is told.
        if (k == keys.size())
            Fail(ObjectPlace(), "unknown key (" + std::to_string(name.size()) + " bytes)");
        const std::uint32_t bit = 1U << k;
        if (seen_[depth_] & bit)
            Fail(ObjectPlace(), "duplicate key " + Quoted(keys[k].name));
        seen_[depth_] |= bit;
        next_ = keys[k].slot;
        return true;
    }

    bool end_object() override
    {
        const std::uint32_t seen = seen_[depth_];
        if (!Close())
            return true;
        const std::span<const JsonFormKey> keys = JsonKeysOf(object_);
        for (std::size_t k = 0; k < keys.size(); ++k)
            if (!(seen & (1U << k)))
                Fail(ObjectPlace(), "missing " + Quoted(keys[k].name));
        // Back in the list that holds the object (or past the top level): the next value is a sibling.
        next_ = object_;
        object_ = object_ == JsonSlot::Field ? JsonSlot::Section : JsonSlot::Top;
        return true;
    }

    bool start_array(std::size_t) override
    {
        if (Open("array", next_ == JsonSlot::Sections || next_ == JsonSlot::Fields))
            next_ = next_ == JsonSlot::Sections ? JsonSlot::Section : JsonSlot::Field;
        return true;
    }

    bool end_array() override
    {
        // Back in the object that holds the list; a card's fields move into it in a block of their size.
        if (Close() && object_ == JsonSlot::Section)
        {
            karts_.back().fields.assign(std::make_move_iterator(fields_.begin()),
                                        std::make_move_iterator(fields_.end()));
            fields_.clear();
        }
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override
    {
        throw StoreJsonError(WithoutEchoedInput(error.what()));
    }

private:
    [[noreturn]] static void Fail(const std::string& place, const std::string& problem)
    {
        throw StoreJsonError(place + ": " + problem);
    }

    // Where the innermost open object of the form is: "top level", "section K" or "section K, field J".
    std::string ObjectPlace() const
    {
        if (object_ == JsonSlot::Top)
            return "top level";
        const std::string section = SectionPlace(karts_.size());
        if (object_ == JsonSlot::Section)
            return section;
        return section + ", field " + std::to_string(fields_.size());
    }

    // Where the value about to be read stands; a section or field to come is counted already.
    std::string ValuePlace() const
    {
        if (next_ == JsonSlot::Section)
            return SectionPlace(karts_.size() + 1);
        if (next_ == JsonSlot::Field)
            return SectionPlace(karts_.size()) + ", field " + std::to_string(fields_.size() + 1);
        return ObjectPlace();
    }

    // The section being read counts from 1; its id must equal it.
    std::int64_t SectionNumber() const { return static_cast<std::int64_t>(karts_.size()); }

    std::string& TextAt(JsonSlot slot)
    {
        tkart& section = karts_.back();
        switch (slot)
        {
        case JsonSlot::SectionName:
            return section.name;
        case JsonSlot::Notes:
            return section.notes;
        case JsonSlot::FieldName:
            return fields_.back().name;
        default:
            return fields_.back().value;
        }
    }

    [[noreturn]] void WrongValue(const std::string& found) const
    {
        Fail(ValuePlace(), JsonExpectation(next_, SectionNumber()) + ", found " + found);
    }

    // True when a scalar may be taken: it `fits` here; false while a wrong container is walked.
    bool Scalar(const char* kind, bool fits) const
    {
        if (skipDepth_ > 0)
            return false;
        if (!fits)
            WrongValue(kind);
        return true;
    }

    // A number where an integer key's value goes; out of its range, it is shown as found (`show`).
    template <class Show> void Integer(std::optional<std::int64_t> number, Show show)
    {
        if (!Scalar("number", IsJsonInteger(next_)))
            return;
        const JsonIntegerRange range = JsonRangeOf(next_, SectionNumber());
        if (!number || *number < range.low || *number > range.high)
            WrongValue(show());
        tkart& section = karts_.back();
        if (next_ == JsonSlot::Id)
            section.id = static_cast<std::int32_t>(*number);
        else if (next_ == JsonSlot::Parent)
            section.parent = static_cast<std::int32_t>(*number);
        else
            fields_.back().attr = static_cast<std::uint8_t>(*number);
    }

    // An object or array opens; true when it is the one the form expects here.
    bool Open(const char* kind, bool fits)
    {
        if (depth_ >= kJsonFormDepth)
            throw StoreJsonError("JSON nested deeper than the store's form (at most " + std::to_string(kJsonFormDepth) +
                                 " levels: top level, sections, section, fields, field)");
        ++depth_;
        if (skipDepth_ > 0)
            ++skipDepth_;
        else if (!fits)
        {
            wrongContainer_ = ValuePlace() + ": " + JsonExpectation(next_, SectionNumber()) + ", found " + kind;
            skipDepth_ = 1;
        }
        return skipDepth_ == 0;
    }

    // An object or array closes; true when it is one of the form's own.
    bool Close()
    {
        --depth_;
        if (skipDepth_ == 0)
            return true;
        if (--skipDepth_ == 0)
            throw StoreJsonError(wrongContainer_);
        return false;
    }

    tkarts karts_;
    std::vector<tzapkart> fields_;                // the card being read; reused, so each card's list is allocated once
    JsonSlot next_ = JsonSlot::Top;               // where the next value stands
    JsonSlot object_ = JsonSlot::Top;             // the innermost open object of the form
    int depth_ = 0;                               // objects and arrays open
    std::uint32_t seen_[kJsonFormDepth + 1] = {}; // the keys met so far in the object open at each depth
    int skipDepth_ = 0;          // open containers of a value of the wrong kind, walked only for its end
    std::string wrongContainer_; // the message that value gives when it ends
};
} // namespace

namespace {
// A file's bytes as the parser takes them, one block in memory at a time. The block is wiped when done:
// it held part of the store's text.
class FileBytes
{
public:
    explicit FileBytes(const std::string& path, const char* what) : reader_(path, what) {}
    ~FileBytes() { OPENSSL_cleanse(block_.data(), block_.size()); }
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    std::size_t SizeHint() const { return reader_.SizeHint(); }

    // The parser's input iterator: it reads the next block when it reaches the end of one.
    class Iterator
    {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = char;
        using difference_type = std::ptrdiff_t;
        using pointer = const char*;
        using reference = const char&;

        Iterator() = default; // the end of the file
        explicit Iterator(FileBytes& bytes) : bytes_(&bytes) {}

        const char& operator*() const { return *bytes_->next_; }
        Iterator& operator++()
        {
            ++bytes_->next_;
            return *this;
        }
        // Only the comparison with the end means anything, as for any input iterator.
        bool operator==(const Iterator& other) const { return AtEnd() == other.AtEnd(); }

    private:
        bool AtEnd() const { return !bytes_ || bytes_->AtEnd(); }

        FileBytes* bytes_ = nullptr;
    };

private:
    bool AtEnd()
    {
        if (next_ == end_)
        {
            next_ = block_.data();
            end_ = next_ + reader_.ReadSome(block_.data(), block_.size());
        }
        return next_ == end_;
    }

    SequentialFileReader reader_;
    std::array<char, 64 * 1024> block_{};
    const char* next_ = nullptr;
    const char* end_ = nullptr;
};

template <typename Iterator> tkarts ReadStore(Iterator first, Iterator last, std::size_t textSize)
{
    // The store takes about as much as its text in small blocks: the texts with their allocator headers,
    // the cards' field lists (the text's indents and keys make up for the headers).
    const HeapInHugePages heap(textSize);
    StoreBuilder builder;
    Json::sax_parse(std::move(first), std::move(last), &builder);
    return builder.Take();
}
} // namespace

tkarts StoreFromJson(std::string_view text)
{
    return ReadStore(text.begin(), text.end(), text.size());
}

tkarts StoreFromJsonFile(const std::string& path)
{
    FileBytes bytes(path, "JSON file");
    return ReadStore(FileBytes::Iterator(bytes), FileBytes::Iterator(), bytes.SizeHint());
}
