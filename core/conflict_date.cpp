#include "core/conflict_date.h"

#include "core/file_names.h"
#include "core/files.h"

#include <cerrno>
#include <ctime>
#include <regex>
#include <sys/stat.h>

namespace {
// How each sync tool writes the date into its conflict copy's name; the groups are year, month, day and,
// where the tool writes them, hour and minute.
const std::regex kConflictNames[] = {
    std::regex(R"(\.sync-conflict-(\d{4})(\d{2})(\d{2})-(\d{2})(\d{2})\d{2}-[0-9A-Za-z]+)"),
    std::regex(R"( \(conflicted copy (\d{4})-(\d{2})-(\d{2}) (\d{2})(\d{2})\d{2}\))"),
    std::regex(R"( \(.+'s conflicted copy (\d{4})-(\d{2})-(\d{2})\))"),
};

int Number(const std::ssub_match& digits)
{
    return std::stoi(digits.str());
}

// A name that only looks like a conflict copy's (a month 13, an hour 25) tells no date.
bool IsDate(const std::smatch& match)
{
    const bool dayFits =
        Number(match[2]) >= 1 && Number(match[2]) <= 12 && Number(match[3]) >= 1 && Number(match[3]) <= 31;
    if (match.size() < 6)
        return dayFits;
    return dayFits && Number(match[4]) <= 23 && Number(match[5]) <= 59;
}

std::string DateFromName(const std::string& name)
{
    for (const std::regex& pattern : kConflictNames)
    {
        std::smatch match;
        if (!std::regex_search(name, match, pattern) || !IsDate(match))
            continue;
        std::string date = match[1].str() + "-" + match[2].str() + "-" + match[3].str();
        if (match.size() >= 6)
            date += " " + match[4].str() + ":" + match[5].str();
        return date;
    }
    return {};
}

std::string ModificationDate(const std::string& path)
{
    struct stat info
    {
    };
    if (::stat(path.c_str(), &info) != 0)
        ThrowFileError(errno, "read the time of", "conflict copy", path);
    std::tm local{};
    localtime_r(&info.st_mtime, &local);
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return std::string(text, length);
}
} // namespace

std::string ConflictDate(const std::string& otherPath)
{
    std::string date = DateFromName(otherPath.substr(FolderPart(otherPath).size()));
    return date.empty() ? ModificationDate(otherPath) : date;
}
