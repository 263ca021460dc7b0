// Every role of the engine placed and changed once, in order: what each change writes into the
// engine state is pinned per role, so a change handler that writes another field or converts
// differently shows at its role.
//
// The pins are fingerprints of the bytes a change alters, by their place in the state. A state
// whose layout changes on purpose gets its pins written anew: run with TLV_RECORD_ZRP_PINS=1 on
// the code before the change, then check the new code against them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "cards/zrp/zrp_changes.h"
#include "cards/zrp/zrp_role_map.h"
#include "cards/zrp/zrp_roles.h"
#include "change_pins.h"

namespace {

using namespace zrp;

const std::string kPinFile = std::string(TLV_TEST_DATA_DIR) + "/zrp/engine_change_pins.tsv";

// Every role at parameter role + 1, every group on.
struct AllRoles {
    RoleMap Map;
    std::vector<float> Values;
    EngineState State;
    AllRoles() : State(Placed(Map, Values), [this](int32_t p) { return Values[size_t(p)]; }) {}
    static const RoleMap& Placed(RoleMap& M, std::vector<float>& V)
    {
        const int32_t n = M.PlaceRun(0, kRoleCount, 1);
        for (int32_t g = 0; g < int32_t(Group::Count); ++g)
            M.SetGroup(Group(g), true);
        M.SetOscEnvCount(kMaxOscEnvs);
        M.Build(n);
        V.assign(size_t(n), 0.0f);
        return M;
    }
};

// An AllRoles made over bytes filled with Fill: what a state's padding holds must not decide a
// pin (a pin reads a changed word's exponent bits to tell a float, and a flag shares its word
// with padding).
struct FilledAllRoles {
    struct Free {
        void operator()(AllRoles* R) const
        {
            R->~AllRoles();
            ::operator delete(R, std::align_val_t(alignof(AllRoles)));
        }
    };
    static std::unique_ptr<AllRoles, Free> Make(int Fill)
    {
        void* at = ::operator new(sizeof(AllRoles), std::align_val_t(alignof(AllRoles)));
        tlv_test::FillKept(at, Fill, sizeof(AllRoles));
        return std::unique_ptr<AllRoles, Free>(new (at) AllRoles);
    }
};

using tlv_test::ChangeRegion;
using tlv_test::RegionBetween;

// The bytes of an AllRoles that hold no value: those its making leaves, and the padding of each
// record in the state (which the making of a whole array may write along).
std::vector<uint8_t> UnwrittenOf(const AllRoles& C)
{
    std::vector<uint8_t> m = tlv_test::UnwrittenBytesOf<AllRoles>([](void* At) { return new (At) AllRoles; });
    const EngineState& s = C.State;
    const auto add = [&](const auto& Records) {
        for (const auto& x : Records)
            tlv_test::AddUnwritten(m, &C, x);
    };
    add(s.Envs);
    add(s.Filters);
    tlv_test::AddUnwritten(m, &C, s.Shaper);
    add(s.ModEnvs);
    add(s.VoiceEnvs);
    add(s.ModEnvSettings);
    add(s.VoiceEnvSettings);
    add(s.OscEnvs);
    add(s.XyPads);
    add(s.AbcdPads);
    return m;
}

// The state's values, without its links (the matrices' row lists, the listeners). Bytes that
// hold no value (padding) are copied as zero.
std::vector<ChangeRegion> Regions(AllRoles& C)
{
    static const std::vector<uint8_t> unwritten = UnwrittenOf(C);
    const auto part = [&C](const void* First, const void* End) {
        ChangeRegion r = RegionBetween(First, End);
        r.Unwritten = unwritten.data() + (static_cast<const char*>(First) - reinterpret_cast<const char*>(&C));
        return r;
    };
    EngineState& s = C.State;
    std::vector<ChangeRegion> r = {part(&s.SamplesPerMs, &s.Matrices), part(&s.ModEnvs, &s.PadChanged)};
    for (MatrixState& m : s.Matrices) {
        r.push_back(part(&m.Rebuild, &m.Rebuild + 1));
        r.push_back(part(&m.IsActive, &m.IsActive + 1));
    }
    return r;
}

// A value inside the role's range that is neither end nor, mostly, the default.
float ProbeValue(const RoleSpec& S)
{
    float x = std::round(float(S.Min) + float(S.Max - S.Min) * 0.37f);
    if (x == float(S.Default)) x = float(S.Max);
    return x;
}

// What each role's change writes, role by role, in a state made over bytes filled with Fill.
tlv_test::ChangePins PinsOver(int Fill)
{
    const auto made = FilledAllRoles::Make(Fill);
    AllRoles& c = *made;
    const std::vector<ChangeRegion> regions = Regions(c);
    tlv_test::ChangePins pins;
    for (int32_t role = 0; role < kRoleCount; ++role) {
        const int32_t p = c.Map.ParamOf(role);
        EXPECT_GE(p, 1) << role;
        if (p < 1) return {};
        const auto before = tlv_test::TakeRegions(regions);
        c.Values[size_t(p)] = ProbeValue(RoleSpecOf(role));
        c.State.ParameterChanged(p);
        tlv_test::PinHash h;
        h.AddChanges(before, tlv_test::TakeRegions(regions));
        pins.emplace_back(role, h.Value());
    }
    return pins;
}

} // namespace

TEST(ZrpChangePins, EveryRoleWritesWhatItWroteBefore)
{
    const tlv_test::ChangePins pins = PinsOver(0);
    ASSERT_FALSE(pins.empty());
    // Leftovers that read as floats (0x3f) or as nothing of the kind (0xff) pin the same.
    for (const int fill : {0x3f, 0xff}) {
        const tlv_test::ChangePins over = PinsOver(fill);
        ASSERT_EQ(over.size(), pins.size()) << fill;
        for (size_t i = 0; i < pins.size(); ++i)
            ASSERT_EQ(over[i].second, pins[i].second) << "role " << pins[i].first << " over bytes " << fill;
    }
    tlv_test::CheckChangePins(kPinFile, "TLV_RECORD_ZRP_PINS", pins,
                              [](int32_t Role) { return "role " + std::to_string(Role); });
}
