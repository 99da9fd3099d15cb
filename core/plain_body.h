#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The deciphered text of a database whose header lines matched, held until its body is read into the
// store. Its bytes are the database's secrets: they are overwritten before they are let go.
class PlainBody
{
public:
    PlainBody() = default;
    PlainBody(const PlainBody&) = delete;
    PlainBody& operator=(const PlainBody&) = delete;
    // A move hands the bytes over as Keep does, so none stay behind in the text moved from.
    PlainBody(PlainBody&& other) { *this = std::move(other); }
    PlainBody& operator=(PlainBody&& other);
    ~PlainBody() { Wipe(); }

    // Takes over the bytes of `text` (left empty), whose body starts at `bodyStart`, without copying a
    // long text; the text held before is wiped.
    void Keep(std::string& text, std::size_t bodyStart);

    // The lines after the two header lines, as the file holds them.
    std::string_view text() const { return std::string_view(text_).substr(bodyStart_); }
    bool empty() const { return bodyStart_ >= text_.size(); }

    void Wipe();

private:
    std::string text_;
    std::size_t bodyStart_ = 0;
};
