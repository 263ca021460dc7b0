// The CPU usage figures show the time a playing design card takes in the rack's blocks, as the
// rack times it, at every rate.
#include <gtest/gtest.h>

#include <string>

#include "../structure/support/design_card_fixture.h"
#include "rack/cpu_usage.h"
#include "structure/design_card_factory.h"
#include "support/rack_fixture.h"

using namespace rack_test;

namespace {

TEST(DesignCardLoad, ThePlayingDesignCardsRowShowsItsShareOfTheBlock)
{
    InitSignalBlocks();
    for (const int32_t rate : {44100, 48000, 96000}) {
        SCOPED_TRACE(rate);
        RackFixture rig;
        rig.Rack->ApplySampleRate(rate, rate);
        TRizudUdivRecord* record = rig.Add(&RizudUdivDesignMain);
        ASSERT_NE(record, nullptr);
        auto* card = static_cast<TRizudUdivDesignHost*>(record->Card());
        sct_test::BuildSynth(*card);
        sct_test::Note(*card, true);
        const std::vector<float> out = rig.Render(300, 2 * card->Frames());
        EXPECT_GT(sct_test::Rms(out, out.size() / 2), 0.01) << "the card plays into the rack";
        // A design block takes some of a millisecond of the machine, never a second of it.
        EXPECT_GT(card->BlockNs(), 0);
        EXPECT_LT(card->BlockNs(), 1'000'000'000);
        const rack::CpuFigures figures = rack::ComputeCpuFigures(*rig.Rack, rack::SteadyClockTicksPerMs());
        const std::string name = std::to_string(card->PortNumber) + "-" + card->ProductString;
        const rack::CpuRow* row = nullptr;
        for (const auto& r : figures.Rows)
            if (r.Plugin == name) row = &r;
        ASSERT_NE(row, nullptr) << name;
        EXPECT_NE(row->Percent, "0.00%") << "its load is shown";
        EXPECT_EQ(row->Percent, rack::FormatCpuPercent(rack::BlockPercent(card->BlockNs(),
                                                                          rack::SteadyClockTicksPerMs())) +
                                    "%");
    }
}

} // namespace
