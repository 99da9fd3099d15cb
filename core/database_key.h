#pragma once

#include <array>
#include <cstdint>

// Eight words; only their low 32 bits are ever set. Block b of a legacy file is xored with word b mod 8.
using cipherKey = std::array<std::uint64_t, 8>;

// The two forms a database file can take: the legacy block cipher, kept byte for byte so other readers
// of that form still open our files, and the protected form (docs/protected-format.md).
enum class DatabaseForm
{
    Legacy,
    Protected,
};

// The Argon2id output for one password, with the salt and limits it came from: everything needed to
// write the same header again, so a save never derives the key a second time. Every copy, temporaries
// included, wipes its key when it goes.
struct ProtectedKey
{
    std::array<unsigned char, 32> key{};
    std::array<unsigned char, 16> salt{};
    std::uint32_t opsLimit = 0;
    std::uint32_t memLimitKiB = 0;

    ~ProtectedKey();
};

// The key a database was opened with, in the form it was opened in; a save writes that form again.
// Every copy wipes its key material when it goes.
class DatabaseKey
{
public:
    DatabaseKey() = default; // legacy form, all words zero: no password given yet
    // Implicit on purpose: a legacy key is a complete key of the legacy form.
    DatabaseKey(const cipherKey& legacy) : legacy_(legacy) {}
    explicit DatabaseKey(const ProtectedKey& key) : form_(DatabaseForm::Protected), protected_(key) {}
    DatabaseKey(const DatabaseKey&) = default;
    DatabaseKey& operator=(const DatabaseKey&) = default; // overwrites the previous material in place
    ~DatabaseKey();

    DatabaseForm form() const { return form_; }
    // The material of the form the key is in; asking for the other form throws std::logic_error.
    const cipherKey& legacy() const;
    const ProtectedKey& protectedKey() const;

    // Same form and same key material (compared in constant time).
    bool operator==(const DatabaseKey& other) const;

private:
    DatabaseForm form_ = DatabaseForm::Legacy;
    cipherKey legacy_{};
    ProtectedKey protected_{};
};
