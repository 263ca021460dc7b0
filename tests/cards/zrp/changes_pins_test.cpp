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

// An AllRoles made over zeroed bytes. The state's padding shares words with its flags, and a
// pin reads a changed word's exponent bits to tell a float: what the stack held there would
// decide how a flag's change is pinned.
struct ZeroedAllRoles {
    struct Free {
        void operator()(AllRoles* R) const
        {
            R->~AllRoles();
            ::operator delete(R, std::align_val_t(alignof(AllRoles)));
        }
    };
    static std::unique_ptr<AllRoles, Free> Make()
    {
        void* at = ::operator new(sizeof(AllRoles), std::align_val_t(alignof(AllRoles)));
        std::memset(at, 0, sizeof(AllRoles));
        return std::unique_ptr<AllRoles, Free>(new (at) AllRoles);
    }
};

using tlv_test::ChangeRegion;
using tlv_test::RegionBetween;

// The state's values, without its links (the matrices' row lists, the listeners).
std::vector<ChangeRegion> Regions(EngineState& S)
{
    std::vector<ChangeRegion> r = {RegionBetween(&S.SamplesPerMs, &S.Matrices),
                                   RegionBetween(&S.ModEnvs, &S.PadChanged)};
    for (MatrixState& m : S.Matrices) {
        r.push_back({&m.Rebuild, sizeof(m.Rebuild)});
        r.push_back({&m.IsActive, sizeof(m.IsActive)});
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

} // namespace

TEST(ZrpChangePins, EveryRoleWritesWhatItWroteBefore)
{
    const auto made = ZeroedAllRoles::Make();
    AllRoles& c = *made;
    const std::vector<ChangeRegion> regions = Regions(c.State);
    tlv_test::ChangePins pins;
    for (int32_t role = 0; role < kRoleCount; ++role) {
        const int32_t p = c.Map.ParamOf(role);
        ASSERT_GE(p, 1) << role;
        const auto before = tlv_test::TakeRegions(regions);
        c.Values[size_t(p)] = ProbeValue(RoleSpecOf(role));
        c.State.ParameterChanged(p);
        tlv_test::PinHash h;
        h.AddChanges(before, tlv_test::TakeRegions(regions));
        pins.emplace_back(role, h.Value());
    }
    tlv_test::CheckChangePins(kPinFile, "TLV_RECORD_ZRP_PINS", pins,
                              [](int32_t Role) { return "role " + std::to_string(Role); });
}
