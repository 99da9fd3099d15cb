#include "core/plain_body.h"

#include <openssl/crypto.h>

void PlainBody::Keep(std::string& text, std::size_t bodyStart)
{
    Wipe();
    if (text.capacity() > std::string().capacity())
    {
        text_.swap(text); // the bytes change owner
    }
    else
    {
        // A text short enough to live inside the string object would be copied by a swap and stay behind.
        text_ = text;
        OPENSSL_cleanse(text.data(), text.size());
        text.clear();
    }
    bodyStart_ = bodyStart;
}

PlainBody& PlainBody::operator=(PlainBody&& other)
{
    if (this != &other)
    {
        Keep(other.text_, other.bodyStart_);
        other.bodyStart_ = 0;
    }
    return *this;
}

void PlainBody::Wipe()
{
    OPENSSL_cleanse(text_.data(), text_.size());
    text_ = std::string();
    bodyStart_ = 0;
}
