#pragma once

#include "core/save.h"
#include "core/session.h"

#include <string>
#include <string_view>
#include <vector>

// A new password for an opened database, leaving no copy under the old key beside it.

// True when `password` gives the key the session holds: a protected key is derived again with the salt
// and limits it came from. Nothing in the session or on disk changes; an empty password is never current.
bool IsCurrentPassword(const Session& session, std::string_view password);

// An archive of the ring that held the database under the old key and could not be sealed under the new one.
struct RemovedArchive
{
    std::string path;
    std::string reason;   // why re-sealing it failed
    bool removed = false; // false when even its removal failed: the old key still opens it
};

// What became of the archives beside the database once it was saved under a new key.
struct ResealReport
{
    int resealedArchives = 0;
    std::vector<RemovedArchive> removedArchives;
};

struct PasswordChange : ResealReport
{
    // Another program replaced the database file and the question said not to overwrite it: nothing
    // changed, the session keeps its old key.
    bool declined = false;
};

// Gives the session `newKey` and saves at once through Session::Save, so the previous file goes into the
// ring as at any save. Then every ring archive that opens with the old key is sealed again under the new
// one (same store, entry name and date; replaced atomically), the prepared archive is removed, and a
// recovery file is written again under the new key. An archive that cannot be re-sealed is removed and
// reported; when `newKey` is protected, so is every archive still in the legacy form (under another
// password), since none may stay readable by the weaker form. Throws std::logic_error for a session not
// opened for writing, and whatever the save throws; in each case the session keeps its old key and the
// files are as they were.
PasswordChange ChangeKeyAndReseal(Session& session, const DatabaseKey& newKey,
                                  const OverwriteQuestion& overwriteChanged);

// ChangeKeyAndReseal with a key from `newPassword` in the database's own form (a protected key gets a
// fresh salt). Throws std::invalid_argument for an empty password, and what ChangeKeyAndReseal throws.
PasswordChange ChangePassword(Session& session, std::string_view newPassword,
                              const OverwriteQuestion& overwriteChanged);
