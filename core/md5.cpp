/*
 * Computes MD5 through OpenSSL's one-shot digest call and spells it in hexadecimal, throwing when
 * the library refuses the algorithm.
 */
#include "core/md5.h"

#include <openssl/evp.h>
#include <stdexcept>

Md5Digest Md5(std::string_view data)
{
    Md5Digest digest{};
    unsigned int size = 0;
    if (EVP_Digest(data.data(), data.size(), digest.data(), &size, EVP_md5(), nullptr) != 1 || size != digest.size())
        throw std::runtime_error("MD5 is not available from the crypto library");
    return digest;
}

std::string Md5Hex(std::string_view data)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    const Md5Digest digest = Md5(data);
    std::string hex(32, '0');
    for (std::size_t i = 0; i < digest.size(); ++i)
    {
        // The high half comes first: byte 0x3a gives '3', then 'a'.
        hex[2 * i] = kDigits[digest[i] >> 4];
        hex[2 * i + 1] = kDigits[digest[i] & 0x0f];
    }
    return hex;
}
