#pragma once

// An instrument card on the FX layer for the layer's tests: one sine per held note at the
// note's pitch into the layer's mix, then the rack and the output stage. Every role but the
// two optional ones sits at parameter 10 + role.

#include <array>
#include <cstdint>
#include <memory>

#include "synthengine/fx_rack.h"

namespace synth_test {

inline constexpr int32_t kFirstRoleParameter = 10;
inline constexpr int32_t kPlacedRoles = synth::kFirstOptionalRole;

class FXTestInstrument : public TRizududivGFXSynth {
public:
    FXTestInstrument();
    void PrepareEditor() override;
    void NoteOn(const TCardMidiEvent& Event) override;
    void NoteOff(const TCardMidiEvent& Event) override;
    bool ProcessBlock() override;
    // Adds the held notes into MixL/MixR for one block; a held note marks the block sounding.
    void RenderVoices();

    int32_t Param(int32_t Role) const { return RoleParam[size_t(Role)]; }
    void Set(int32_t Role, float Value) { SetParameter(Param(Role), Value); }

    struct Note {
        int16_t Key = -1;
        float Level = 0;
        double Phase = 0;
    };
    std::array<Note, 8> Notes{};
};

// A card initialised and through one Resume, so its defaults have reached the engines.
std::unique_ptr<FXTestInstrument> MakeFXTestInstrument();

} // namespace synth_test
