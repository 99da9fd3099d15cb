#pragma once

#include <filesystem>
#include <string>

// The reference databases in the repository, made by an independent implementation of the file format.
// TARNWICK_VECTORS is their folder, set by the build for the tests that read them.
inline std::string Vectors()
{
    return TARNWICK_VECTORS;
}

// A variant such as "basic-trailing" shares the password, text and store of its base "basic".
inline std::string CompanionFile(const std::string& name, const std::string& suffix)
{
    const std::string own = Vectors() + "/" + name + suffix;
    if (std::filesystem::exists(own))
        return own;
    return Vectors() + "/" + name.substr(0, name.rfind('-')) + suffix;
}
