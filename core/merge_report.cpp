#include "core/merge_report.h"

#include "core/store.h"

namespace {
// The date labels a field name or a notes line: no line break may reach either.
std::string DateText(const MergeOptions& options)
{
    return WithoutLineBreaks(options.conflictDate);
}
} // namespace

std::string ConflictFieldName(const std::string& name, const MergeOptions& options)
{
    const std::string date = DateText(options);
    return name + (date.empty() ? " (конфликт)" : " (конфликт " + date + ")");
}

std::string ConflictNotesMarker(const MergeOptions& options)
{
    const std::string date = DateText(options);
    return date.empty() ? "--- конфликт ---" : "--- конфликт " + date + " ---";
}
