/*
 * Opens database files for tests and splits the body into lines, with a separate line-based check
 * of the header.
 */
#include "database_reading.h"

std::string DecipherText(std::string_view file, const cipherKey& key)
{
    std::string text(file);
    DecipherInPlace(text, key);
    return text;
}

bool CheckHeaderLines(tlines& lines)
{
    if (lines.size() < 2)
        return false;
    const std::string check = std::move(lines[0]);
    const std::string random = std::move(lines[1]);
    // Both header lines go before the comparison, so a mismatch also leaves `lines` shortened.
    lines.erase(lines.begin(), lines.begin() + 2);
    return check == Md5Hex(random);
}

OpenedLines OpenDatabaseLines(std::string_view password, const std::string& path, std::string heldBefore)
{
    OpenedLines opened;
    PlainBody body;
    body.Keep(heldBefore, 0);
    opened.result = OpenDatabaseFile(password, path, opened.key, body, opened.modified);
    opened.lines = SplitLines(body.text());
    return opened;
}
