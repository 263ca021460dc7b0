/*
 * Reads and changes the global output values directly in the sequencer and keeps no copy, so the
 * getters also show changes made elsewhere. The numeric setters clamp to the class limits before
 * storing, and the texts are built from the current values.
 */
#include "seqtools/sequencer_globals.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/application.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"

namespace tools {

int32_t SequencerGlobals::Velocity() const { return seq_.VelocityPercent; }
int32_t SequencerGlobals::Transpose() const { return seq_.GlobalTranspose.load(std::memory_order_relaxed); }
// Rounds to the nearest whole tick; the sequencer keeps the fraction.
int32_t SequencerGlobals::TimeAdjust() const { return int32_t(std::lrint(seq_.MidiTimeAdjust)); }
bool SequencerGlobals::ExcludeDrums() const { return seq_.ExcludeDrums; }

void SequencerGlobals::SetVelocity(int32_t percent)
{
    seq_.SetVelocityPercent(int16_t(std::clamp(percent, kMinVelocity, kMaxVelocity)));
}

void SequencerGlobals::SetTranspose(int32_t semitones)
{
    seq_.SetGlobalTranspose(std::clamp(semitones, -kMaxTranspose, kMaxTranspose));
    // A stopped song needs only the new value, so the tracks are left alone.
    if (!seq_.Playing.load()) return;
    seq_.Tracks().AllTracksNotesOff();
}

void SequencerGlobals::SetExcludeDrums(bool on) { seq_.ExcludeDrums = on; }

void SequencerGlobals::SetTimeAdjust(int32_t ticks)
{
    const float value = float(std::clamp(ticks, -kMaxTimeAdjust, kMaxTimeAdjust));
    // The application's setting and the song get the same clamped value: 600 is stored as 512 in
    // both.
    if (app_) app_->Settings.MidiAdjust = value;
    seq_.MidiTimeAdjust = value;
}

std::string SequencerGlobals::VelocityText() const { return std::to_string(Velocity()) + "%"; }
std::string SequencerGlobals::TransposeText() const { return std::to_string(Transpose()) + " semi-tones"; }

std::string SequencerGlobals::TimeAdjustText() const
{
    char text[32];
    // Shows the stored float, not the rounded TimeAdjust: 12 gives "12" and 2.5 gives "2.5".
    std::snprintf(text, sizeof text, "%g", double(seq_.MidiTimeAdjust));
    return text;
}

} // namespace tools
