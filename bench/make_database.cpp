// tarnwick-bench-database DIR SECTIONS PASSWORD: a program directory for measuring the real program.
// Writes DIR/base.twk holding a generated store of SECTIONS sections, saved by the exit work with
// PASSWORD, and DIR/nastr.tkv naming it; prints the size of the file's plain text in bytes.
#include "core/database_file.h"
#include "core/header_lines.h"
#include "core/legacy_form.h"
#include "core/save.h"
#include "store_generator.h"

#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

int main(int argc, char* argv[])
{
    if (argc != 4)
    {
        std::cerr << "usage: " << argv[0] << " DIR SECTIONS PASSWORD\n";
        return 2;
    }
    try
    {
        const std::string dir = std::string(argv[1]) + "/";
        const tkarts karts = GenerateStore(std::strtoull(argv[2], nullptr, 10));
        const DatabasePath db = SplitDatabasePath(dir + "base.twk");
        SaveDatabase(karts, db, DeriveCipherKey(argv[3]));
        WriteSettings(dir, db, kDefaultSizes);
        tlines lines = StoreToLines(karts);
        AddHeaderLines(lines);
        std::cout << JoinLines(lines).size() << "\n";
        return 0;
    }
    catch (const std::exception& error)
    {
        std::cerr << error.what() << "\n";
        return 1;
    }
}
