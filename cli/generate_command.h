#pragma once

#include <string>
#include <vector>

// `tarnwick-cli generate [--length N] [--classes LIST]`: prints one new password and a line break.
// Throws UsageError for an unknown option, a bad length or an unknown class name.
void RunGenerate(const std::vector<std::string>& options);
