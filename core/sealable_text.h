#pragma once

#include "core/database_key.h"

#include <cstddef>
#include <string>
#include <string_view>

// A database file's plain text written straight into the block its sealed bytes take: the room the key's
// form adds around the text is reserved from the start, so the seal works where the text lies and a large
// text is never held twice, once plain and once sealed.
class SealableText
{
public:
    // Room for exactly `plainSize` bytes of text, to be sealed with `key` (kept by reference).
    SealableText(std::size_t plainSize, const DatabaseKey& key);
    // Overwrites the plain text when it was not sealed.
    ~SealableText();
    SealableText(SealableText&& other) noexcept = default;
    SealableText(const SealableText&) = delete;
    SealableText& operator=(const SealableText&) = delete;
    SealableText& operator=(SealableText&&) = delete;

    // Where the plain text is appended, after the room the form keeps in front of it.
    std::string& Buffer() { return buffer_; }
    // The plain text appended so far.
    std::string_view Text() const { return std::string_view(buffer_).substr(textStart_); }

    // The file's bytes: the text sealed where it lies. Throws std::logic_error when the text appended does
    // not come to the size given, since the block would then have been moved or left partly empty.
    std::string Seal() &&;

private:
    const DatabaseKey& key_;
    std::string buffer_;
    std::size_t textStart_;
    std::size_t plainSize_;
};
