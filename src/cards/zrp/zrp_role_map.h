#pragma once

// Where a card's roles sit: role -> parameter index and back, the groups the card offers and
// the destination lists of the two voice modulation matrices. The card fills the role table in
// its editor preparation, then calls Build(); everything after that looks parameters up by role.

#include <array>
#include <span>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "cards/zrp/zrp_roles.h"

namespace zrp {

inline constexpr int32_t kSourceCount = 2048;
inline constexpr int32_t kEngineSourceCount = 161; // sources 1..161 are the engine's getters
inline constexpr int32_t kMatrix1Sources = 32;     // matrix 1 reads its own list 0..31

enum class Group : uint8_t {
    Master,
    Matrix1,
    Filter1,
    Filter2,
    Lfo1,
    Lfo2,
    Lfo3,
    Shaper,
    Env1,
    Env2,
    Matrix2,
    ExtendedMod,
    VoiceEnvs,
    Count,
};

// A parameter index given by the card's name for it (a scoped enum of its parameters or of where
// its runs start) or an offset from such a name: a bare number does not compile.
class ParamAt {
public:
    constexpr ParamAt() = default;
    template <typename E>
    requires(std::is_enum_v<E> && !std::is_convertible_v<E, int32_t>) constexpr ParamAt(E Param)
        : index_(int32_t(Param))
    {
    }
    constexpr operator int32_t() const { return index_; }
    friend constexpr ParamAt operator+(ParamAt Start, int32_t Offset) { return At(Start.index_ + Offset); }
    friend constexpr ParamAt operator-(ParamAt Start, int32_t Offset) { return At(Start.index_ - Offset); }

private:
    static constexpr ParamAt At(int32_t Index)
    {
        ParamAt s;
        s.index_ = Index;
        return s;
    }
    int32_t index_ = 0;
};

// A block a card may lack starts at a named parameter or nowhere, never at a number.
static_assert(!std::is_constructible_v<std::optional<ParamAt>, int32_t>);

// The parameters First..Last, both named.
struct ParamRange {
    ParamAt First, Last;
};

// The parameter of Role in a run of roles from FirstRole placed at Start.
constexpr ParamAt InRun(ParamAt Start, int32_t FirstRole, int32_t Role) { return Start + (Role - FirstRole); }

// A run of a card's roles at consecutive parameter indexes: {first role, count, first index}.
struct RoleRun {
    int32_t Role, Count;
    ParamAt Param;
};
// The runs of one group, placed together; Count 0 ends the list.
struct GroupRuns {
    Group G;
    std::array<RoleRun, 7> Runs;
};

struct ModDest {
    int16_t Param = -1;
    std::string Name; // at most 24 characters
};

class RoleMap {
public:
    RoleMap();

    // Places a role at a parameter index (index 0 is the host's volume and never carries a role).
    void Place(int32_t Role, int32_t Param);
    // Places Count roles from FirstRole at consecutive indexes from FirstParam; returns the next free index.
    int32_t PlaceRun(int32_t FirstRole, int32_t Count, int32_t FirstParam);
    // Places each group's runs, only the groups not placed yet, so a second editor build keeps
    // the numbering.
    void PlaceGroups(std::span<const GroupRuns> Groups);

    void SetGroup(Group G, bool On) { Groups_[size_t(G)] = On; }
    bool HasGroup(Group G) const { return Groups_[size_t(G)]; }
    void SetOscEnvCount(int32_t Count);
    int32_t OscEnvCount() const { return OscEnvCount_; }
    // Kept for its callers: every card shows all its voice envelopes so far.
    void SetVoiceEnvShown(int32_t Count);
    int32_t VoiceEnvShown() const { return VoiceEnvShown_; }

    // Builds the reverse lookup for a card of ParamCount parameters; a later role wins a shared index.
    void Build(int32_t ParamCount);
    bool Built() const { return Built_; }

    // The parameter carrying a role, or -1 (also for roles outside 0..1268 and indexes below 1).
    // Inline: the voices' control tick asks for a few dozen roles every millisecond.
    int32_t ParamOf(int32_t Role) const
    {
        if (Role < 0 || Role >= kRoleCount) return -1;
        const int32_t p = RoleParam_[size_t(Role)];
        return p >= 1 ? p : -1;
    }
    bool Has(int32_t Role) const { return ParamOf(Role) >= 1; }
    // The role a parameter carries, or -1.
    int32_t RoleOf(int32_t Param) const;
    int32_t ParamCount() const { return int32_t(ParamRole_.size()); }

    // Calls Changed for the parameter of every role First..Last in ascending order; absent roles pass -1.
    void ForRoles(int32_t First, int32_t Last, const std::function<void(int32_t Param)>& Changed) const;

    // Parameter indexes of the filter roles 26..42 and 46..62. Kept for its callers: the per-voice
    // filter update still asks ParamOf role by role.
    const std::array<int16_t, 17>& FilterCache(int32_t Filter) const { return FilterCache_[Filter == 2 ? 1 : 0]; }

    // Destination lists; entry 0 is (-1, "---") and never modulates.
    void AddDest(int16_t Param, const std::string& Name) { AddTo(Dests1_, Param, Name); }
    void AddDest2(int16_t Param, const std::string& Name) { AddTo(Dests2_, Param, Name); }
    const std::vector<ModDest>& Dests(int32_t Matrix) const { return Matrix == 2 ? Dests2_ : Dests1_; }
    // The parameter a matrix row's destination modulates, or -1 for entry 0 and beyond the list.
    int32_t DestParam(int32_t Matrix, int32_t Dest) const;

    // A source number names an engine source only inside 1..161; everything else reads 0.
    static bool IsEngineSource(int32_t Source) { return Source >= 1 && Source <= kEngineSourceCount; }

private:
    static void AddTo(std::vector<ModDest>& List, int16_t Param, const std::string& Name);

    std::array<int16_t, kRoleCount> RoleParam_;
    std::vector<int16_t> ParamRole_;
    std::array<std::array<int16_t, 17>, 2> FilterCache_{};
    std::array<bool, size_t(Group::Count)> Groups_{};
    std::vector<ModDest> Dests1_;
    std::vector<ModDest> Dests2_;
    int32_t OscEnvCount_ = 0;
    int32_t VoiceEnvShown_ = 0;
    bool Built_ = false;
};

} // namespace zrp
