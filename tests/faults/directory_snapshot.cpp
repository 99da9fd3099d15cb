/*
 * Reads a whole tree into a map, so two moments compare with ==.
 */
#include "directory_snapshot.h"

#include "support.h"

#include <filesystem>

DirectorySnapshot TakeSnapshot(const std::string& directory)
{
    DirectorySnapshot snapshot;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(directory))
    {
        const std::string name = std::filesystem::relative(entry.path(), directory).string();
        // Whatever is no folder is read to its end, so a FIFO would block.
        snapshot[name] = entry.is_directory() ? "<directory>" : ReadFile(entry.path().string());
    }
    return snapshot;
}
