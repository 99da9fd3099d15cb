#pragma once

#include "core/store.h"

#include <stdexcept>
#include <string>
#include <string_view>

// The store as JSON: {"sections":[{"id","parent","name","expanded","notes","fields":[{"name","value","attr"}]}]}.

// Malformed JSON (the parser's message) or a store that breaks a rule; the message names the place,
// "section K: ..." or "section K, field J: ...", counting from 1. Of the file it shows only numbers: a
// misplaced value is named by its type, an unknown key by its length.
class StoreJsonError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct StoreJsonText
{
    std::string text; // pretty-printed with an indent of 2, non-ASCII characters unescaped, no final line break
    bool replacedInvalidUtf8 = false; // some bytes were not UTF-8 and became U+FFFD
};

// Takes ids and parents as stored, so a damaged store is shown as it is. Written straight from the store,
// with no document in between.
StoreJsonText StoreToJson(const tkarts& karts);

// Accepts only a sound store: ids 1..N in order, each parent 0 or an earlier id, attributes 0..255,
// no line break in any name or value, every key present once with its type and no other key, nesting no
// deeper than the form. Read in one pass in linear time; the first problem in the text's order is reported.
tkarts StoreFromJson(std::string_view text);
// The same read from a file (a pipe included) a block at a time, so its text is never held whole next to the
// store it makes. Throws FileError when the file cannot be opened or read.
tkarts StoreFromJsonFile(const std::string& path);
