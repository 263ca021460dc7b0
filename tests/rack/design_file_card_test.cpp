// A design file opened into the rack becomes a design card named after the file; a file that
// is no design is refused and leaves no card.
#include <gtest/gtest.h>

#include "scripted_user_interface.h"
#include "structure/design_card.h"
#include "structure/sp_list.h"
#include "structure/structure_files.h"
#include "support/rack_fixture.h"
#include "test_files.h"

using namespace rack_test;

TEST(DesignFileCard, ADesignFileOpensAsADesignCardNamedAfterIt)
{
    tlv_test::TempDir dir;
    const std::string file = dir.File("Warm Pad.scd");
    {
        TSPMaster design;
        ASSERT_TRUE(sct::SaveStructureFile(design.Root(), file, 1)) << design.Root().LastError;
    }
    RackFixture rig;
    const int32_t cards = rig.Rack->Cards.Count();
    ASSERT_TRUE(rig.Rack->CreateCard(file, 0, true, rig.Rack->NextFreeCardId(), 0));
    ASSERT_NE(rig.Rack->LastAdded, nullptr);
    EXPECT_NE(dynamic_cast<TRizudUdivDesignHost*>(rig.Rack->LastAdded->Card()), nullptr);
    EXPECT_EQ(rig.Rack->LastAdded->LibraryName, "SPSCDESIGN1LIB.DLL");
    EXPECT_EQ(rig.Rack->LastAdded->Caption, "Warm Pad");
    EXPECT_EQ(rig.Rack->Cards.Count(), cards + 1);

    tlv_test::WriteFileText(dir.File("bad.scd"), "not a design");
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Cannot read the design " + dir.File("bad.scd"), mrOk);
    EXPECT_FALSE(rig.Rack->CreateCard(dir.File("bad.scd"), 0, true, rig.Rack->NextFreeCardId(), 0));
    EXPECT_TRUE(ui.AllAnswered());
    EXPECT_EQ(rig.Rack->Cards.Count(), cards + 1);
}
