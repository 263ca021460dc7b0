// Opening a song makes its folder the working one, as in the studio: a test that opens one from
// a temporary folder would leave the tests after it in a removed folder. Each test starts in the
// folder the program started in.
#pragma once

#include <filesystem>
#include <system_error>

#include <gtest/gtest.h>

namespace tlv_test {

class StartInTheFirstWorkingFolder : public testing::EmptyTestEventListener {
public:
    StartInTheFirstWorkingFolder() : start_(std::filesystem::current_path()) {}
    void OnTestStart(const testing::TestInfo&) override
    {
        std::error_code ec;
        std::filesystem::current_path(start_, ec);
    }

private:
    std::filesystem::path start_;
};

inline void StartEachTestInTheFirstWorkingFolder()
{
    testing::UnitTest::GetInstance()->listeners().Append(new StartInTheFirstWorkingFolder);
}

} // namespace tlv_test
