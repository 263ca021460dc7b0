#pragma once

// A test whose posted requests run only when it pumps the dispatcher: the queue starts empty
// and nothing posted is left for the next test.
#include <gtest/gtest.h>

#include "foundation/post_back.h"
#include "platform/dispatcher.h"

namespace tlv_test {

class PostBackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::Dispatcher::Instance().Clear();
        InitPostBack();
    }
    void TearDown() override
    {
        FinalizePostBack();
        plat::Dispatcher::Instance().Clear();
    }
};

} // namespace tlv_test
