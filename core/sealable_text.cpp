/*
 * Builds a database text and its sealed form in one string. The constructor reserves the full
 * sealed size for the key's form, callers append text behind the header room, and Seal checks the
 * length and seals in place.
 */
#include "core/sealable_text.h"

#include "core/legacy_form.h"
#include "core/protected_form.h"

#include <openssl/crypto.h>
#include <stdexcept>

namespace {
bool IsProtected(const DatabaseKey& key)
{
    return key.form() == DatabaseForm::Protected;
}
} // namespace

SealableText::SealableText(std::size_t plainSize, const DatabaseKey& key)
    : key_(key), textStart_(IsProtected(key) ? kProtectedHeaderSize : 0), plainSize_(plainSize)
{
    buffer_.reserve(IsProtected(key) ? kProtectedHeaderSize + plainSize + kProtectedTagSize
                                     : LegacyFileSize(plainSize));
    // Only the header room gets bytes here; appended text then fits the reserved block without
    // moving it.
    buffer_.resize(textStart_);
}

SealableText::~SealableText()
{
    OPENSSL_cleanse(buffer_.data(), buffer_.size());
}

std::string SealableText::Seal() &&
{
    if (buffer_.size() != textStart_ + plainSize_)
        throw std::logic_error("the database text came to " + std::to_string(buffer_.size() - textStart_) +
                               " bytes instead of the " + std::to_string(plainSize_) + " reserved for it");
    if (IsProtected(key_))
        SealProtectedInPlace(buffer_, key_.protectedKey());
    else
        EncipherInPlace(buffer_, key_.legacy());
    return std::move(buffer_);
}
