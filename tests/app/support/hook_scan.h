#pragma once

// The hook members of src/ read from the source: where each is declared, whether its
// declaration says it may stay empty, and which of them code of src/ assigns.
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "test_files.h"

namespace hook_scan {


// Hooks whose callers are wired by work still open, with that work's title, by member name or,
// where the name is a common one, as Struct.Member. An entry leaves the list when its hook is
// filled (the checks fail on a listed hook that is filled).
inline const std::map<std::string, std::string>& Waiting()
{
    static const std::map<std::string, std::string> waiting = {};
    return waiting;
}

inline bool IsWaiting(const std::string& owner, const std::string& name)
{
    return Waiting().count(name) || Waiting().count(owner + "." + name);
}

struct Declared {
    std::string owner; // the struct or class it is a member of
    std::string name;
    std::string where; // file:line
    bool marked = false;
};

inline std::vector<std::string> Lines(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

inline bool Marked(const std::string& text)
{
    static const std::regex marker("optional listener|test seam|filled where (it|each) is made", std::regex::icase);
    return std::regex_search(text, marker);
}

inline std::vector<std::filesystem::path> Sources(bool withCode)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tlv_test::SourcePath("src"))) {
        const std::filesystem::path ext = entry.path().extension();
        if (entry.is_regular_file() && (ext == ".h" || (withCode && ext == ".cpp"))) files.push_back(entry.path());
    }
    return files;
}

// Hook members of the headers: std::function members without a value of their own.
inline std::vector<Declared> DeclaredHooks()
{
    static const std::regex member(R"(std::function<.*>\s+(\w+)\s*(;|=\s*nullptr\s*;|\{\s*\}\s*;))");
    std::vector<Declared> hooks;
    static const std::regex owner(R"(^\s*(?:struct|class)\s+(\w+)\b[^;]*$)");
    for (const std::filesystem::path& file : Sources(false)) {
        const std::vector<std::string> lines = Lines(file);
        std::string within;
        for (size_t i = 0; i < lines.size(); ++i) {
            std::smatch m;
            if (std::regex_search(lines[i], m, owner)) within = m[1];
            if (!std::regex_search(lines[i], m, member) || lines[i].find("std::vector<std::function") != std::string::npos)
                continue;
            Declared d{within, m[1], std::filesystem::relative(file, tlv_test::SourcePath("")).string() + ":" + std::to_string(i + 1)};
            // The comment above a declaration, or above the run of hooks it stands in, says so.
            d.marked = Marked(lines[i]);
            for (size_t j = i; !d.marked && j-- > 0;) {
                const bool comment = lines[j].find("//") != std::string::npos;
                if (!comment && lines[j].find("std::function<") == std::string::npos) break;
                d.marked = comment && Marked(lines[j]);
            }
            hooks.push_back(d);
        }
    }
    return hooks;
}

// Names that some code of src/ assigns (a declaration with a value of its own counts).
inline std::set<std::string> AssignedNames()
{
    static const std::regex assignment(R"(([A-Za-z_]\w*)\s*=(?!=)\s*(\S*))");
    std::set<std::string> names;
    for (const std::filesystem::path& file : Sources(true)) {
        std::ifstream in(file);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        for (auto it = std::sregex_iterator(text.begin(), text.end(), assignment); it != std::sregex_iterator(); ++it) {
            const std::smatch& m = *it;
            const std::string value = m[2];
            if (value.rfind("nullptr;", 0) == 0 || value.rfind("{};", 0) == 0 || value == "{") continue;
            const auto at = size_t(m.position(0));
            if (at > 0 && (std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_')) continue;
            names.insert(m[1]);
        }
    }
    return names;
}

} // namespace hook_scan
