/*
 * Renders the final mix: it runs the other cards, gathers their output and the song's audio
 * tracks, applies the basic effects, and passes the result through the inherited FX rack and
 * output stage. RenderSlice is the outer step; it calls ProcessBlock when a new block is due and
 * hands the block out a millisecond at a time. ProcessBlock runs the cards first, then PullInputs,
 * then Process or the bypass mix. SoleBlock and TrackAudioPending describe the current block only
 * and are cleared at its end. Parameter changes reach the equalizers and the song's groove through
 * ParameterChanged.
 */
#include "synthengine/master_card.h"

#include <algorithm>
#include <cmath>

#include "dsp/float4.h"
#include "foundation/conversions.h"
#include "foundation/hot_code.h"
#include "foundation/system_utils.h"
#include "plugins/card_identity.h"
#include "platform/crash_marker.h"
#include "platform/fpu_state.h"

using namespace synth;

namespace {

// The full range of 1024 steps comes to about 15.06, the same scale as the EqDb conversion of the
// FX roles.
constexpr float kEQDbPerStep = 1.0f / 68.0f;

// One declared parameter. Index places it in the parameter table, so the order of the rows carries
// no meaning; Min, Max and Default are in the units ParameterChanged receives.
struct MasterParam {
    int32_t Index;
    const char* Name;
    const char* Hint;
    int16_t Kind;
    int32_t Min, Max, Default;
    uint8_t Randomizable;
};

const MasterParam kOwnParams[] = {
    {kMasterFXOn, "FX-On", "On/Off switch for basic FX. ie Noise, Quantize, Mono and Basic-EQ", 11, 0, 1, 0, 0},
    {kMasterEQOn, "EQ", "On/Off switch for Basic-EQ", 11, 0, 1, 0, 0},
    {kMasterLow, "Low", "Level for low frequencies", 27, -1024, 1024, 0, 1},
    {kMasterMid, "Mid", "Level for middle frequencies - turn down to cut out to much treble in the mix", 27, -1024,
     1024, 0, 1},
    {kMasterHigh, "High", "Level for high frequencies", 27, -1024, 1024, 0, 1},
    {kMasterFrequency, "Frequency", "Center Frequency of the equalizer", 49, 1, 32767, 1000, 0},
    {kMasterPower, "Power", "EQ Power", 34, 1, 1000, 900, 0},
    {kMasterQuantize, "Quantize", "0 for no quantization", 75, 0, 1000, 0, 0},
    {kMasterNoise, "Noise", "noise level", 75, 0, 1000, 0, 0},
    {kMasterMono, "Mono", "Make sound output monophonic . Combine channels", 11, 0, 1, 0, 0},
    {kMasterReserved, "Reserved", "", 8, 0, 127, 0, 0},
    {kMasterGrvMode, "GrvMode", "Groove mode. Adjusts how the groove is applied.", 121, 0, 127, 0, 0},
    {kMasterGrvOffs, "GrvOffs", "Groove offset in quarter beats", 8, 0, 16, 0, 0},
    {kMasterGrvBeat, "GrvBeat", "Amount of groove for each beat", 122, -1000, 1000, 0, 0},
    {kMasterGrvHalfBar, "GrvHalfBar", "Scales the beat length in the half bar", 122, -1000, 1000, 0, 0},
    {kMasterGrvBar, "GrvBar", "Scales the mid point of the bar", 122, -1000, 1000, 0, 0},
    {kMasterGrvRand, "GrvRand", "Groove randomize", 59, 0, 1000, 0, 0},
    {kMasterGrvBeat1, "GrvBeat1", "Beat1 Adjust", 122, -1000, 1000, 0, 0},
    {kMasterGrvBeat2, "GrvBeat2", "Beat2 Adjust", 122, -1000, 1000, 0, 0},
    {kMasterGrvBeat3, "GrvBeat3", "Beat3 Adjust", 122, -1000, 1000, 0, 0},
    {kMasterGrvBeat4, "GrvBeat4", "Beat4 Adjust", 122, -1000, 1000, 0, 0},
    {kMasterGrvAmp, "GrvAmp", "Global groove amp", 122, -1000, 1000, 0, 0},
    {kMasterGrvQLen, "GrvQLen", "Adjust groove quarter len", 122, -1000, 1000, 0, 0},
    {kMasterGrvQS1, "GrvQS1", "", 122, -1000, 1000, 0, 0},
    {kMasterGrvQS2, "GrvQS2", "", 122, -1000, 1000, 0, 0},
};

// The frames of an interleaved block into two channels at Level, each sample summed onto a zero
// as a mix onto a cleared sum does (a product of -0 becomes +0); four frames a step.
void SplitScaled(const float* In, float Level, float* L, float* R, int32_t N)
{
    const dsp::Float4 gain = {Level, Level, Level, Level};
    const dsp::Float4 zero{};
    int32_t i = 0;
    for (; i + 4 <= N; i += 4) {
        // Two loads hold L0 R0 L1 R1 and L2 R2 L3 R3; picks 0, 2, 4, 6 gather the left samples and
        // 1, 3, 5, 7 the right.
        const dsp::Float4 a = dsp::Load4(In + 2 * i), b = dsp::Load4(In + 2 * i + 4);
        dsp::Store4(L + i, zero + __builtin_shufflevector(a, b, 0, 2, 4, 6) * gain);
        dsp::Store4(R + i, zero + __builtin_shufflevector(a, b, 1, 3, 5, 7) * gain);
    }
    // The last one to three frames, with the same sum onto zero so that they match the vector
    // part.
    for (; i < N; ++i) {
        L[i] = 0.0f + In[2 * i] * Level;
        R[i] = 0.0f + In[2 * i + 1] * Level;
    }
}

float SignedPower(float X, int32_t Power)
{
    const float m = std::pow(std::fabs(X), float(Power));
    return X < 0 ? -m : m;
}

} // namespace

TRizudUdivMaster::TRizudUdivMaster()
{
    cards::SetIdentity(*this, {"Master", "Master Plugin - Final destination of output of all other plugins.", "MsfT",
                               HelpContext, kMasterParameterCount, kMasterVersion});
    Kind = cards::kKindMaster;
    HasEditorFlag = true;
    EditorWidth = 766;
    EditorHeight = 364;
    WantsTimeInfo = true;
    for (TDSP3BandEQ* eq : {&EQLeft, &EQRight}) {
        eq->SetInfo(*Info);
        eq->SetFrequency(1000.0f);
        eq->SetWidth(0.01f);
    }
}

TRizudUdivMaster::~TRizudUdivMaster()
{
    // Set first: ProcessBlock and RenderSlice return at once when they see it.
    Destroying = true;
    ProcessList.clear();
}

void TRizudUdivMaster::Initialize()
{
    TRizududivGFXSynth::Initialize();
    if (!AudioInputs.empty()) AudioInputs[0].InputChannel->SetVoiceCount(1);
    // The master's output goes to the rack, never to another card.
    if (!AudioOutputs.empty()) AudioOutputs[0].PortEnabled = false;
    AllocateBlockBuffers();
}

void TRizudUdivMaster::SetInfo(TDSPRateInfo& Record)
{
    TRizududivGFXSynth::SetInfo(Record);
    EQLeft.SetInfo(*Info);
    EQRight.SetInfo(*Info);
    // A new rate changes the slice length, so the next RenderSlice starts with a fresh block and
    // doesn't go on through the old one.
    SlicePosition = SliceReadIndex = 0;
}

void TRizudUdivMaster::AllocateBlockBuffers()
{
    // Interleaved stereo needs two samples a frame; the track buffers below hold one channel each
    // and take half of this.
    const size_t n = size_t(2 * Frames() + 2 * kBlockSpareSamples);
    RenderBuffer.assign(n, 0.0f);
    SliceBuffer.assign(n, 0.0f);
    SlicePosition = SliceReadIndex = 0;
    // Here, off the audio thread: the song asks for the track buffers during a block.
    TrackLeft.assign(size_t(Frames() + kBlockSpareSamples), 0.0f);
    TrackRight.assign(size_t(Frames() + kBlockSpareSamples), 0.0f);
}

void TRizudUdivMaster::BuffersChanged()
{
    TRizududivGFXSynth::BuffersChanged();
    AllocateBlockBuffers();
}

void TRizudUdivMaster::ReleaseBuffers()
{
    for (std::vector<float>* b : {&TrackLeft, &TrackRight, &RenderBuffer, &SliceBuffer}) {
        b->clear();
        // Clearing alone keeps the memory. The empty vectors also serve as the mark of a released
        // card, which RenderSlice, Process and GetAudioTrackBuffers test for.
        b->shrink_to_fit();
    }
    TRizududivGFXSynth::ReleaseBuffers();
}

void TRizudUdivMaster::PrepareEditor()
{
    if (FXRolesPlaced) return;
    FXRolesPlaced = true;
    // The master's roles lie in one unbroken run, in role order. The map is built from these
    // places, so it comes after the loop, and the flag keeps both to one pass.
    for (int32_t r = 0; r < kRoleCount; ++r)
        RoleParam[size_t(r)] = int16_t(r + kMasterFirstRoleParameter);
    BuildFXParamMap();
}

void TRizudUdivMaster::DeclareParameters()
{
    TRizududivGFXSynth::DeclareParameters();
    // A table already marked as declared is left as it stands, the control places included.
    if (ParamInfos->Declared) return;
    auto& p = ParamInfos->Items;
    for (const MasterParam& m : kOwnParams)
        InitParamInfo(m.Kind, p[size_t(m.Index)], m.Name, m.Randomizable, m.Default, m.Min, m.Max, m.Hint);
    // Parameters 352 to 359, named GrvAdjQS1 to GrvAdjQS8.
    for (int32_t k = 0; k < 8; ++k)
        InitParamInfo(122, p[size_t(352 + k)], "GrvAdjQS" + std::to_string(k + 1), 0, 0, -1000, 1000,
                      "Adjust groove quarter");
    PlaceMasterControls();
}

bool TRizudUdivMaster::GetParameterDisplay(uint8_t KindCode, int32_t Number, std::string& Text, float X)
{
    // The base's answer is dropped: whatever text it left stands, and the caller is told that it
    // was handled.
    TRizududivGFXSynth::GetParameterDisplay(KindCode, Number, Text, X);
    return true;
}

void TRizudUdivMaster::ParameterChanged(int32_t Index)
{
    TRizududivGFXSynth::ParameterChanged(Index);
    const float v = GetParameter(Index);
    // Switches arrive as floats, and only a value that rounds to 1 is on: 0.7 is on, 2 is off.
    const bool on = RoundF(v) == 1;
    switch (Index) {
    case cards::kBypassParameter:
        // The card base bypasses effects only; the master takes it too.
        Bypassed = on;
        return;
    case kMasterFXOn:
        BasicFXOn = on;
        return;
    case kMasterEQOn:
        EQOn = on;
        return;
    case kMasterMono:
        MonoOn = on;
        return;
    case kMasterLow:
        EQLeft.SetLowGain(v * kEQDbPerStep);
        // The right side copies what the left one holds after the set, so the two channels can't
        // drift apart. The mid, high, frequency and width cases do the same.
        EQRight.SetLowGain(EQLeft.LowGain);
        return;
    case kMasterMid:
        EQLeft.SetMidGain(v * kEQDbPerStep);
        EQRight.SetMidGain(EQLeft.MidGain);
        return;
    case kMasterHigh:
        EQLeft.SetHighGain(v * kEQDbPerStep);
        EQRight.SetHighGain(EQLeft.HighGain);
        return;
    case kMasterFrequency:
        EQLeft.SetFrequency(v);
        EQRight.SetFrequency(EQLeft.Frequency);
        return;
    case kMasterPower:
        // The default of 900 becomes a width of 0.9.
        EQLeft.SetWidth(v * 0.001f);
        EQRight.SetWidth(EQLeft.Width);
        return;
    // Zero means off: Process skips a stage whose amount isn't above zero, which also keeps the
    // quantizer from dividing by zero.
    case kMasterQuantize:
    case kMasterNoise:
        (Index == kMasterQuantize ? QuantizeStep : NoiseLevel) = v > 0 ? LevelToLin(v * 0.001f) : 0.0f;
        return;
    default:
        break;
    }
    // What remains drives the song's groove. With no song attached, nothing is forwarded from
    // here.
    if (Index < kMasterGrvMode || Index > kMasterLastGrooveValue || !Song) return;
    const float x = v * 0.001f;
    // Held to the end of the function, so the song's groove is changed under the card's lock.
    cards::PluginLock lock(*this);
    switch (Index) {
    case kMasterGrvMode:
        Song->SetGrooveMode(RoundF(v));
        break;
    case kMasterGrvOffs:
        Song->SetGrooveOffset(RoundF(v));
        break;
    case kMasterGrvBeat:
        // Powers give finer control near the centre while the ends stay at -1 and 1: a value of
        // 500 becomes 0.25 here and 0.0625 where the fourth power is used.
        Song->SetBeatAmount(SignedPower(x, 2));
        break;
    case kMasterGrvHalfBar:
        Song->SetHalfBarScale(SignedPower(x, 4));
        break;
    case kMasterGrvBar:
        Song->SetBarScale(SignedPower(x, 4));
        break;
    case kMasterGrvRand:
        Song->SetGrooveRandom(x);
        break;
    default:
        // The other groove parameters share one setter, numbered from kMasterFirstGrooveValue.
        Song->SetGrooveValue(Index - kMasterFirstGrooveValue, SignedPower(x, 2));
        break;
    }
}

void TRizudUdivMaster::UpgradeProgram(int32_t Program, int32_t Version)
{
    if (Version < 9) {
        // Programs before version 9 hold the EQ power the other way round: a stored 100 becomes
        // 900.
        SetProgramParameter(Program, kMasterPower, 1000.0f - float(GetProgramParameter(Program, kMasterPower)));
        for (int32_t i : {int32_t(kMasterQuantize), int32_t(kMasterNoise)}) {
            // These two were percentages: 50 becomes 0.5 and is then turned into a level, the form
            // ParameterChanged expects. Anything over 100 is held at 1.
            const float percent = float(GetProgramParameter(Program, i)) / 100.0f;
            SetProgramParameter(Program, i, float(LinToLevel(std::clamp(percent, 0.0f, 1.0f))));
        }
    }
    // Not an alternative to the step above: a program older than 9 goes through both. Groove
    // settings of these versions are not converted but put back to their defaults.
    if (Version <= 11) {
        for (int32_t i : {336, 337})
            ResetParameterInProgram(Program, i);
        for (int32_t i = kMasterGrvMode; i <= kMasterLastGrooveValue; ++i)
            ResetParameterInProgram(Program, i);
    }
}

void TRizudUdivMaster::BuildProcessList()
{
    TDSPProcessList list;
    list.reserve(ProcessList.capacity());
    CollectProcessOrder(list);
    // The master itself must not stay in the list, or ProcessBlock would call itself without end.
    list.erase(std::remove(list.begin(), list.end(), static_cast<TDSPPLuginX*>(this)), list.end());
    // The list is collected before the lock is taken, so the lock covers just the swap. The old
    // list is freed after the lock is released, since locals are destroyed in reverse order.
    cards::PluginLock lock(*this);
    ProcessList.swap(list);
}

bool TRizudUdivMaster::GetAudioTrackBuffers(int32_t Request, float*& Left, float*& Right)
{
    if (TrackLeft.empty()) {
        // Released with the card: nothing to mix into.
        Left = Right = nullptr;
        return false;
    }
    Left = TrackLeft.data();
    Right = TrackRight.data();
    // Set on repeated requests too; Process or the bypass mix adds the tracks to this block.
    TrackAudioPending = true;
    // True tells the caller that this request differs from the last one; a repeat gets the same
    // buffers and false.
    if (Request == LastTrackRequest) return false;
    IdleBlocks = 0;
    LastTrackRequest = Request;
    return true;
}

bool TRizudUdivMaster::PullInputs()
{
    // The idle count is kept across the pull, so anything the base does to it is undone; it
    // restarts at zero only when a signal came in.
    const int32_t idle = IdleBlocks;
    if (!TakeSoleSource()) TRizududivGFXSynth::PullInputs();
    IdleBlocks = ProducedSignal ? 0 : idle;
    return ProducedSignal;
}

// Finds out whether exactly one connected card sounds, and if so points SoleBlock at its samples
// so that the mix can be skipped. With none, several, or more than one input port, it returns
// false and PullInputs falls back to the base's sum.
TLV_HOT bool TRizudUdivMaster::TakeSoleSource()
{
    SoleBlock = nullptr;
    if (AudioInputs.size() != 1) return false;
    const TInputOutputs& port = AudioInputs[0];
    int32_t sole = -1;
    for (size_t j = 0; j < port.Connections.size(); ++j)
        if (TDSPPLuginX** source = port.Connections[j]->Card; source && *source && (*source)->ProducedSignal) {
            // A second sounding card calls for a real mix.
            if (sole >= 0) return false;
            sole = int32_t(j);
        }
    int32_t length = 0;
    // A block shorter than one stereo block would be read past its end. The pointer may already be
    // set by then, so it is cleared again.
    if (sole < 0 || !port.InputChannel->SourceBlock(sole, SoleBlock, length, SoleLevel) || length < 2 * Frames()) {
        SoleBlock = nullptr;
        return false;
    }
    // The base's pull is skipped on this path, so the flag that PullInputs reads next has to be
    // set here.
    ProducedSignal = true;
    OutputSounding = false;
    return true;
}

void TRizudUdivMaster::ReadInputSum(float* To)
{
    const int32_t n = 2 * Frames();
    // The input block holds the sum only if the base's pull ran; with a sole source it wasn't
    // refreshed for this block.
    if (!SoleBlock) {
        std::copy_n(InputBlock(0), n, To);
        return;
    }
    // As a mix onto the cleared sum makes it, a product of -0 included.
    for (int32_t i = 0; i < n; ++i)
        To[i] = 0.0f + SoleBlock[i] * SoleLevel;
}

float TRizudUdivMaster::NextNoise() { return Noise.NextFloat(); }

TLV_HOT void TRizudUdivMaster::Process()
{
    const int32_t n = Frames();
    float* out = OutputBlock(0);
    float* l = MixL.Data();
    float* r = MixR.Data();
    // Three ways to fill the left and right work buffers: with track audio, from a sole source, or
    // from the summed input block.
    if (TrackAudioPending && !TrackLeft.empty()) {
        // The inputs' sum and the tracks meet in the master's own output block.
        TrackAudioPending = false;
        ReadInputSum(out);
        AddMonoPairToStereo(out, TrackLeft.data(), TrackRight.data());
        for (int32_t i = 0; i < n; ++i) {
            l[i] = out[2 * i];
            r[i] = out[2 * i + 1];
        }
    } else if (SoleBlock) {
        // One card sounds: its block is read where it lies, no sum is written. The rack's
        // interleave below writes the whole output block.
        SplitScaled(SoleBlock, SoleLevel, l, r, n);
    } else {
        const float* in = InputBlock(0);
        for (int32_t i = 0; i < n; ++i) {
            l[i] = in[2 * i];
            r[i] = in[2 * i + 1];
        }
    }
    // The order matters: noise comes after the quantizer so that it isn't rounded away, and mono
    // comes last so that both channels end up identical, noise included.
    if (BasicFXOn) {
        if (EQOn) {
            EQLeft.ProcessInPlace(l);
            EQRight.ProcessInPlace(r);
        }
        // Rounds to the nearest multiple of the step: with a step of 0.25, a sample of 0.3 becomes
        // 0.25.
        if (QuantizeStep > 0)
            for (float* c : {l, r})
                for (int32_t i = 0; i < n; ++i)
                    c[i] = float(RoundF(c[i] / QuantizeStep)) * QuantizeStep;
        // A draw of 0.75 becomes 0.5 times the level. Each sample takes its own draw, so left and
        // right get different noise.
        if (NoiseLevel > 0)
            for (float* c : {l, r})
                for (int32_t i = 0; i < n; ++i)
                    c[i] += (NextNoise() * 2.0f - 1.0f) * NoiseLevel;
        if (MonoOn)
            for (int32_t i = 0; i < n; ++i)
                l[i] = r[i] = (l[i] + r[i]) * 0.5f;
    }
    // The master never goes idle: its rack and output stage run every block.
    OutputSounding = true;
    ProcessFXRack();
    ProcessOutputStage();
}

TLV_HOT bool TRizudUdivMaster::ProcessBlock()
{
    if (Destroying) return false;
    bool r = false;
    if (Active) {
        // The list runs back to front, and all of it before PullInputs, which reads the blocks
        // these cards have just made.
        for (auto it = ProcessList.rbegin(); it != ProcessList.rend(); ++it) {
            TDSPPLuginX& card = **it;
            // Names the card for as long as it runs; the mark ends with each pass of the loop.
            const plat::RunningPlugin running(card.RunningName.c_str());
            card.ProcessBlock();
        }
        Resume();
        // Rendered ahead of the mix but added after it, so the effects and the output gain don't
        // touch the audition.
        const bool inserted = Insert && Insert->ProcessForMaster();
        PullInputs();
        if (Bypassed) {
            // The mix of its inputs as they come (a freeze renders so): what was frozen plays
            // back through the master once, not twice.
            ReadInputSum(OutputBlock(0));
            if (TrackAudioPending && !TrackLeft.empty())
                AddMonoPairToStereo(OutputBlock(0), TrackLeft.data(), TrackRight.data());
        } else {
            std::fill_n(OutputBlock(0), 2 * Frames(), 0.0f);
            Process();
            ApplyOutputGain();
        }
        // Overrides what PullInputs found: an active master counts as sounding even when its
        // inputs are silent.
        ProducedSignal = true;
        // An audition is heard over the song, never in its place.
        if (inserted) {
            const float* audition = Insert->MasterBlock();
            float* out = OutputBlock(0);
            for (int32_t i = 0; i < 2 * Frames(); ++i)
                out[i] += audition[i];
        }
        r = true;
        Suspend();
    } else {
        // An inactive master leaves a silent block and returns false, and the other cards aren't
        // run.
        Resume();
        std::fill_n(OutputBlock(0), 2 * Frames(), 0.0f);
        ProducedSignal = false;
        Suspend();
    }
    // The bypass mix doesn't clear this itself; left set, the same track audio would be added
    // again in the next block.
    TrackAudioPending = false;
    // The source's block is read within its block only.
    SoleBlock = nullptr;
    return r;
}

TLV_HOT void TRizudUdivMaster::RenderSlice()
{
    if (Destroying || RenderBuffer.empty()) return;
    const int32_t ms = Info->SamplesPerMs;
    // The cards render a millisecond per block; the read never passes what was rendered.
    const int32_t block = std::max(Frames(), 1);
    if (SlicePosition == 0) {
        // The program's masked word for the cards and hosted plug-ins of the block; the
        // callback's flush-to-zero stays, and its own word returns after the block.
        plat::FpuStateGuard fpu((plat::ReadMxcsr() & (plat::kMxcsrFlushToZero | plat::kMxcsrDenormalsAreZero)) |
                                MaskedFPUControlWord);
        SliceReadIndex = 0;
        // When nothing was rendered the whole buffer is silenced, so no old block is repeated.
        if (ProcessBlock())
            std::copy_n(OutputBlock(0), 2 * block, RenderBuffer.begin());
        else
            std::fill(RenderBuffer.begin(), RenderBuffer.end(), 0.0f);
    }
    // With 48 samples a millisecond and a block of 96 frames, the first call renders and hands out
    // samples 0 to 95, the second hands out 96 to 191 and returns the position to 0, so the third
    // renders again.
    SlicePosition += ms;
    if (SlicePosition >= block) SlicePosition = 0;
    // Two samples a frame, cut to what is left in the render buffer.
    const int32_t count = std::min<int32_t>(2 * ms, int32_t(RenderBuffer.size()) - SliceReadIndex);
    if (count > 0) {
        std::copy_n(RenderBuffer.begin() + SliceReadIndex, count, SliceBuffer.begin());
        SliceReadIndex += count;
    }
}

TDSPPLuginX** MasterRizudUdivMain()
{
    // Nothing here deletes the card; it lives on behind the handle that is returned.
    auto* card = new TRizudUdivMaster();
    card->Initialize();
    return card->GetHandle();
}
