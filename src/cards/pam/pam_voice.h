#pragma once

// The voice of the Universal card: eight oscillators with their tuners, the voice's two FFT
// filters, four more filters (voice filters 3 and 4, left and right) and two pitch shifters.
// It drives its oscillators at trigger and note start and forwards tempo and controllers.

#include <array>
#include <cstdint>

#include "cards/pam/pam_osc.h"
#include "cards/zrp/zrp_voice.h"
#include "dsp/diatonic_tune.h"
#include "dsp/fft.h"
#include "dsp/multi_filter.h"
#include "dsp/pitch_bend.h"
#include "sampler/sampler_control.h"

namespace pam {

class TDSPPAMVoice3 : public zrp::TZRPVoice<TDSPSynthVoice> {
public:
    TDSPPAMVoice3();

    void Trigger(VoiceTriggerRecord& Record) override;
    void NoteStart() override;
    void Release() override;
    void SetTempo(float Tempo) override;
    void ControllerChanged(int32_t Controller) override;
    void KeyPressureChanged(int32_t Key) override;
    void SetFilterMode(uint8_t Mode) override;
    void SetInfo(TDSPRateInfo& Record) override;

    int32_t OscCount = kOscCount;
    std::array<TDSPPAMOsc, kOscCount> Oscs;
    std::array<TDSPDiatonicTune1, kOscCount> Tunes;
    TVORNFFTFilter FFTL, FFTR;
    std::array<TDSPMultiFilter, 4> MoreFilters; // filters 3 and 4, left and right
    TDSPPitchBend1 BendL, BendR;
    // The note the oscillators and their sampler voices read, and the controller record.
    TSamplerNoteRecord Note;
    TPAMControllerRecord Controls;
    // Per oscillator, written by the control update: the amplitude target and the two pan
    // gains (with the output level) that the mix ramps towards.
    std::array<float, kOscCount> AmpTarget{}, PanGainL{}, PanGainR{};
};

} // namespace pam
