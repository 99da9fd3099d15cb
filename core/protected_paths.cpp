/*
 * Keeps a per-user list of database paths, one per line, and answers whether a path is on it. Each
 * operation resolves the database path first, then reads the whole list; a change writes the whole
 * list back. Resolving needs an existing file, so a database must be on disk before it can be
 * remembered or forgotten.
 */
#include "core/protected_paths.h"

#include "core/files.h"
#include "core/private_folder.h"

#include <climits>
#include <cstdlib>
#include <sstream>

namespace {
constexpr const char* kListName = "protected-databases";

// The database's real path: a link or a relative path names the same file as the path seen before.
std::string RealPath(const std::string& path)
{
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

std::string ReadList(const std::string& listPath)
{
    return PathExists(listPath) ? ReadWholeFile(listPath, "list of protected databases") : std::string();
}

bool Holds(const std::string& list, const std::string& realPath)
{
    // Whole lines are compared, so /a/db does not match an entry /a/db2.
    std::istringstream lines(list);
    for (std::string line; std::getline(lines, line);)
        if (line == realPath)
            return true;
    return false;
}

std::string Absolute(const char* variable)
{
    const char* value = std::getenv(variable);
    // A relative value counts as unset, since the folder it names would change with the working
    // directory.
    return value && value[0] == '/' ? std::string(value) : std::string();
}
} // namespace

std::string UserStateFolder()
{
    std::string base = Absolute("XDG_STATE_HOME");
    if (base.empty())
    {
        const std::string home = Absolute("HOME");
        if (home.empty())
            return {};
        // The slash is added only where it is missing: a HOME of "/" gives "/.local/state", not
        // "//.local/state".
        base = home + (home.back() == '/' ? "" : "/") + ".local/state";
    }
    return base + (base.back() == '/' ? "" : "/") + "tarnwick/";
}

std::string ProtectedPathsFile(const std::string& stateDir)
{
    return stateDir + kListName;
}

bool WasSeenProtected(const std::string& stateDir, const std::string& dbPath)
{
    if (stateDir.empty())
        return false;
    const std::string realPath = RealPath(dbPath);
    return !realPath.empty() && Holds(ReadList(ProtectedPathsFile(stateDir)), realPath);
}

void RememberProtected(const std::string& stateDir, const std::string& dbPath)
{
    const std::string realPath = RealPath(dbPath);
    // A line break in a name would split it into two entries that match nothing.
    if (stateDir.empty() || realPath.empty() || realPath.find('\n') != std::string::npos)
        return;
    MakePrivateFolder(stateDir, "state folder");
    const std::string listPath = ProtectedPathsFile(stateDir);
    std::string list = ReadList(listPath);
    if (Holds(list, realPath))
        return;
    // Without this, a list whose last line has no line break would run that entry and the new one
    // together, and neither would match.
    if (!list.empty() && list.back() != '\n')
        list += '\n';
    list += realPath + '\n';
    ReplaceFileAtomically(listPath, list, "list of protected databases");
}

void ForgetProtected(const std::string& stateDir, const std::string& dbPath)
{
    const std::string realPath = RealPath(dbPath);
    // This also covers an empty state folder and a path that does not resolve, so realPath is not
    // empty below.
    if (!WasSeenProtected(stateDir, dbPath))
        return;
    const std::string listPath = ProtectedPathsFile(stateDir);
    std::istringstream lines(ReadList(listPath));
    std::string kept;
    // Drops each matching line, duplicates included. Removing the last entry leaves an empty list
    // file, which reads the same as a missing one.
    for (std::string line; std::getline(lines, line);)
        if (line != realPath)
            kept += line + '\n';
    ReplaceFileAtomically(listPath, kept, "list of protected databases");
}
