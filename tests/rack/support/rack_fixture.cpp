/*
 * Runs a rack offline for tests: hooks log panel places and offered tracks into the fixture, Wire
 * and Unwire edit both ends of a connection, and Render collects the blocks.
 */
#include "rack_fixture.h"

#include "dsp/rate_info.h"

namespace rack_test {

TDSPPLuginX** MakeInstrument() { return (new cards_test::TestInstrument)->GetHandle(); }
TDSPPLuginX** MakeEffect() { return (new cards_test::TestEffect)->GetHandle(); }

RackFixture::RackFixture() : Rack(std::make_unique<TSynth>())
{
    // Both hooks capture this fixture's address, so it must stay in place while they can be
    // called.
    rack::Hooks().CreatePanel = [this](TRizudUdivRecord&, int32_t Top, int32_t Left) -> void* {
        Places.push_back({Top, Left});
        return nullptr;
    };
    rack::Hooks().OfferTrack = [this](TRizudUdivRecord& r, bool) { OfferedTracks.push_back(r.Card()->PortNumber); };
    // The rate is process-wide: each rack starts at the default one, whatever the last test left.
    Rack->ApplySampleRate(kDefaultSampleRate, kDefaultSampleRate);
    Rack->NewRack();
    // Drops whatever NewRack logged, leaving only the places of cards added later.
    Places.clear();
}

RackFixture::~RackFixture()
{
    // The rack is gone before the process-wide rate is set back.
    Rack.reset();
    SetGlobalSampleRate(kDefaultSampleRate, -1);
}

TRizudUdivRecord* RackFixture::Add(rack::CardFactory Factory, bool New, int32_t Top, int32_t Left)
{
    if (!Rack->CreateCardWith(Factory, "TEST.DLL", Top, New, Rack->NextFreeCardId(), Left)) return nullptr;
    return Rack->LastAdded;
}

void RackFixture::Wire(TDSPPLuginX& From, TDSPPLuginX& To)
{
    // Each card keeps its own end of the connection, so both must be told.
    From.AddOutputConnection(0, 0, To.GetHandle(), 1.0f, false);
    To.AddInputConnection(0, 0, From.GetHandle(), 1.0f, false);
    Rack->MarkRoutingChanged();
}

void RackFixture::Unwire(TDSPPLuginX& From, TDSPPLuginX& To)
{
    From.RemoveOutputConnection(0, 0, false, int16_t(To.PortNumber));
    To.RemoveInputConnection(0, 0, false, int16_t(From.PortNumber));
    Rack->MarkRoutingChanged();
}

std::vector<float> RackFixture::Render(int32_t Blocks, int32_t Floats)
{
    // Floats counts both channels: Render(400, 88) returns 35200 floats, with block b starting at
    // b * 88.
    std::vector<float> out(size_t(Blocks * Floats), 0.0f);
    for (int32_t b = 0; b < Blocks; ++b)
        Rack->RenderBlock(out.data() + size_t(b * Floats), Floats);
    return out;
}

} // namespace rack_test
