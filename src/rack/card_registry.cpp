/*
 * Finds built-in cards by library name or by display name. Library names are compared by their
 * file-name part in any case, so a stored path still finds its row.
 */
#include "rack/card_registry.h"

#include <algorithm>
#include <cctype>

std::string_view rack::FileNamePart(std::string_view Name)
{
    // Both separators count, whichever comes last, and a name ending in one gives an empty part.
    // The result views the caller's characters, which must outlive it.
    const size_t slash = Name.find_last_of("/\\");
    return slash == std::string_view::npos ? Name : Name.substr(slash + 1);
}

bool rack::SameNameIgnoringCase(std::string_view A, std::string_view B)
{
    return std::ranges::equal(A, B, [](char a, char b) {
        // The casts matter because tolower is undefined for negative char values.
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

const rack::RegistryRow* rack::FindRegistryRow(std::string_view Name)
{
    const std::string_view file = FileNamePart(Name);
    for (const RegistryRow& row : kRegistry)
        if (SameNameIgnoringCase(row.LibraryName, file)) return &row;
    return nullptr;
}

void GetInternalPluginLib(const std::string& DisplayName, std::string& LibraryName)
{
    LibraryName.clear();
    if (const rack::RegistryRow* row = cards::FindByDisplayName(rack::kRegistry, DisplayName)) {
        LibraryName = row->LibraryName;
        return;
    }
    for (const rack::DisplayNameRow& row : rack::kOtherDisplayNames)
        if (row.DisplayName == DisplayName) {
            LibraryName = row.LibraryName;
            return;
        }
}
