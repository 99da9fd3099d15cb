/*
 * Builds the English sentence of a failed file operation and keeps its parts beside it.
 */
#include "core/file_error.h"

namespace {
std::string EnglishSentence(const FileError::Parts& parts)
{
    // std::system_error adds the colon and the system's reason after this text.
    return "Cannot " + parts.action + " " + parts.kind + " " + parts.path +
           (parts.notRegularFile ? ", which is not a regular file" : "") +
           (parts.symbolicLink ? ", which is a symbolic link" : "") +
           (parts.previousKept ? " (the previous file was kept)" : "");
}
} // namespace

// The base is initialised before parts_, so the sentence is built while parts is still whole; only
// then is it moved.
FileError::FileError(int error, Parts parts)
    : std::system_error(error, std::generic_category(), EnglishSentence(parts)), parts_(std::move(parts))
{
}
