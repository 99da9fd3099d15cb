#pragma once

#include <string>

// The databases this user's copies of the program have seen in the protected form, so that a legacy file
// found later at one of those paths is noticed (another file may have been put in its place) instead of
// being opened and saved in the weaker form. The list lives in the user's state folder, never beside the
// database: whoever replaced the database could replace a note kept next to it as well.
// The file holds one real path (realpath(3)) per line; it is replaced atomically, mode 0600.

// "$XDG_STATE_HOME/tarnwick/", or "$HOME/.local/state/tarnwick/" when that is unset or not absolute;
// empty when neither gives an absolute folder (nothing is then remembered).
std::string UserStateFolder();

// The list's file in `stateDir` (which ends with "/").
std::string ProtectedPathsFile(const std::string& stateDir);

// True when the database at `dbPath` was remembered as protected. A path that does not resolve, an empty
// `stateDir` or a missing list is never remembered. Throws std::system_error when the list cannot be read.
bool WasSeenProtected(const std::string& stateDir, const std::string& dbPath);

// Adds the database at `dbPath` to the list (nothing when it is already there, when its path does not
// resolve, or when `stateDir` is empty), creating `stateDir` and any missing parent with mode 0700.
// Throws std::system_error naming the folder or file that could not be made or written.
void RememberProtected(const std::string& stateDir, const std::string& dbPath);

// Takes the database at `dbPath` off the list: the user chose the legacy form for it. Nothing when it is
// not on the list. Throws std::system_error when the list cannot be read or written.
void ForgetProtected(const std::string& stateDir, const std::string& dbPath);
