#pragma once

#include "core/settings.h"

#include <string>
#include <string_view>

// A fresh directory under the system's temporary directory, removed with everything in it.
class TempDir
{
public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();

    const std::string& path() const { return path_; }
    // The directory with its trailing separator, as dbDir and the executable's directory are held.
    std::string dir() const { return path_ + "/"; }
    std::string file(std::string_view name) const { return dir() + std::string(name); }
    DatabasePath Database(std::string_view name = "base.twk") const { return SplitDatabasePath(file(name)); }

private:
    std::string path_;
};
