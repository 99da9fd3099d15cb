/*
 * Reads a line holding a secret one byte per system call, with AppendSecret moving it to larger
 * buffers, and wipes a caller's string at scope end.
 */
#include "cli/secret_line.h"

#include <openssl/crypto.h>

#include <cerrno>
#include <system_error>
#include <unistd.h>

namespace {
void AppendSecret(std::string& secret, char byte)
{
    // push_back on a full string would reallocate and free the old block unwiped, so the move is
    // made here first: a full buffer of 128 bytes gives way to one of at least 320.
    if (secret.size() == secret.capacity())
    {
        std::string larger;
        larger.reserve(secret.capacity() * 2 + 64);
        larger.assign(secret);
        OPENSSL_cleanse(secret.data(), secret.size());
        secret.swap(larger);
    }
    secret.push_back(byte);
}
} // namespace

std::string ReadSecretLine(int fd)
{
    std::string line;
    line.reserve(128);
    for (;;)
    {
        char byte = 0;
        const ssize_t got = ::read(fd, &byte, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            OPENSSL_cleanse(line.data(), line.size());
            throw std::system_error(errno, std::generic_category(), "Cannot read the password from standard input");
        }
        if (got == 0 || byte == '\n')
            break;
        AppendSecret(line, byte);
    }
    if (!line.empty() && line.back() == '\r')
    {
        OPENSSL_cleanse(&line.back(), 1);
        line.pop_back();
    }
    return line;
}

WipeOnExit::~WipeOnExit()
{
    OPENSSL_cleanse(secret_.data(), secret_.size());
}
