#pragma once

class TDSPPLuginX;

namespace rack_test {

// Gives a design card the rack made the designer's tests' one-voice synth (a sine at the note's
// pitch). Declared apart, as the designer's voice names clash with the synth engine's.
void LoadOneVoiceDesign(TDSPPLuginX& Card);

} // namespace rack_test
