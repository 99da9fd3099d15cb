#pragma once

#include <array>
#include <string>
#include <string_view>

// MD5 from the crypto library: the legacy form's key derivation and both forms' header lines use it.
using Md5Digest = std::array<unsigned char, 16>;

Md5Digest Md5(std::string_view data);
// Lowercase hexadecimal MD5 of `data`.
std::string Md5Hex(std::string_view data);
