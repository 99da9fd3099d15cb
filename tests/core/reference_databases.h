#pragma once

#include "support.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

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

struct ReferenceDatabase
{
    std::string name; // e.g. "basic-trailing"
    std::string path;
    std::string password;
};

// Every reference database with its password, in name order; empty when the folder is missing.
inline std::vector<ReferenceDatabase> ReferenceDatabases()
{
    std::vector<ReferenceDatabase> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(Vectors(), error))
        if (entry.path().extension() == ".twk")
        {
            const std::string name = entry.path().stem().string();
            found.push_back({name, entry.path().string(), ReadFile(CompanionFile(name, ".password"))});
        }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return found;
}
