#pragma once

// The song's global output settings as the "Sequencer Globals" window changes them: velocity
// scale, transposition, the drum-track exclusion and the MIDI time adjust.

#include <cstdint>
#include <string>

class TCustomMirelApplication;
class TSequencer;

namespace tools {

class SequencerGlobals {
public:
    static constexpr int32_t kMinVelocity = 1, kMaxVelocity = 100;
    static constexpr int32_t kMaxTranspose = 36;
    static constexpr int32_t kMaxTimeAdjust = 512;

    // app may be null: the adjust then reaches only the song.
    SequencerGlobals(TSequencer& sequencer, TCustomMirelApplication* app) : seq_(sequencer), app_(app) {}

    int32_t Velocity() const;
    int32_t Transpose() const;
    int32_t TimeAdjust() const;
    bool ExcludeDrums() const;

    void SetVelocity(int32_t percent);
    // While the song plays, every sounding note is stopped.
    void SetTranspose(int32_t semitones);
    void SetExcludeDrums(bool on);
    void SetTimeAdjust(int32_t ticks);

    std::string VelocityText() const;
    std::string TransposeText() const;
    std::string TimeAdjustText() const;

private:
    TSequencer& seq_;
    TCustomMirelApplication* app_;
};

} // namespace tools
