#pragma once

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_files.h"

namespace tlv_test {

// True when a missing checker must fail the test instead of skipping it (CI sets
// TLV_REQUIRE_TOOLS=1, so the strongest checks never vanish silently).
inline bool ToolsRequired()
{
    const char* v = std::getenv("TLV_REQUIRE_TOOLS");
    return v && std::strcmp(v, "0") != 0 && *v;
}

// The names of the programs not found on PATH, separated by spaces; empty when all are there.
inline std::string MissingTools(const std::vector<std::string>& names)
{
    std::string missing;
    for (const auto& n : names)
        if (!HaveProgram(n)) missing += (missing.empty() ? "" : " ") + n;
    return missing;
}

// For one check inside a larger test: true when every named program is on PATH. Otherwise
// the check is left out, and the test fails naming the programs when tools are required.
inline bool CanCheckWith(const std::vector<std::string>& names)
{
    const std::string missing = MissingTools(names);
    if (missing.empty()) return true;
    if (ToolsRequired()) ADD_FAILURE() << "missing tool: " << missing;
    return false;
}

} // namespace tlv_test

// Skips the test when `available` is false, or fails it naming `what` when tools are required.
#define TLV_NEED(available, what)                                                                                      \
    do {                                                                                                               \
        if (!(available)) {                                                                                            \
            if (::tlv_test::ToolsRequired()) FAIL() << "missing tool: " << (what);                                     \
            GTEST_SKIP() << "missing tool: " << (what);                                                                \
        }                                                                                                              \
    } while (0)

// Needs every named program on PATH.
#define TLV_NEED_TOOLS(...)                                                                                            \
    do {                                                                                                               \
        const std::string tlv_missing_tools_ = ::tlv_test::MissingTools({__VA_ARGS__});                                \
        TLV_NEED(tlv_missing_tools_.empty(), tlv_missing_tools_);                                                      \
    } while (0)
