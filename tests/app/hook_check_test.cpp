// Every hook a window, menu, key or card request reaches is filled by the program: a hook member
// (std::function) declared in src/ is assigned somewhere in src/, or its declaration says it is
// an optional listener, a test seam or filled where it is made, or it waits in the list of
// support/hook_scan.h for the work that wires it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/hook_scan.h"

namespace {

using namespace hook_scan;

TEST(HookCheck, NoHookIsLeftEmptyInSilence)
{
    const std::set<std::string> assigned = AssignedNames();
    const std::vector<Declared> hooks = DeclaredHooks();
    ASSERT_FALSE(hooks.empty());
    std::string empty, nowFilled;
    std::set<std::string> declared;
    for (const Declared& h : hooks)
        declared.insert(h.owner + "." + h.name);
    for (const Declared& h : hooks) {
        declared.insert(h.name);
        const bool filled = assigned.count(h.name) > 0;
        if (!filled && !h.marked && !IsWaiting(h.owner, h.name)) empty += "\n  " + h.name + " (" + h.where + ")";
        // By name alone: a Struct.Member entry is the start-up journey's to check.
        if (filled && Waiting().count(h.name)) nowFilled += " " + h.name;
    }
    EXPECT_TRUE(empty.empty()) << "hooks nothing in src/ fills; fill each where the program starts, or mark its "
                                  "declaration \"Optional listener:\" or \"Test seam:\" with why:"
                               << empty;
    EXPECT_TRUE(nowFilled.empty()) << "filled now: take these out of the waiting list:" << nowFilled;
    for (const auto& [name, work] : Waiting())
        EXPECT_TRUE(declared.count(name)) << name << " (" << work << ") is no hook of src/ any more";
}

// The process-wide hook structs (those a function returns by reference) are all in the table
// that the start-up journey reads.
TEST(HookCheck, EveryProcessHookIsReadAfterTheStartUp)
{
    static const std::regex accessor(R"(^(?:const\s+)?(\w+)&\s+\w+\(\);)");
    std::set<std::string> structs;
    for (const std::filesystem::path& file : Sources(false))
        for (const std::string& line : Lines(file))
            if (std::smatch m; std::regex_search(line, m, accessor)) structs.insert(m[1]);
    std::ifstream in(tlv_test::SourcePath("tests/app/ui/journey_hooks_test.cpp"));
    const std::string table{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string missing;
    for (const Declared& h : DeclaredHooks())
        if (structs.count(h.owner) && table.find("\"" + h.owner + "." + h.name + "\"") == std::string::npos)
            missing += "\n  " + h.owner + "." + h.name + " (" + h.where + ")";
    EXPECT_TRUE(missing.empty()) << "not read by the start-up journey (tests/app/ui/journey_hooks_test.cpp):" << missing;
}

} // namespace
