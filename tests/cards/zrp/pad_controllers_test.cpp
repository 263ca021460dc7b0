/*
 * Checks that a change to a pad's parameters repaints the right pad controller, and that moving a
 * controller writes the parameters back. PadCard is a synth with just enough roles to own pads.
 * The test adds all the controllers to one panel, changes roles one by one and notes which
 * controllers have a repaint pending, then pumps the dispatcher to deliver it. Finally it paints
 * two pads on a recording canvas and reads the position of their crosses from the recorded lines.
 */
#include <gtest/gtest.h>

#include <memory>

#include "../../themes/support/recording_canvas.h"
#include "cards/zrp/zrp_synth.h"
#include "cards/zrp/zrp_test_card.h"
#include "foundation/post_back.h"
#include "platform/dispatcher.h"
#include "synthengine/fx_roles.h"

namespace {

using namespace zrp;

// The test placement with the pads of the extended modulation, on the FX rack's layer, so the
// editor can hold pad controllers.
class PadCard : public TRizudUdivZRPSynth<TRizududivGFXSynth> {
public:
    PadCard()
    {
        EffectName = "ZRP Pad Test";
        Kind = cards::kKindInstrument;
        SetUniqueId('z', 'P', 'd', '1');
        OldMaxVoices = 32;
        HasEditorFlag = true;
        // Roles are placed twice: first on a throwaway map to learn how many parameters they take,
        // then on the real one once the count is set. The FX roles follow directly after, and both
        // maps from parameter to role are built last because they need the finished placement.
        RoleMap probe;
        const int32_t fx = Place(probe);
        SetParameterCount(fx + synth::kRoleCount);
        Place(Roles);
        FXRolesPlaced = true;
        for (int32_t r = 0; r < synth::kRoleCount; ++r)
            RoleParam[size_t(r)] = int16_t(fx + r);
        BuildFXParamMap();
        BuildZRPParamMap();
    }
    static int32_t Place(RoleMap& M)
    {
        // Each run starts at the index the previous one returned, so the result is the first free
        // parameter.
        int32_t p = PlaceTestCardRoles(M, 1);
        p = M.PlaceRun(kRoleXyPads, kPadCount * kXyPadRoles, p);
        p = M.PlaceRun(kRoleAbcdPads, kPadCount * kAbcdPadRoles, p);
        M.SetGroup(Group::ExtendedMod, true);
        return p;
    }
    // Process renders with this same voice type; the two must stay in step.
    std::unique_ptr<TVORNVoice> CreateVoice(int16_t) override { return std::make_unique<TZRPVoice<>>(); }
    void Process() override { RenderZRPBlock<TZRPVoice<>>(); }
    void Set(int32_t Role, float V) { SetParameter(Roles.ParamOf(Role), V); }
};

// Post-backs open for the test's lifetime: repaints reach the controls through them.
struct PostBacks {
    PostBacks() { InitPostBack(); }
    ~PostBacks() { FinalizePostBack(); }
};

// Where the painted cross of a pad controller stands, as fractions of its inner square.
struct Cross {
    float X = -1, Y = -1;
};
Cross PaintedCross(TSPThemeGUIMultiController& C)
{
    tlv_test::RecordingCanvas canvas;
    C.Paint(canvas);
    Cross c;
    const float w = float(C.Inner.Right - C.Inner.Left), h = float(C.Inner.Bottom - C.Inner.Top);
    // A white vertical line gives X and a horizontal one Y; a missing line leaves -1. Canvas rows
    // grow downwards, so Y is measured from the bottom edge.
    for (const auto& l : canvas.lines) {
        if (l.colour != clWhite) continue;
        if (l.from.X == l.to.X) c.X = float(l.from.X - C.Inner.Left) / w;
        if (l.from.Y == l.to.Y) c.Y = float(C.Inner.Bottom - l.from.Y) / h;
    }
    return c;
}

// A pad's enabled flag, values and mode repaint its controller, which draws the pad's
// parameters; its track sources and amounts do not.
TEST(ZrpPads, APadChangeRepaintsItsControllerWithTheNewPosition)
{
    plat::Dispatcher::Instance().Clear();
    // Declared before the card, so post-backs stay open until the card and its controls are gone.
    PostBacks postBacks;
    PadCard card;
    card.Initialize();
    const int32_t panel = card.Ui.Master;
    std::array<TSPThemeGUIMultiController*, 2 * kPadCount> pads{};
    for (int32_t p = 0; p < 2 * kPadCount; ++p) {
        pads[size_t(p)] = card.AddPadController(p, panel);
        ASSERT_NE(pads[size_t(p)], nullptr) << p;
        EXPECT_EQ(pads[size_t(p)]->Width, 200);
    }
    // One index past the last pad gives no controller.
    EXPECT_EQ(card.AddPadController(2 * kPadCount, panel), nullptr);
    auto repainting = [&] {
        std::vector<int32_t> r;
        // A controller with a repaint waiting does not allow another. The flags are read before
        // the pump, which delivers the repaints and makes the controllers ready for the next case.
        for (int32_t p = 0; p < 2 * kPadCount; ++p)
            if (!pads[size_t(p)]->RepaintAllowed) r.push_back(p);
        plat::Dispatcher::Instance().Pump();
        return r;
    };
    // Clears the repaints caused by adding the controllers, so the first case starts from none.
    repainting();

    struct Case {
        const char* What;
        int32_t Role;
        float Value;
        std::vector<int32_t> Repainted;
    };
    const int32_t xy2 = kRoleXyPads + kXyPadRoles, abcd1 = kRoleAbcdPads;
    // Values run from 0 to 1000, so 250 should put the cross at 0.25. They stay set after their
    // case, and the crosses below are read from the sum of them.
    const Case cases[] = {
        {"XY pad 2 X", xy2 + 1, 250, {1}},
        {"XY pad 2 Y", xy2 + 4, 750, {1}},
        {"XY pad 2 on", xy2, 1, {1}},
        {"XY pad 2 X track amount", xy2 + 3, 500, {}},
        {"XY pad 2 Y track source", xy2 + 5, 2, {}},
        {"ABCD pad 1 AC/BD", abcd1 + 2, 100, {3}},
        {"ABCD pad 1 AB/CD", abcd1 + 5, 900, {3}},
        {"ABCD pad 1 mode", abcd1 + 1, 1, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        card.Set(c.Role, c.Value);
        EXPECT_EQ(repainting(), c.Repainted);
    }
    const Cross xy = PaintedCross(*pads[1]);
    EXPECT_NEAR(xy.X, 0.25f, 0.01f);
    EXPECT_NEAR(xy.Y, 0.75f, 0.01f);
    EXPECT_EQ(pads[1]->Mode, kXyPadValues);
    const Cross abcd = PaintedCross(*pads[3]);
    EXPECT_NEAR(abcd.X, 0.1f, 0.01f);
    EXPECT_NEAR(abcd.Y, 0.9f, 0.01f);
    EXPECT_EQ(pads[3]->Mode, 1) << "an ABCD pad reports its mode";

    // A move of the controller sets both parameters.
    pads[0]->Values = {0.5f, 0.2f, 0, 0};
    // Stands in for a drag: the values are set on the controller and its change handler is called
    // by hand.
    pads[0]->OnChange(pads[0]);
    EXPECT_NEAR(card.GetParameterNormalized(card.Roles.ParamOf(kRoleXyPads + 1)), 0.5f, 1e-3f);
    EXPECT_NEAR(card.GetParameterNormalized(card.Roles.ParamOf(kRoleXyPads + 4)), 0.2f, 1e-3f);
    EXPECT_EQ(repainting(), std::vector<int32_t>{0});
}

} // namespace
