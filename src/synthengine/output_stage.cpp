/*
 * Finishes the card's output: a stereo filter, then a limiter or a plain gain, with a tuner tone
 * that can be added to the first output. HandleOutputRole turns parameter values into the fields
 * that ProcessOutputStage reads for a block. OutputSounding links the audio methods: the detector
 * and the tuner set it, and the output stage does nothing while it is clear. The menu sets the
 * tuner's atomics, the tone reads them, and the chunk methods save and restore its note and shape.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/application.h"
#include "foundation/conversions.h"
#include "foundation/hot_code.h"
#include "foundation/music_theory.h"
#include "foundation/stream_helpers.h"
#include "foundation/streams.h"
#include "platform/user_interface.h"
#include "plugins/menu_items.h"
#include "synthengine/fx_rack.h"

using namespace synth;

namespace {

constexpr int16_t kTunerBlockVersion = 1;
// Four bytes of tag, two of version and four each for note and shape; the sizes WriteChunk and
// ReadChunk return depend on this sum.
constexpr int64_t kTunerBlockBytes = 14;

} // namespace

void TRizududivGFXSynth::HandleOutputRole(int32_t Role, int32_t Index)
{
    const float v = GetParameter(Index);
    switch (Role) {
    case kRoleLimiterThreshold:
        LimThreshold = v * 0.001f;
        break;
    case kRoleLimiterAmount:
        // An amount of 1000 gives a ratio of 0, which holds the level at the threshold; 0 gives 1,
        // which leaves it unreduced.
        LimRatio = 1.0f - v * 0.001f;
        break;
    case kRoleLimiterAttack:
    case kRoleLimiterRelease: {
        // The coefficient is 2 / (N + 1) for a time of N samples: 10 ms at 48000 Hz is 480
        // samples, so 2 / 481, about 0.0042. It is tied to the sample rate at this call and has to
        // be worked out again when the rate changes.
        const float t = TimecentsToMs(v) * 0.001f * float(Info->SampleRate) + 1.0f;
        if (t != 0) (Role == kRoleLimiterAttack ? LimAttackCoef : LimReleaseCoef) = 2.0f / t;
        break;
    }
    case kRoleLimiterOn:
        LimiterOn = RoundF(v) != 0;
        break;
    case kRoleOutputGain:
        OutGain = LevelToLin(v * 0.001f);
        // A gain within about one percent of 1 counts as none and skips the plain gain loops; the
        // limiter multiplies by OutGain regardless.
        OutGainActive = OutGain <= 0.99f || OutGain >= 1.01f;
        break;
    case kRoleOutFilterOn:
        OutFilterOn = RoundF(v) != 0;
        break;
    case kRoleOutFilterType:
        for (TDSPMultiFilter* f : {&OutFilterL, &OutFilterR})
            if (f->FilterTypeValue() != v) f->SetFilterType(v);
        break;
    case kRoleOutFilterCutoff:
        OutFilterL.Filter().SetCutoff(v);
        OutFilterR.Filter().SetCutoff(v);
        break;
    case kRoleOutFilterQ:
        OutFilterL.Filter().SetResonance(v * 0.001f);
        OutFilterR.Filter().SetResonance(v * 0.001f);
        break;
    case kRoleOutFilterBandwidth:
        OutFilterL.Filter().SetBandwidth(v * 0.001f);
        OutFilterR.Filter().SetBandwidth(v * 0.001f);
        break;
    default:
        break;
    }
}

TLV_HOT void TRizududivGFXSynth::ProcessOutputStage()
{
    // A silent block is skipped whole, so the filters and the limiter's envelopes keep their state
    // until sound returns.
    if (!OutputSounding) return;
    float* out = OutputBlock(0);
    const int32_t n = Frames();
    if (OutFilterOn) {
        OutFilterL.ApplyPendingType();
        OutFilterR.ApplyPendingType();
        for (int32_t i = 0; i < n; ++i) {
            OutFilterL.InputValue = out[2 * i];
            OutFilterL.Process();
            out[2 * i] = OutFilterL.OutputValue;
            OutFilterR.InputValue = out[2 * i + 1];
            OutFilterR.Process();
            out[2 * i + 1] = OutFilterR.OutputValue;
        }
    }
    if (LimiterOn) {
        for (int32_t i = 0; i < n; ++i) {
            const float eL = out[2 * i] * OutGain;
            const float eR = out[2 * i + 1] * OutGain;
            const float x = (std::fabs(eL) + std::fabs(eR)) * 0.5f;
            // LimEnvFast jumps to a peak at once and falls at the release rate. LimEnvSlow climbs
            // towards it at the attack rate and drops with it at once, so the fast one has to be
            // updated first.
            float d = x - LimEnvFast;
            LimEnvFast = d < 0 ? d * LimReleaseCoef + LimEnvFast : x;
            d = LimEnvFast - LimEnvSlow;
            LimEnvSlow = d >= 0 ? d * LimAttackCoef + LimEnvSlow : LimEnvFast;
            float g = 1.0f;
            if (LimEnvSlow >= LimThreshold) {
                const float divisor = LimEnvSlow + 1e-10f;
                // With an envelope of 0.8, a threshold of 0.5 and a ratio of 0.5 the wanted level
                // is 0.3 * 0.5 + 0.5 = 0.65, so g is 0.65 / 0.8 = 0.8125. Both channels get the
                // same g, which keeps the stereo balance.
                g = divisor == 0 ? 0.0f : ((LimEnvSlow - LimThreshold) * LimRatio + LimThreshold) / divisor;
            }
            out[2 * i] = eL * g;
            out[2 * i + 1] = eR * g;
        }
    } else if (OutGainActive) {
        for (int32_t i = 0; i < 2 * n; ++i)
            out[i] *= OutGain;
    }
}

// Scales one output and looks for sound in the same pass, comparing samples after the gain. Once
// OutputSounding is set the search is skipped; it is not cleared here. ProcessOutputStage applies
// OutGain too, so running both over one block would scale it twice.
void TRizududivGFXSynth::ScaleOutputAndDetectSound(int32_t Port)
{
    if (Port < 0 || Port >= int32_t(AudioOutputs.size())) return;
    float* out = OutputBlock(Port);
    const int32_t n = 2 * Frames();
    if (OutputSounding) {
        if (OutGainActive)
            for (int32_t i = 0; i < n; ++i)
                out[i] *= OutGain;
        return;
    }
    for (int32_t i = 0; i < n; ++i) {
        if (OutGainActive) out[i] *= OutGain;
        if (std::fabs(out[i]) > kScaledSoundLevel) {
            OutputSounding = true;
            // With no gain to apply the rest of the block needs no visit; otherwise the loop has
            // to go on and scale the remaining samples.
            if (!OutGainActive) return;
        }
    }
}

// Adds the tone to what the first output already holds. OutputSounding is set because
// ProcessOutputStage would otherwise skip a block whose only sound is the tuner. Note and shape
// are read once, so a menu choice made meanwhile takes effect with the next block.
void TRizududivGFXSynth::AddTunerTone()
{
    OutputSounding = true;
    const float increment = NoteToHz(float(TunerNote.load(std::memory_order_relaxed))) * Info->InvSampleRate;
    const int32_t shape = TunerShape.load(std::memory_order_relaxed);
    float* out = OutputBlock(0);
    for (int32_t i = 0; i < Frames(); ++i) {
        const float p = TunerPhase;
        float v;
        switch (shape) {
        case 1:
            v = 2 * p - 1;
            break;
        case 2:
            v = p < 0.5f ? -1.0f : 1.0f;
            break;
        case 3:
            v = p >= 0.5f ? 3 - 4 * p : 4 * p - 1;
            break;
        // Shape 0 lands here, and so does an unknown number from a saved chunk, since ReadChunk
        // does not limit the shape.
        default:
            v = std::sin(2 * std::numbers::pi_v<float> * p);
            break;
        }
        out[2 * i] += v;
        out[2 * i + 1] += v;
        TunerPhase += increment;
        // The phase is kept between blocks so the wave runs on without a jump. One subtraction is
        // enough while the increment stays below 1, that is, for a tone below the sample rate.
        if (TunerPhase >= 1) TunerPhase -= 1;
    }
}

void TRizududivGFXSynth::FillOptionsMenu(TMenuItemModel& Menu)
{
    TDSPPLuginX::FillOptionsMenu(Menu);
    if (!FXRolesPlaced) return;
    if (!Menu.Items.empty()) cards::AddSeparator(Menu);
    TMenuItemModel& tuner = *cards::AddItem(Menu, "Tuner");
    cards::AddItem(
        tuner, "Enabled", [this] { TunerOn = !TunerOn.load(); }, TunerOn.load());
    TMenuItemModel& pitch = *cards::AddItem(tuner, "Pitch");
    for (int32_t note = 0; note < 128; ++note) {
        std::string name;
        NoteName(note, name);
        TMenuItemModel* item = cards::AddItem(
            pitch, name, [this, note] { TunerNote = note; }, TunerNote.load() == note, note);
        // Notes 12, 24 and so on up to 120 get a break, which splits the 128 notes by octave; note
        // 0 needs none before it.
        item->Break = note > 0 && note % 12 == 0;
    }
    TMenuItemModel& shape = *cards::AddItem(tuner, "Shape");
    const char* const shapes[] = {"Sine", "Saw", "Square", "Triangle"};
    for (int32_t s = 0; s < 4; ++s)
        cards::AddItem(
            shape, shapes[s], [this, s] { TunerShape = s; }, TunerShape.load() == s, s);
    cards::AddItem(tuner, "Whats This?", [] {
        ShowInfoMessage("The tuner is like a \"Pitch fork\". It produces a tone you can use to tune instruments "
                        "that have pitch which is not in tune. For example, some VWS, FM and Physical modelling "
                        "sounds need to be tuned as their pitch or frequency is sometimes detuned by things like "
                        "feedback and other side effects.");
    });
}

int64_t TRizududivGFXSynth::WriteChunk(TStream& Stream, bool SingleProgram)
{
    const int64_t n = TDSPPLuginX::WriteChunk(Stream, SingleProgram);
    // The tuner block goes with the whole state and not with a single program. Whether the tuner
    // is on is not written, so loading leaves that as it is.
    if (SingleProgram) return n;
    WriteTag(Stream, "GFXi");
    WriteInt16(Stream, kTunerBlockVersion);
    WriteInt32(Stream, TunerNote.load());
    WriteInt32(Stream, TunerShape.load());
    return n + kTunerBlockBytes;
}

int64_t TRizududivGFXSynth::ReadChunk(TStream& Stream, int64_t Size, bool SingleProgram)
{
    const int64_t n = TDSPPLuginX::ReadChunk(Stream, Size, SingleProgram);
    // A base read that returned nothing or failed is passed on as it is, without trying for a
    // tuner block.
    if (SingleProgram || n <= 0) return n;
    // Older state has no block: the next chunk's bytes are left where they are.
    if (Stream.Remaining() < kTunerBlockBytes || !ReadTagIf(Stream, "GFXi")) return n;
    ReadInt16(Stream); // every version so far reads as version 1
    const int32_t note = ReadInt32(Stream);
    const int32_t shape = ReadInt32(Stream);
    // Keeps a stored note within the 128 the menu offers: 200 becomes 127 and -5 becomes 0.
    TunerNote = std::clamp(note, 0, 127);
    TunerShape = shape;
    return n + kTunerBlockBytes;
}
