#pragma once

// A fresh home whose stored data folder is studio/ in it, opened for the test and closed after.

#include <gtest/gtest.h>

#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "platform/registry_store.h"
#include "test_files.h"

namespace fnd_test {

struct DataFolderTest : testing::Test {
    tlv_test::FakeHome home;

    void SetUp() override
    {
        ASSERT_TRUE(fnd::ForceFolders(home.File("studio")));
        plat::RegistryStore::WriteString(plat::kQuillmarkKey, "Path", home.File("studio/"));
        InitDataFolder();
    }
    void TearDown() override { FinalizeDataFolder(); }
};

} // namespace fnd_test
