#pragma once

// The copy of a program's drawn shapes and maps that the audio thread plays. The editors change
// the program's own data on the window thread; after each change the window thread copies the
// program whole and hands the copy over by pointer, so a block never reads a shape or a map
// while an editor writes it, and never waits for the editor.

#include <array>
#include <memory>
#include <span>
#include <vector>

#include "cards/zrp/zrp_program_data.h"
#include "dsp/mp_envelope_playback.h"

namespace zrp {

struct PlayShapes {
    ProgramData Shapes;
    // What each envelope derives from its points (stage indexes, loop kind, LFO step), handed to
    // the engine's settings record when the copy starts to play.
    std::array<TMPEnvSettings, kModEnvCount> ModFields;
    std::array<TMPEnvSettings, kVoiceEnvCount> VoiceFields;
};

// Every program's copy by program number, null where nothing is drawn. Copies are never changed
// once made, so a new bank shares those of the programs that did not change.
using ShapeBank = std::vector<std::shared_ptr<const PlayShapes>>;

// Window thread: a copy of Source's groups, its envelopes on the copy's own records; null when
// Source holds no shape and no map.
std::shared_ptr<const PlayShapes> CopyForPlay(const ProgramData& Source, bool Extended, bool VoiceEnvs);

// Audio thread, as a copy starts to play: each of its envelopes reads the engine's record of its
// number, which takes the fields the shape derives; the fields the parameters set stay.
void PlayOnRecords(const PlayShapes& Copy, std::span<TMPEnvSettings, kModEnvCount> ModRecords,
                   std::span<TMPEnvSettings, kVoiceEnvCount> VoiceRecords);

} // namespace zrp
