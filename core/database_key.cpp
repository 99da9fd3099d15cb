/*
 * Wipes key material when a key goes, hands it out only in the form the key is in, and compares
 * two keys.
 */
#include "core/database_key.h"

#include <sodium.h>

#include <stdexcept>

ProtectedKey::~ProtectedKey()
{
    sodium_memzero(key.data(), key.size());
}

// Wipes only the legacy words; protected_ is wiped by its own destructor, which runs after this
// body.
DatabaseKey::~DatabaseKey()
{
    sodium_memzero(legacy_.data(), sizeof legacy_);
}

const cipherKey& DatabaseKey::legacy() const
{
    // A default-constructed key passes this check, as its form is Legacy.
    if (form_ != DatabaseForm::Legacy)
        throw std::logic_error("a protected database key has no legacy cipher key");
    return legacy_;
}

const ProtectedKey& DatabaseKey::protectedKey() const
{
    if (form_ != DatabaseForm::Protected)
        throw std::logic_error("a legacy database key has no protected key");
    return protected_;
}

bool DatabaseKey::operator==(const DatabaseKey& other) const
{
    if (form_ != other.form_)
        return false;
    if (form_ == DatabaseForm::Legacy)
        return sodium_memcmp(legacy_.data(), other.legacy_.data(), sizeof legacy_) == 0;
    // Keys derived from one password with different salts or limits are unequal, since a save
    // would write different headers.
    return sodium_memcmp(protected_.key.data(), other.protected_.key.data(), protected_.key.size()) == 0 &&
           protected_.salt == other.protected_.salt && protected_.opsLimit == other.protected_.opsLimit &&
           protected_.memLimitKiB == other.protected_.memLimitKiB;
}
