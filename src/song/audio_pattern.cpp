/*
 * Plays one audio pool entry, whole or in part, as a pattern that holds the entry by id and looks
 * it up again on each change. DoChange resolves WaveId to Wave and then works out LengthMs from
 * it, so resolving must come before measuring. TicksCovered and SamplesBetween go through
 * milliseconds on the song's tempo map. A lookup that fails raises a shared flag, which stays up
 * until someone clears it.
 */
#include "song/audio_pattern.h"

#include <atomic>
#include <cmath>

#include "audiofiles/wave_document.h"
#include "foundation/conversions.h"
#include "foundation/stream_helpers.h"
#include "song/seq_waves.h"
#include "song/sequencer_link.h"
#include "song/song_hooks.h"
#include "song/tempo_list.h"

namespace {

constexpr int16_t kAPttVersion = 1;
// Version, id, flag and both bounds.
constexpr int64_t kAPttBody = 2 + 4 + 1 + 4 + 4;
// Tempo counts hundredths of a beat per minute, hence the factor 100: at the default 100 beats a
// quarter note comes to 600 ms.
constexpr double kMsPerMinuteHundredths = 60000.0 * 100.0;

std::atomic<bool> gMissingAudio{false};

TPattern* MakeAudioPattern(song::SequencerLink* owner, int32_t audioFileId)
{
    auto* p = new TAudioPattern(owner);
    p->SetWaveId(audioFileId);
    return p;
}

} // namespace

bool song::MissingAudio() { return gMissingAudio.load(); }
void song::SetMissingAudio(bool value) { gMissingAudio.store(value); }
void song::InstallAudioPatterns() { Hooks().CreateAudioPattern = MakeAudioPattern; }

int32_t song::TickToMs(SequencerLink* link, int32_t tick)
{
    if (TTempoList* map = link ? link->TempoMap() : nullptr; map && map->Count() > 0)
        return map->TicksToMilliseconds(tick, link, false);
    return int32_t(std::lrint(double(tick) * kMsPerMinuteHundredths / (kDefaultTempo * TicksPerQuarterOf(link))));
}

int32_t song::MsToTick(SequencerLink* link, int32_t ms)
{
    if (TTempoList* map = link ? link->TempoMap() : nullptr; map && map->Count() > 0)
        return map->MillisecondsToTicks(ms, link);
    return int32_t(std::lrint(double(ms) * kDefaultTempo * TicksPerQuarterOf(link) / kMsPerMinuteHundredths));
}

void TAudioPattern::DoChange()
{
    if (FDestroying) return;
    ResolveWave();
    TPattern::DoChange();
    ResolveWave();
    UpdateLength();
    PatternChanged();
}

void TAudioPattern::SetWaveId(int32_t id)
{
    if (id == WaveId) return;
    WaveId = id;
    Changed();
}

void TAudioPattern::SetRegion(int32_t start, int32_t end)
{
    if (start == RegionStart && end == RegionEnd) return;
    RegionStart = start;
    RegionEnd = end;
    Changed();
}

void TAudioPattern::SetUseRegion(bool flag)
{
    if (uint8_t(flag) == UseRegion) return;
    UseRegion = flag;
    Changed();
}

void TAudioPattern::ResolveWave()
{
    // Looked up every time: a cached entry may have left the pool.
    TSeqWaves* pool = FSequencer ? FSequencer->AudioPool() : nullptr;
    Wave = pool ? pool->FindById(WaveId) : nullptr;
    if (Wave && !Wave->Missing) return;
    if (WaveId >= 0) song::SetMissingAudio(true);
    // An entry whose file is missing plays nothing but keeps the clip's id for the next save.
    if (Wave) {
        Wave = nullptr;
        return;
    }
    // The pool does not know the id, so it is given up. It is written straight to the field, since
    // SetWaveId would report another change from inside the change handler.
    WaveId = -1;
}

void TAudioPattern::UpdateLength()
{
    LengthMs = 0;
    if (!Wave || !Wave->File) return;
    const TAudioFileInfo& info = Wave->File->Info();
    const uint32_t rate = info.WaveFormat.nSamplesPerSec;
    if (!info.Valid || rate == 0) return;
    // Widened before subtracting so that extreme bounds cannot overflow. A region from 44100 to
    // 66150 at 44100 Hz is 22050 samples, or 500 ms; an empty or reversed region leaves 0.
    const int64_t samples = UseRegion ? int64_t(RegionEnd) - RegionStart : int64_t(info.FrameCount);
    if (samples <= 0) return;
    LengthMs = uint32_t(std::nearbyint(double(samples) / rate * 1000.0));
}

std::string TAudioPattern::GetName() const
{
    if (!Name.empty()) return Name;
    return Wave ? Wave->FileNameOnly() : std::string();
}

void TAudioPattern::EditWave()
{
    if (Wave && Wave->File) Wave->File->ShowEditor();
}

void TAudioPattern::PaintWave(TCanvas& canvas, const KRect& rect, int64_t fromSample, int64_t toSample,
                              const KRect& clipRect) const
{
    // Below the wave editor's least scale: the drawing fits the wave to the rectangle.
    constexpr float kFitToRect = -6000.0f;
    if (Wave && Wave->File) Wave->File->DrawWave(canvas, rect, toSample, fromSample, kFitToRect, 0, clipRect);
}

int32_t TAudioPattern::TicksCovered(int32_t fromTick) const
{
    if (!Wave) return 0;
    // The end is found in milliseconds because tempo changes alter how many ticks the same audio
    // spans; the answer holds for this start tick.
    const int32_t ms = song::TickToMs(FSequencer, fromTick) + int32_t(LengthMs);
    return song::MsToTick(FSequencer, ms) - fromTick;
}

int32_t TAudioPattern::SamplesBetween(int32_t tickA, int32_t tickB) const
{
    if (!Wave || !Wave->File) return 0;
    const int64_t ms = int64_t(song::TickToMs(FSequencer, tickB)) - song::TickToMs(FSequencer, tickA);
    // Adding half the divisor with the sign of ms rounds halves away from zero: 5 ms at 44100 Hz
    // is 220.5 samples and gives 221, -5 ms gives -221.
    return int32_t((ms * int64_t(Wave->File->Info().WaveFormat.nSamplesPerSec) + (ms >= 0 ? 500 : -500)) / 1000);
}

// LoadFromStream reads these fields in the same order; a change to them must also change
// kAPttBody, now 15 bytes.
int64_t TAudioPattern::SaveToStream(TStream& s)
{
    const int64_t start = s.Position();
    TPattern::SaveToStream(s);
    WriteTag(s, "APtt");
    WriteInt16(s, kAPttVersion);
    WriteInt32(s, WaveId);
    WriteByte(s, UseRegion);
    WriteInt32(s, RegionStart);
    WriteInt32(s, RegionEnd);
    return s.Position() - start;
}

int64_t TAudioPattern::LoadFromStream(TStream& s)
{
    const int64_t start = s.Position();
    song::ListUpdate u(*this);
    TPattern::LoadFromStream(s);
    const int64_t tagAt = s.Position();
    if (!ReadTagIf(s, "APtt")) return s.Position() - start;
    // The whole body is checked up front, so a short block throws before any audio field is
    // touched, with the stream back at the tag.
    if (s.Remaining() < kAPttBody) {
        s.SetPosition(tagAt);
        throw EReadError("audio pattern cut short");
    }
    ReadInt16(s);
    const int32_t stored = ReadInt32(s);
    UseRegion = ReadByte(s) != 0 ? 1 : 0;
    RegionStart = ReadInt32(s);
    RegionEnd = ReadInt32(s);
    // A positive pending id takes precedence over the stored one; Wave is cleared with the old id
    // so that no stale entry is used before the next lookup.
    const int32_t id = PendingAudioFileId > 0 ? PendingAudioFileId : stored;
    if (id != WaveId) {
        WaveId = id;
        Wave = nullptr;
    }
    Changed();
    return s.Position() - start;
}
