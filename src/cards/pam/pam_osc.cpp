/*
 * Renders one voice's oscillator block by block from a settings record it points at. Before a
 * block, flags set earlier are consumed: missing objects and buffers are built, the table is
 * selected, and the stage and kernel routines are chosen. The block then comes from a wavetable, a
 * string loop or a direct source, and the enabled stages change it in place in their set order. At
 * a note, StartNote decides what restarts, and NoteStartHook then starts the sampler and checks
 * the key and velocity window. Resources can also be built apart from the oscillator and swapped
 * in.
 */
#include "cards/pam/pam_osc.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <type_traits>

#include "cards/pam/pam_param_table.h"
#include "dsp/dsp_oscillator_node.h"
#include "dsp/fft.h"
#include "dsp/multi_filter.h"
#include "dsp/picture_source.h"
#include "dsp/pitch_bend.h"
#include "dsp/value_maps.h"
#include "foundation/conversions.h"
#include "foundation/signal_blocks.h"
#include "sampler/instrument_player.h"
#include "sampler/sampler_control.h"
#include "synthengine/voices.h"

namespace pam {

namespace {

// Rows the default record points at until the card assigns its own.
const float kZeroRow[kOscCount] = {};

TPAMOscSettings& DefaultSettings()
{
    static TPAMOscSettings s;
    return s;
}

const TPAMControllerRecord& DefaultController()
{
    static const TPAMControllerRecord r;
    return r;
}

// Oscillators outside a card draw from this one; a card hands each of its oscillators its own.
TPAMRandom& DefaultRandom()
{
    static TPAMRandom r;
    return r;
}

// Tells the sources whose blocks the kernels read from a table from those RenderSource writes
// directly. In ProcessInPlace the answer also decides whether a block may be split at pitch
// changes.
bool IsTableKind(int32_t S)
{
    return S == kXStatic || S == kShape || S == kPAM || S == kDynamic || S == kImage || S == kSamplerVWS;
}

} // namespace

void SetClipCurve(TPAMClipCurve& R, float S, float C, float K)
{
    if (K <= 0.00001f) K = 0.00001f;
    R.Centre = C;
    R.Clip = K;
    R.Smoothness = S;
    R.Upper = K * (1.0f - C);
    R.Lower = -K * (1.0f - C);
    auto side = [S](float Lim, float& Start, float& End, float& C1, float& C0, float& C2) {
        Start = S * Lim;
        End = (2.0f - S) * Lim;
        C1 = -2.0f * Lim * (2.0f - S);
        C0 = (S * Lim) * (S * Lim);
        const float d = 4.0f * (S - 1.0f) * Lim;
        // At S = 1 the knee has no width, and at Lim = 0 there is no range, so the divisor is
        // zero; C2 is then 0 instead of infinite.
        C2 = d != 0.0f ? 1.0f / d : 0.0f;
    };
    side(R.Upper, R.KneeStartU, R.KneeEndU, R.P1, R.P0, R.P2);
    side(R.Lower, R.KneeStartL, R.KneeEndL, R.Q1, R.Q0, R.Q2);
}

// x runs from 0 up to, but not including, 1, so a repeated cycle has no doubled point at the seam.
// Types other than 2 to 5 give a sine, and N of zero or less writes nothing.
void FillBasicWave(uint8_t Type, int32_t N, float* D)
{
    for (int32_t i = 0; i < N; ++i) {
        const float x = float(i) / float(N);
        switch (Type) {
        case 2:
            D[i] = x < 0.5f ? 1.0f : -1.0f;
            break;
        case 3:
            D[i] = 2.0f * x - 1.0f;
            break;
        case 4:
            D[i] = x < 0.5f ? 4.0f * x - 1.0f : 3.0f - 4.0f * x;
            break;
        case 5:
            D[i] = NoiseTable[i % kSignalBlockLength];
            break;
        default:
            D[i] = std::sin(2.0f * std::numbers::pi_v<float> * x);
            break;
        }
    }
}

TPAMOscSettings::TPAMOscSettings()
{
    for (int32_t i = 0; i < kStageCount; ++i)
        StageOrder[size_t(i)] = i;
    // Points at real zeros instead of null, so CombineFM and CombineSync can index the amounts
    // unchecked for any k below kOscCount.
    FMAmounts = RMAmounts = SyncAmounts = kZeroRow;
    StringPositionTable.fill(1.0f);
    SetClipCurve(DistClipCurve, 0.0f, 0.0f, 1.0f);
    SetClipCurve(PipeClipCurve, 0.0f, 0.0f, 1.0f);
    SetClipCurve(WGClipCurve, 0.0f, 0.0f, 1.0f);
}

// F is a row offset within an oscillator's block, and ModBase shifts it to this oscillator's own
// block. A null at either pointer level counts as no modulation. F isn't range-checked, so it has
// to be a valid row offset.
float TPAMOscSettings::Mod(int32_t F) const
{
    if (!ModValues || !*ModValues) return 0.0f;
    return (*ModValues)[kFirstOscParam + ModBase + F];
}

// ---- oscillator ----

TDSPPAMOsc::TDSPPAMOsc()
    : Settings(&DefaultSettings()), Controller(&DefaultController()), Note(&smp::DefaultNoteRecord()),
      Random(&DefaultRandom())
{
    FollowSharedInfo();
    for (auto& s : EnvStates)
        TMPEnvState::Init(s);
    // Sized once at full capacity because Table.Built keeps the raw pointer; growing BuiltTable
    // later could leave that pointer dangling.
    BuiltTable.assign(kBuiltTableCapacity, 0.0f);
    // The kernel gets addresses of members, as do Table and the callbacks below with their Owner
    // pointer, so the object must stay at one address for its whole life.
    Kernel.DetunePhase[0] = &Detune1Phase;
    Kernel.DetunePhase[1] = &Detune2Phase;
    Kernel.DetuneIncrement[0] = &Detune1Inc;
    Kernel.DetuneIncrement[1] = &Detune2Inc;
    Kernel.Owner = this;
    Kernel.Rebuild = [](void* Owner) { static_cast<TDSPPAMOsc*>(Owner)->BuildTable(); };
    Table.Built = BuiltTable.data();
    Table.Capacity = kBuiltTableCapacity;
    Table.Kernel = &Kernel;
    Table.MainPhase = &MainPhase;
    Table.ImageScan = &ImageScan;
    Generators.Owner = this;
    Generators.PAMPeaks = [](void* O, float* T, int32_t C) { return static_cast<TDSPPAMOsc*>(O)->BuildPAMPeaks(T, C); };
    Generators.DynamicShape = [](void* O, float* T, int32_t N) {
        static_cast<TDSPPAMOsc*>(O)->BuildDynamicShape(T, N);
    };
    Generators.SamplerCapture = [](void* O, float* T, int32_t C) {
        return static_cast<TDSPPAMOsc*>(O)->CaptureSampler(T, C);
    };
    Generators.Harmonics = [](void* O, TTableState& S) { return static_cast<TDSPPAMOsc*>(O)->BuildHarmonicsTable(S); };
    for (auto& p : PeakOsc) {
        p = std::make_unique<TDSPOscillator>();
        p->FollowSharedInfo();
        p->SetInfo(LFORateInfo);
    }
    MarkRestart();
    RequestRebuild();
}

TDSPPAMOsc::~TDSPPAMOsc() = default;

// Defined where the owned node types are complete, as unique_ptr needs a complete type to delete
// or replace its object.
TPAMOscResources::TPAMOscResources() = default;
TPAMOscResources::~TPAMOscResources() = default;
TPAMOscResources::TPAMOscResources(TPAMOscResources&&) noexcept = default;
TPAMOscResources& TPAMOscResources::operator=(TPAMOscResources&&) noexcept = default;

namespace {

// The objects of three sets side by side, with their bit.
template <class F> void ForEachObject(TPAMOscResources& A, TPAMOscResources& B, TPAMOscResources& C, F&& Fn)
{
    // Calls Fn once per object with the same member of all three sets, so Fn has to be generic
    // over their types. A new kind of object has to be added here as well as in NeedsOf and
    // BuildResources, or it would be built but never installed.
    Fn(A.FFT, B.FFT, C.FFT, kResFFT);
    Fn(A.PlainOsc, B.PlainOsc, C.PlainOsc, kResPlainOsc);
    Fn(A.CaptureOsc, B.CaptureOsc, C.CaptureOsc, kResCaptureOsc);
    Fn(A.SamplerVoice, B.SamplerVoice, C.SamplerVoice, kResSamplerVoice);
    Fn(A.AudioInNode, B.AudioInNode, C.AudioInNode, kResAudioIn);
    Fn(A.PitchShiftNode, B.PitchShiftNode, C.PitchShiftNode, kResPitchShift);
    for (size_t f = 0; f < size_t(kFilterCount); ++f)
        Fn(A.Filters[f], B.Filters[f], C.Filters[f], kResFirstFilter + int32_t(f));
}

enum : int32_t { kBufPipeA, kBufPipeB, kBufOutput, kBufString, kBufHarmonics, kBufHarmonicsWork, kBufCaptureRing,
                 kBufSmear, kBufFM = kBufSmear + 3, kBufSync, kBufRM };
// Checks only the count. The order of these numbers must also match the list returned by Buffers,
// where kBufSmear takes three places.
static_assert(kBufRM + 1 == kResBufferCount);

std::array<std::vector<float>*, kResBufferCount> Buffers(TPAMOscResources& R)
{
    return {&R.PipeA,    &R.PipeB,    &R.OutputCopy, &R.StringLoop, &R.Harmonics, &R.HarmonicsWork, &R.CaptureRing,
            &R.Smear[0], &R.Smear[1], &R.Smear[2],   &R.FMIn,       &R.SyncIn,    &R.RMIn};
}

// The input blocks start clear whenever the resources change.
bool ClearsOnChange(int32_t Buffer) { return Buffer >= kBufFM; }

uint32_t Bit(int32_t N) { return 1u << uint32_t(N); }
// Buffer bits follow the object bits in one 32-bit word, so objects and buffers together must not
// exceed 32.
uint32_t BufferBit(int32_t B) { return Bit(kResObjectCount + B); }

// An FFT filter is held as wanted once its frames follow its settings.
template <class T> bool Usable(const std::unique_ptr<T>& P)
{
    if constexpr (std::is_same_v<T, TVORNFFTFilter>)
        return P && P->HasFrames() == P->Settings->Enabled;
    else
        return P != nullptr;
}

} // namespace

// Lists the objects and buffer lengths the settings call for without touching a live oscillator. A
// disabled oscillator needs nothing, not even the output copy, so installing these needs retires
// everything it holds.
TPAMOscNeeds TDSPPAMOsc::NeedsOf(const TPAMOscSettings& s, const TDSPRateInfo& Rate)
{
    TPAMOscNeeds n;
    if (!s.Enabled) return n;
    const int16_t src = s.Source;
    const auto want = [&n](int32_t B, bool On) {
        if (On) n.Objects |= Bit(B);
    };
    want(kResFFT, s.FFTFilterEnabled != 0);
    want(kResPlainOsc, src == kXFree);
    want(kResCaptureOsc, src == kXStatic || src == kXFree);
    want(kResSamplerVoice, src == kSamplerbank || src == kSamplerVWS);
    want(kResAudioIn, src == kAudioIn);
    want(kResPitchShift, s.PitchShiftMode > 0);
    for (int32_t f = 0; f < kFilterCount; ++f) {
        const bool pipe = f == kPipeFlt1 || f == kPipeFlt2 || f == kPipeInFlt;
        want(kResFirstFilter + f, s.FilterOn[size_t(f)] && (!pipe || s.PipeEnabled));
    }
    const size_t ms = size_t(std::max(Rate.SamplesPerMs, 1));
    const size_t block = size_t(std::max(Rate.BlockLength, 1)) + kBlockSpareSamples;
    const auto length = [&n](int32_t B, bool On, size_t L) { n.Lengths[size_t(B)] = On ? L : 0; };
    length(kBufPipeA, s.PipeEnabled, ms * 500);
    length(kBufPipeB, s.PipeEnabled, ms * 500);
    length(kBufOutput, true, block);
    length(kBufString, s.WGEnabled, size_t(kStringBufferLength));
    length(kBufHarmonics, s.HarmonicsMode > 0, size_t(kHarmonicsLength));
    // The partial sum reads the built table as entry and slope pairs.
    length(kBufHarmonicsWork, s.HarmonicsMode > 0, 2 * size_t(kBuiltTableCapacity + 1));
    // Works out to half a second of samples: 48000 / 44100 * 22050 gives 24000.
    length(kBufCaptureRing, src == kSamplerVWS, size_t(FastRound(float(Rate.SampleRate) / 44100.0f * 22050.0f)));
    for (int32_t k = 0; k < 3; ++k)
        length(kBufSmear + k, s.RMActive && s.RMMode == 2, ms * 10);
    length(kBufFM, s.FMEnabled != 0, block);
    length(kBufSync, s.SynchEnabled != 0, block);
    length(kBufRM, s.RMEnabled != 0, block);
    return n;
}

// Allocates what N wants and Held lacks, into R alone, without touching a live oscillator. What is
// held stays empty in R, and InstallResources then leaves the live one in place.
void TDSPPAMOsc::BuildResources(const TPAMOscSettings& s, TDSPRateInfo& Rate, const TPAMOscNeeds& N, uint32_t Held,
                                TPAMOscResources& R)
{
    const auto make = [&](int32_t B) { return (N.Objects & Bit(B)) && !(Held & Bit(B)); };
    if (make(kResFFT)) {
        R.FFT = std::make_unique<TVORNFFTFilter>();
        if (s.FFTFilter) R.FFT->Settings = s.FFTFilter;
        R.FFT->SetChanged(true);
    }
    if (make(kResPlainOsc)) {
        R.PlainOsc = std::make_unique<TDSPOscillator>();
        R.PlainOsc->FollowSharedInfo();
        R.PlainOsc->SetInfo(Rate);
        R.PlainOsc->SetAmplitude(1.0f);
    }
    if (make(kResCaptureOsc)) {
        R.CaptureOsc = std::make_unique<TDSPOscillator>();
        R.CaptureOsc->FollowSharedInfo();
        R.CaptureOsc->SetInfo(LFORateInfo);
        R.CaptureOsc->SetAmplitude(1.0f);
    }
    if (make(kResSamplerVoice)) R.SamplerVoice = MakeSamplerVoice(s, Rate);
    for (const int32_t b : {kResAudioIn, kResPitchShift})
        if (make(b)) {
            auto& p = b == kResAudioIn ? R.AudioInNode : R.PitchShiftNode;
            p = std::make_unique<TDSPPitchBend1>();
            p->FollowSharedInfo();
            p->SetInfo(Rate);
        }
    for (int32_t f = 0; f < kFilterCount; ++f)
        if (make(kResFirstFilter + f)) {
            auto& p = R.Filters[size_t(f)] = std::make_unique<TDSPMultiFilter>();
            p->FollowSharedInfo();
            p->SetFilterType(s.FilterType[size_t(f)]);
            p->SetInfo(Rate);
        }
    const auto buffers = Buffers(R);
    for (int32_t b = 0; b < kResBufferCount; ++b)
        if (const size_t l = N.Lengths[size_t(b)]; l > 0 && !(Held & BufferBit(b))) buffers[size_t(b)]->assign(l, 0.0f);
}

std::unique_ptr<TDSPSamplerInstr> TDSPPAMOsc::MakeSamplerVoice(const TPAMOscSettings& s, TDSPRateInfo& Rate)
{
    auto v = std::make_unique<TDSPSamplerInstr>();
    v->Sampler = s.Sampler;
    v->FollowSharedInfo();
    v->SetInfo(Rate);
    v->Gain = 2.0f;
    if (s.PlayRoom) v->Reserve(*s.PlayRoom);
    return v;
}

bool TDSPPAMOsc::NeedsSamplerVoice(const TPAMOscNeeds& N) { return (N.Objects & Bit(kResSamplerVoice)) != 0; }

// Swaps in a prepared voice, doing nothing when either one is absent. MakeSamplerVoice doesn't
// choose a bank or patch, so the reconfigure mark is needed to have the next Prepare do that and
// start the voice.
void TDSPPAMOsc::RenewSamplerVoice(std::unique_ptr<TDSPSamplerInstr>& Fresh)
{
    if (!SamplerVoice || !Fresh) return;
    Fresh->NoteRecord = Note;
    // The one it replaces goes back in Fresh's place, to be freed off the audio thread.
    SamplerVoice.swap(Fresh);
    MarkSamplerReconfigure();
    MarkSelectionStale();
}

// Reports which of the wanted resources are already held and usable. A buffer counts only at its
// exact length, so a longer one is replaced too. The const_cast serves helpers that take mutable
// references; nothing is changed through it.
uint32_t TDSPPAMOsc::Holds(const TPAMOscNeeds& N) const
{
    auto& self = const_cast<TDSPPAMOsc&>(*this);
    uint32_t held = 0;
    ForEachObject(self, self, self, [&](auto& Live, auto&, auto&, int32_t B) {
        if ((N.Objects & Bit(B)) && Usable(Live)) held |= Bit(B);
    });
    const auto buffers = Buffers(self);
    for (int32_t b = 0; b < kResBufferCount; ++b)
        if (N.Lengths[size_t(b)] > 0 && buffers[size_t(b)]->size() == N.Lengths[size_t(b)]) held |= BufferBit(b);
    return held;
}

// True when nothing is missing and nothing is left over. Holds looks only at wanted things, so the
// separate present mask is needed to notice, for example, a filter still allocated after it was
// switched off.
bool TDSPPAMOsc::Matches(const TPAMOscNeeds& N) const
{
    auto& self = const_cast<TDSPPAMOsc&>(*this);
    uint32_t wanted = N.Objects, present = 0;
    ForEachObject(self, self, self, [&](auto& Live, auto&, auto&, int32_t B) {
        if (Live) present |= Bit(B);
    });
    const auto buffers = Buffers(self);
    for (int32_t b = 0; b < kResBufferCount; ++b) {
        if (N.Lengths[size_t(b)] > 0) wanted |= BufferBit(b);
        if (!buffers[size_t(b)]->empty()) present |= BufferBit(b);
    }
    return Holds(N) == wanted && (present & ~wanted) == 0;
}

// Moves resources by swapping, so no buffer is copied: missing ones come from Fresh, unwanted ones
// go to Retired, and both sets stay with the caller to be freed. Retired must arrive empty. False
// means that something wanted was usable in neither the live nor the fresh set, though the rest
// has been installed.
bool TDSPPAMOsc::InstallResources(const TPAMOscNeeds& N, TPAMOscResources& Fresh, TPAMOscResources& Retired,
                                  bool InPlace)
{
    bool complete = true;
    ForEachObject(*this, Fresh, Retired, [&](auto& Live, auto& New, auto& Old, int32_t B) {
        const bool want = (N.Objects & Bit(B)) != 0;
        if (want && !Usable(Live)) {
            // An unusable one goes back in the fresh set's place.
            if (Usable(New))
                Live.swap(New);
            else
                complete = false;
        } else if (!want && Live) {
            // The retired set's slots are empty: a set is installed once.
            Live.swap(Old);
        }
    });
    const auto live = Buffers(*this), fresh = Buffers(Fresh), retired = Buffers(Retired);
    for (int32_t b = 0; b < kResBufferCount; ++b) {
        std::vector<float>& v = *live[size_t(b)];
        const size_t l = N.Lengths[size_t(b)];
        if (l == 0) {
            if (!v.empty()) v.swap(*retired[size_t(b)]);
        } else if (v.size() == l) {
            if (ClearsOnChange(b)) std::fill(v.begin(), v.end(), 0.0f);
        } else if (fresh[size_t(b)]->size() == l) {
            v.swap(*fresh[size_t(b)]);
        } else {
            complete = false;
        }
    }
    const TPAMOscSettings& s = *Settings;
    if (FFT) {
        if (s.FFTFilter) FFT->Settings = s.FFTFilter;
        if (InPlace)
            FFT->SetChanged(true);
        else
            FFT->Restart();
    }
    if (PlainOsc && PlainOsc->WaveformValue != float(s.XWave)) PlainOsc->SetWaveform(float(s.XWave));
    if (SamplerVoice) SamplerVoice->NoteRecord = Note;
    for (int32_t f = 0; f < kFilterCount; ++f) {
        auto& p = Filters[size_t(f)];
        if (p && p->FilterTypeValue() != s.FilterType[size_t(f)]) p->SetFilterType(s.FilterType[size_t(f)]);
    }
    // The table state holds raw pointers, so they must be taken anew after the swaps; otherwise
    // they would go on pointing at memory the caller is about to free.
    Table.CaptureOsc = CaptureOsc.get();
    Table.StringLoop = StringLoop.empty() ? nullptr : StringLoop.data();
    Table.StringLoopLength = int32_t(StringLoop.size());
    Table.Harmonics = Harmonics.empty() ? nullptr : Harmonics.data();
    if (!Table.Harmonics) Table.HarmonicsBuilt = false;
    // The next build captures anew.
    Table.CapturedWave = Table.CapturedKind = -1;
    return complete;
}

// Builds and installs in one go on the calling thread. Only what Holds doesn't report is
// allocated, and the replaced objects are freed when fresh and retired go out of scope.
void TDSPPAMOsc::ApplyResources()
{
    const TPAMOscNeeds n = Needs();
    TPAMOscResources fresh, retired;
    BuildResources(*Settings, *Info, n, Holds(n), fresh);
    InstallResources(n, fresh, retired, true);
}

void TDSPPAMOsc::SetInfo(TDSPRateInfo& Record)
{
    TDSPControl::SetInfo(Record);
    MixMemory.fill(0.0f);
    for (auto& row : Vocoder)
        row.fill(0.0f);
    const float rate = float(Info->SampleRate);
    TwoPiOverRate = 6.28319f / rate;
    TableOverRate = 255.999f / rate;
    RateEighth = rate * 0.125f;
    SamplesPerSecond = float(Info->SamplesPerMs) * 1000.0f;
    ApplyResources();
    if (PlainOsc) PlainOsc->SetInfo(*Info);
    for (auto& f : Filters)
        if (f) f->SetInfo(*Info);
    if (PitchShiftNode) PitchShiftNode->SetInfo(*Info);
    if (AudioInNode) AudioInNode->SetInfo(*Info);
    if (SamplerVoice) SamplerVoice->SetInfo(*Info);
    if (CaptureOsc) CaptureOsc->SetInfo(LFORateInfo);
    for (auto& p : PeakOsc)
        p->SetInfo(LFORateInfo);
    MarkRestart();
    RequestRebuild();
    ForceCapture();
}

// Decides whether the table must be rebuilt while the note sounds. String mode never allows it,
// and the update frequency must be nonzero. A kPAM source with 3 peaks, harmonics mode 0 and
// update frequency 4 qualifies; PAMUpdMode 0 then leaves the rebuilds to the kernel, and other
// modes leave them to the counter in TableUpkeep.
bool TDSPPAMOsc::UpdateDynamicFlags()
{
    TPAMOscSettings& s = *Settings;
    const int32_t u = s.PAMUpdateFrequency, h = s.HarmonicsMode;
    const bool wg = s.WGEnabled != 0;
    const int16_t src = s.Source;
    bool dyn = false;
    if (src == kXStatic || src == kShape)
        dyn = u != 0 && h >= 2 && !wg;
    else if (src == kPAM)
        dyn = u != 0 && s.PAMPeakCount >= 2 && !wg && h != 1;
    else if (src == kDynamic || src == kImage || src == kSamplerVWS)
        dyn = u != 0 && !wg && h != 1;
    // Written back into the settings for the render code: 1 for the sampler's stereo channel, 2
    // for the audio input's, 0 otherwise. String mode is tested first because it rules out both.
    if (wg)
        s.StereoMode = 0;
    else if (src == kSamplerbank && s.SamplerChannel == 3)
        s.StereoMode = 1;
    else if (src == kAudioIn && s.AudioInChannel == 3)
        s.StereoMode = 2;
    else
        s.StereoMode = 0;
    Dynamic = dyn;
    PerCycleRebuild = dyn && s.PAMUpdMode == 0;
    return dyn;
}

// Turns the settings into function pointers so that rendering needn't test each option again. It
// has to run again whenever the kernel length, the rebuild mode or a stage switch changes; a new
// length is caught by Prepare.
void TDSPPAMOsc::SelectRoutines()
{
    UpdateDynamicFlags();
    TPAMOscSettings& s = *Settings;
    Stages.fill(nullptr);
    // StageOrder maps a stage to its slot. A slot outside 0 to kStageCount - 1 leaves the stage
    // out, and of two enabled stages sent to one slot the later placed wins, so the order should
    // be a permutation.
    auto place = [this, &s](bool On, Stage Order, StageRoutine R) {
        const int32_t at = s.StageOrder[size_t(Order)];
        if (On && at >= 0 && at < kStageCount) Stages[size_t(at)] = R;
    };
    auto func = [](int32_t Kind) -> StageRoutine { return Kind == 1 ? &TDSPPAMOsc::StageAbs : &TDSPPAMOsc::StageTanh; };
    place(s.RMActive != 0, kStageRM, &TDSPPAMOsc::StageRingMod);
    place(s.PipeEnabled != 0, kStagePipe, &TDSPPAMOsc::StagePipe);
    place(s.FormantsOn != 0, kStageFormant, &TDSPPAMOsc::StageFormant);
    static constexpr std::array<StageRoutine, 4> filters = {&TDSPPAMOsc::StageFilter1, &TDSPPAMOsc::StageFilter2,
                                                            &TDSPPAMOsc::StageFilter3, &TDSPPAMOsc::StageFilter4};
    for (int32_t f = 0; f < 4; ++f)
        place(s.FilterOn[size_t(f)] != 0, Stage(kStageFlt1 + f), filters[size_t(f)]);
    place(s.PitchShiftMode > 0, kStagePitchShift, &TDSPPAMOsc::StagePitchShift);
    place(s.FFTFilterEnabled != 0, kStageFFTFlt, &TDSPPAMOsc::StageFFTFilter);
    place(s.Func1Kind == 1 || s.Func1Kind == 2, kStageFunc1, func(s.Func1Kind));
    place(s.Func2Kind == 1 || s.Func2Kind == 2, kStageFunc2, func(s.Func2Kind));
    place(s.DistMode != 0, kStageDist, &TDSPPAMOsc::StageDist);
    DistRoutine = SelectDistRoutine(s.DistType);
    PostClip = SelectPostClip(s.DistClipMode);
    const bool any = std::any_of(Stages.begin(), Stages.end(), [](StageRoutine r) { return r != nullptr; });
    ChainRunner = any ? &TDSPPAMOsc::RunStages : &TDSPPAMOsc::NoStage;

    const TKernelSelection k = SelectKernels({s.FMActive, s.SyncActive, s.FMFunction, s.DetuneCount,
                                              PerCycleRebuild != 0, Kernel.Length, s.Detune1Reverse, s.Detune2Reverse});
    MainKernel = KernelFunction(k.Main);
    Detune1Kernel = KernelFunction(k.Detune1);
    Detune2Kernel = KernelFunction(k.Detune2);
    MainRoutine = &TDSPPAMOsc::RenderMain;
    Detune1Routine = k.Detune1 != PAMKernel::None ? &TDSPPAMOsc::RenderDetune1 : &TDSPPAMOsc::RenderNothing;
    Detune2Routine = k.Detune2 != PAMKernel::None ? &TDSPPAMOsc::RenderDetune2 : &TDSPPAMOsc::RenderNothing;
}

void TDSPPAMOsc::RunStages(float* B)
{
    for (StageRoutine r : Stages)
        if (r) (this->*r)(B);
}

// A table too short to read leaves silence rather than the last block.
void TDSPPAMOsc::RenderMain(float* B, float& Phase, float Inc)
{
    if (Kernel.Length < 2 || !Kernel.Table)
        std::fill(B, B + Kernel.Samples, 0.0f);
    else
        MainKernel(Kernel, B, Phase, Inc);
}

// Brings everything up to date before a block. Resources come first because table selection uses
// the pointers they set, and routine selection comes after the table because it depends on the
// table's length.
void TDSPPAMOsc::Prepare()
{
    UpdateDynamicFlags();
    if (ResourcesStale.exchange(0, std::memory_order_relaxed)) ApplyResources();
    // In string mode the loop length follows its modulation: a new length needs other routines.
    const int32_t length = Kernel.Length;
    pam::SelectTable(TableInput(), Table);
    if (Kernel.Length != length) MarkSelectionStale();
    if (SelectionStale.exchange(0, std::memory_order_relaxed)) SelectRoutines();
    TPAMOscSettings& s = *Settings;
    // With no voice the right-hand side isn't evaluated, so the request stays pending until a
    // voice exists.
    if (SamplerVoice && SamplerReconfigure.exchange(0, std::memory_order_relaxed)) {
        MarkRestart();
        TDSPSamplerInstr& v = *SamplerVoice;
        v.Sampler = s.Sampler;
        v.Gain = 2.0f;
        const int16_t src = s.Source;
        const bool ignore = src == kSamplerVWS || (s.WGEnabled && src == kSamplerbank) || !s.UsePatchEnv;
        v.SetIgnoreInstrEnv(ignore ? 1 : 0);
        const int32_t bank = s.Bank;
        // Bank 5 is passed on as bank 5 with flag 0, while 128 and above become bank 0 with flag
        // 1. BankNumber goes along in both cases.
        v.SetSource(bank <= 127 ? bank : 0, s.Patch, bank > 127 ? 1 : 0, s.BankNumber);
        v.StartNote();
    }
}

// Rebuilds on request, or every PAMUpdateFrequency blocks: at 4 the counter reaches 4 on the
// fourth call. In per-cycle mode only the first block after a restart is built here, and other
// requests are left to the kernel's own rebuilds.
void TDSPPAMOsc::TableUpkeep()
{
    const bool requested = RebuildRequested.load(std::memory_order_relaxed) != 0;
    if ((requested && !PerCycleRebuild) || (PerCycleRebuild && FirstBlock)) {
        BuildTable();
        RebuildCounter = 0;
    } else if (Dynamic && !PerCycleRebuild) {
        if (++RebuildCounter >= Settings->PAMUpdateFrequency) {
            BuildTable();
            RebuildCounter = 0;
        }
    }
    if (Dynamic)
        for (size_t k = 0; k < 3; ++k) {
            PAMModPhase[k] += Settings->PAMModFrq[k];
            if (PAMModPhase[k] >= 1.0f) PAMModPhase[k] -= 1.0f;
        }
}

// Copies settings, modulation and tracking into one plain record, so that SelectTable and
// pam::BuildTable work without knowing the oscillator. CaptureForced is only read here; the
// BuildTable method clears it after the build.
TTableBuildInput TDSPPAMOsc::TableInput() const
{
    const TPAMOscSettings& s = *Settings;
    TTableBuildInput in;
    in.Source = s.Source;
    in.XWave = s.XWave;
    in.CaptureForced = CaptureForced.load(std::memory_order_relaxed);
    in.Mirror = s.Mirror;
    in.ForceLen256 = s.ForceLen256 != 0;
    in.PAMDCAdjust = s.PAMDCAdjust;
    in.Normalize = s.Normalize;
    in.SmoothFactor = s.SmoothFactor;
    in.UseShape = s.UseShape;
    in.Shape = s.ShapeTable.data();
    in.HarmonicsMode = s.HarmonicsMode;
    in.HarmonicsMapHasValues = HarmonicsMapHasValues();
    in.Phase = s.Phase;
    in.PAMPeakCount = s.PAMPeakCount;
    // Offsets: "DynVWSLen" 167, "ImgWaveLen" 428, "ImgSpeedCoarse" 429, "ImgReadSpeedCoarse" 431,
    // "String Length" 334.
    in.DynVWSLen = float(s.DynVWSLen);
    in.DynVWSLenMod = s.Mod(167);
    in.DynLenTrack = s.Track(s.DynTrackSrc[4], s.DynTrackAmt[4]);
    const int32_t img = s.ImgIndex;
    if (s.Images && img >= 0 && img < int32_t(s.Images->size())) in.Image = (*s.Images)[size_t(img)].get();
    in.ImgWaveLen = float(s.ImgWaveLen);
    in.ImgWaveLenMod = s.Mod(428);
    in.ImgWaveLenTrack = s.Track(s.ImgTrackSrc[2], s.ImgTrackAmt[2]);
    in.ImgSpeedMod = s.Mod(429) + s.Track(s.ImgTrackSrc[0], s.ImgTrackAmt[0]);
    in.ImgReadSpeedMod = s.Mod(431) + s.Track(s.ImgTrackSrc[1], s.ImgTrackAmt[1]);
    in.ImgRed = s.ImgRed;
    in.ImgGreen = s.ImgGreen;
    in.ImgBlue = s.ImgBlue;
    in.ImgMode = s.ImgMode;
    in.ImgFunc = s.ImgFunc;
    in.WGEnabled = s.WGEnabled;
    in.StringLength = s.StringLength;
    in.StringLengthMod = s.Mod(334);
    in.StringLenTrack = s.Track(s.StringLenTrkSrc, s.StringLenTrkAmt);
    return in;
}

bool TDSPPAMOsc::HarmonicsMapHasValues() const { return ValueMaps[0] && ValueMaps[0]->Count > 0; }

void TDSPPAMOsc::BuildTable()
{
    UpdateDynamicFlags();
    const bool changed = pam::BuildTable(TableInput(), Table, Generators);
    RebuildRequested.store(0, std::memory_order_relaxed);
    CaptureForced.store(0, std::memory_order_relaxed);
    if (changed) {
        // A changed table may need other kernels at once, since this build can also be reached
        // through Kernel.Rebuild. Clearing the stale mark keeps Prepare from repeating the
        // selection.
        SelectRoutines();
        SelectionStale.store(0, std::memory_order_relaxed);
    }
}

void TDSPPAMOsc::RenderSource(float* B, int32_t N)
{
    TPAMOscSettings& s = *Settings;
    switch (s.Source) {
    case kXFree:
        if (PlainOsc) {
            PlainOsc->SetPitch(Pitch);
            PlainOsc->ProcessInPlace(B);
        } else {
            std::fill(B, B + N, 0.0f);
        }
        break;
    case kNoise:
        for (int32_t i = 0; i < N; ++i) {
            B[i] = NoiseTable[FastRound(NoisePos)];
            NoisePos += 1.0f;
            if (NoisePos >= float(kNoiseWrap)) NoisePos -= float(kNoiseWrap);
        }
        break;
    case kWhite:
        for (int32_t i = 0; i < N; ++i)
            B[i] = 2.0f * Random->Next() - 1.0f;
        break;
    case kSamplerbank: {
        const int32_t channel = s.SamplerChannel;
        if (!SamplerVoice) {
            std::fill(B, B + N, 0.0f);
            break;
        }
        // Channel 3 ("Stereo") mixes the voice's stereo block itself, so the block is rendered
        // for it too; this block stays silent.
        TDSPSamplerInstr& v = *SamplerVoice;
        v.SetPitch(Pitch);
        v.RenderBlock();
        if (channel < 0 || channel > 2) {
            std::fill(B, B + N, 0.0f);
            break;
        }
        const float* w = v.WorkBuffer.data();
        // The voice may have rendered fewer frames than N; the rest is cleared below. Channel 0
        // averages each pair, while 1 and 2 take its first or second sample: channel 2 at i = 3
        // reads w[7].
        const int32_t have = std::clamp(v.WorkFrames(), 0, N);
        for (int32_t i = 0; i < have; ++i)
            B[i] = channel == 0 ? (w[2 * i] + w[2 * i + 1]) * 0.5f : w[2 * i + channel - 1];
        std::fill(B + have, B + N, 0.0f);
        break;
    }
    case kAudioIn: {
        const TPAMAudioInputs* in = s.AudioInputs;
        const int32_t index = s.AudioInIndex;
        const float* x = nullptr;
        if (in && in->Count && in->Block && index >= 0 && index < in->Count(in->Owner)) x = in->Block(in->Owner, index);
        if (!x) {
            std::fill(B, B + N, 0.0f);
            break;
        }
        const int32_t channel = s.AudioInChannel;
        const bool stereo = s.StereoMode == 2;
        if (channel == 0 || (channel == 3 && !stereo))
            for (int32_t i = 0; i < N; ++i)
                B[i] = (x[2 * i] + x[2 * i + 1]) * 0.5f;
        else if (channel == 1 || channel == 2)
            for (int32_t i = 0; i < N; ++i)
                B[i] = x[2 * i + channel - 1];
        else if (channel != 3)
            std::fill(B, B + N, 0.0f);
        if (s.AudioInMode == 1 && !stereo && AudioInNode) {
            // Offsets: "AudioIn Coarse" 48, frequency tracking 50, shift frequency 51.
            const float glide = s.AudioInShiftFrq + s.Mod(51);
            // Tracking is counted from pitch 60: at pitch 72 with a tracking amount of 0.5 it adds
            // 6 to the bend.
            const float bend =
                s.AudioInCoarse + s.AudioInFine + s.Mod(48) + (s.AudioInFrqTrack + s.Mod(50)) * (Pitch - 60.0f);
            AudioInNode->SetBend(bend, glide);
            AudioInNode->ProcessInPlace(B);
        }
        break;
    }
    default:
        std::fill(B, B + N, 0.0f);
        break;
    }
}

// Combines the FM sources into FMIn; a block no source wrote is cleared.
void TDSPPAMOsc::CombineFM(int32_t N)
{
    TPAMOscSettings& s = *Settings;
    if (FMIn.empty()) return;
    float* f = FMIn.data();
    const int32_t fn = s.FMFunction;
    const float scale = BlockLevel * s.FMAmp * s.FMAmpVoice;
    const int32_t mode = s.FMMixMode;
    const int32_t cap = int32_t(FMIn.size()) - 1;
    // The first source that counts overwrites the old block instead of joining it, so the last
    // block's values can't leak in and product mode starts from a real signal.
    bool first = true;
    for (int32_t k = 0; k < s.ModSourceCount && k < kOscCount; ++k) {
        const float* src = s.SourceBlocks[size_t(k)];
        if (!src) continue;
        float a = s.FMAmounts[k] * scale;
        if (fn == 2 || fn == 3) a *= 0.01f;
        float limit = mode == 0 ? 0.005f : 0.002f;
        if (mode == 2) {
            a *= 0.1f;
            limit = 0.0001f;
        }
        // Nearly silent sources are skipped, not multiplied in, so in product mode a source with
        // amount zero doesn't mute the others. The limit is lower there because its amounts have
        // just been cut to a tenth.
        if (std::fabs(a) <= limit) continue;
        const int32_t last = std::min(s.SourceLastIndex[size_t(k)], cap);
        for (int32_t i = 0; i <= last; ++i) {
            const float x = mode == 3 ? std::sin(2.0f * std::numbers::pi_v<float> * src[i]) * a : src[i] * a;
            if (first)
                f[i] = x;
            else if (mode == 1)
                f[i] -= x;
            else if (mode == 2)
                f[i] *= x;
            else
                f[i] += x;
        }
        if (last > 0) first = false;
    }
    if (first) {
        std::fill(FMIn.begin(), FMIn.end(), 0.0f);
    } else if (s.FMMixClipMode == 1) {
        // The bound scales with the table length: 256 entries and FMMixClip 0.5 give 128 either
        // way, or 12.8 for functions 2 and 3.
        float c = float(Kernel.Length) * s.FMMixClip;
        if (fn == 2 || fn == 3) c *= 0.1f;
        for (int32_t i = 0; i < N && i <= cap; ++i)
            f[i] = std::clamp(f[i], -c, c);
    }
}

// Works like CombineFM, with differences to keep in mind: the scale includes the table length, the
// last indices come from their own range at kSyncSourceBase, mode 3 takes the sine without the
// factor 2 pi, and nothing is clipped.
void TDSPPAMOsc::CombineSync(int32_t)
{
    TPAMOscSettings& s = *Settings;
    if (SyncIn.empty()) return;
    float* y = SyncIn.data();
    const float scale = float(Kernel.Length) * BlockLevel * s.SynchAmp * s.SyncAmpVoice;
    const int32_t mode = s.SynchMixMode;
    const int32_t cap = int32_t(SyncIn.size()) - 1;
    bool first = true;
    for (int32_t k = 0; k < s.ModSourceCount && k < kOscCount; ++k) {
        const float* src = s.SourceBlocks[size_t(k)];
        if (!src) continue;
        const float a = s.SyncAmounts[k] * scale;
        if (std::fabs(a) <= 0.002f) continue;
        const int32_t last = std::min(s.SourceLastIndex[size_t(kSyncSourceBase + k)], cap);
        for (int32_t i = 0; i <= last; ++i) {
            const float x = mode == 3 ? std::sin(src[i]) * a : src[i] * a;
            if (first)
                y[i] = x;
            else if (mode == 1)
                y[i] -= x;
            else if (mode == 2)
                y[i] *= x;
            else
                y[i] += x;
        }
        if (last > 0) first = false;
    }
    if (first) std::fill(SyncIn.begin(), SyncIn.end(), 0.0f);
}

// Uses the same pitch scale as SetPitch, with ln 2 / 12 = 0.0577623 as the exponent per semitone:
// pitch 69 without detune gives 6.875 * 64 = 440 before the rate is applied. High detunes are
// capped at kMaxIncrement.
float TDSPPAMOsc::DetuneIncrement(float Semitones) const
{
    const float d = 6.875f * std::exp((Pitch + 3.0f + Semitones) * 0.0577623f) * Info->InvSampleRate;
    return d > kMaxIncrement ? kMaxIncrement : d;
}

void TDSPPAMOsc::ProcessInPlace(float* B)
{
    const int32_t n = Info->SamplesPerMs;
    Prepare();
    TPAMOscSettings& s = *Settings;
    BlockLevel = EnvStates[7].Output * s.VoiceLevel;
    const int16_t src = s.Source;
    // Pitch changes can take effect within a block only where a table source is read without a
    // string. Otherwise the newest pending pitch applies to the whole block and the older ones are
    // dropped.
    const bool split = PendingCount > 0 && PendingFrames[0] < n && !s.WGEnabled && IsTableKind(src);
    if (PendingCount > 0 && !split) TakePendingPitch(PendingCount - 1);
    bool table = true;
    if (s.WGEnabled) {
        RenderString();
    } else if (IsTableKind(src)) {
        TableUpkeep();
    } else {
        table = false;
        RenderSource(B, n);
        if (s.SourceFltOn) FilterSourceBlock(B);
    }
    if (table) {
        if (s.FMActive) CombineFM(n);
        if (s.SyncActive) CombineSync(n);
        Kernel.SynchDCThreshhold = s.SynchDCThreshhold;
        Kernel.PAMUpdateFrequency = s.PAMUpdateFrequency;
        Kernel.PerCycleRebuild = PerCycleRebuild != 0;
        // With 48 frames and changes at 16 and 32 this reads 0 to 16, 16 to 32 and 32 to 48, each
        // at its own pitch. The pending frames must be in rising order, as only the first is
        // looked at.
        if (split) {
            int32_t from = 0;
            while (PendingCount > 0 && PendingFrames[0] < n) {
                const int32_t at = PendingFrames[0];
                ReadTables(B, at, from);
                TakePendingPitch(0);
                from = at;
            }
            ReadTables(B, n, from);
            // What reads the kernel between blocks sees the whole block.
            Kernel.Samples = n;
            Kernel.FMInput = FMIn.empty() ? nullptr : FMIn.data();
            Kernel.SyncInput = SyncIn.empty() ? nullptr : SyncIn.data();
        } else {
            ReadTables(B, n);
        }
        if (s.SyncActive && s.SynchFunction == 1)
            for (int32_t i = 0; i < n; ++i)
                B[i] *= std::fabs(B[i]);
    }
    (this->*ChainRunner)(B);
    // Cleared last, because TableUpkeep uses it to build the table for the first block in
    // per-cycle mode.
    FirstBlock = 0;
}

// Frames From..To of the block from the main table and its detunes, at the pitch now set.
void TDSPPAMOsc::ReadTables(float* B, int32_t To, int32_t From)
{
    const TPAMOscSettings& s = *Settings;
    Kernel.Samples = To - From;
    // The inputs are moved on by From as well, so that frame From of the output still meets frame
    // From of the modulation.
    Kernel.FMInput = FMIn.empty() ? nullptr : FMIn.data() + From;
    Kernel.SyncInput = SyncIn.empty() ? nullptr : SyncIn.data() + From;
    float* b = B + From;
    const int32_t detunes = s.DetuneCount;
    // With sync on no separate detune passes run. The increments are set before the main routine
    // because its kernel can reach them only through the pointers stored in the constructor.
    if (s.SyncActive) {
        Detune1Inc = DetuneIncrement(s.Detune1);
        Detune2Inc = DetuneIncrement(s.Detune2);
        (this->*MainRoutine)(b, MainPhase, Increment);
    } else {
        (this->*MainRoutine)(b, MainPhase, Increment);
        if (detunes >= 1) {
            Detune1Inc = DetuneIncrement(s.Detune1);
            (this->*Detune1Routine)(b, Detune1Phase, Detune1Inc);
        }
        if (detunes >= 2) {
            Detune2Inc = DetuneIncrement(s.Detune2);
            (this->*Detune2Routine)(b, Detune2Phase, Detune2Inc);
        }
    }
}

// Applies entry K and drops it with all before it: of three entries, K = 1 uses the second and
// moves the third to the front. Copying forward suits the overlap, since the target starts before
// the source. K must be below PendingCount.
void TDSPPAMOsc::TakePendingPitch(int32_t K)
{
    SetPitchState(PendingPitches[size_t(K)]);
    std::copy(PendingFrames.begin() + K + 1, PendingFrames.begin() + PendingCount, PendingFrames.begin());
    std::copy(PendingPitches.begin() + K + 1, PendingPitches.begin() + PendingCount, PendingPitches.begin());
    PendingCount -= K + 1;
}

// ---- note start and hooks ----

void TDSPPAMOsc::PhaseReset()
{
    UpdateDynamicFlags();
    MainPhase = Detune1Phase = Detune2Phase = 0.0f;
    NoisePos = Settings->Phase * float(kNoiseWrap);
    for (auto& p : PeakOsc)
        p->ResetPhase();
    RestartPending.store(0, std::memory_order_relaxed);
    if (Dynamic) RebuildCounter = 0;
}

// Carries the envelopes over from the previous oscillator, or from this one if none is given, and
// then decides how much restarts. A hard start also restarts the sampler, a plain restart clears
// the running state, and without either the oscillator continues where it was.
void TDSPPAMOsc::StartNote(TDSPPAMOsc* Previous, const VoiceTriggerRecord& T)
{
    TDSPPAMOsc* p = Previous ? Previous : this;
    const uint8_t action = T.Action(kMPEnvelopeAction);
    for (size_t k = 0; k < EnvStates.size(); ++k)
        dsp::RunMPEnvStartAction(action, &p->EnvStates[k], &EnvStates[k], T);
    if (T.PrevState == kVoiceFree) MixMemory.fill(0.0f);

    TPAMOscSettings& s = *Settings;
    const uint8_t f = T.PrevState;
    const bool r = RestartPending.load(std::memory_order_relaxed) != 0;
    const int16_t src = s.Source;
    const bool samplerSource = src == kSamplerbank || src == kSamplerVWS;
    bool restart = false, hard = false;
    // Mode 1 always starts hard, 2 when the previous state was nonzero, 3 when the voice was free,
    // and 4 only follows a pending restart. Mode 0 also asks the trigger's actions, where 0 means
    // restart.
    switch (s.NNMode) {
    case 1:
        restart = hard = true;
        break;
    case 2:
        hard = f != 0;
        restart = f != 0 || r;
        break;
    case 3:
        hard = f == kVoiceFree;
        restart = r || f == kVoiceFree;
        break;
    case 4:
        restart = r;
        break;
    default:
        restart = r || (s.NNMode == 0 && T.Action(kOscPhaseAction) == 0);
        if (!restart && s.NNMode == 0)
            hard = (s.WGEnabled && T.Action(kCardActionA) == 0) || (s.PipeEnabled && T.Action(kCardActionB) == 0);
        if (samplerSource && T.Action(kSamplerAction) == 0) hard = true;
        break;
    }
    if (hard) restart = true;
    if (hard && samplerSource) {
        if (SamplerVoice) SamplerVoice->EndNote();
        ControllerScalingStale = 1;
        // The start is only noted here. NoteStartHook sets velocity and key first and then starts
        // the voice, so it has to be called after StartNote.
        SamplerStartPending = 1;
    }
    if (!restart) return;
    ControllerScalingStale = 1;
    ElapsedSinceStart = 0.0f;
    const int32_t img = s.ImgIndex;
    if (src == kImage && s.Images && img >= 0 && img < int32_t(s.Images->size()) && (*s.Images)[size_t(img)]) {
        const TVORNImage& picture = *(*s.Images)[size_t(img)];
        ImageScan.Position = float(picture.Bitmap.Width()) * float(picture.Bitmap.Height()) * s.ImgPos;
    }
    if (PlainOsc) {
        PlainOsc->ResetPhase();
        PlainOsc->SetStartPhase(s.Phase);
    }
    // r was read before this, as PhaseReset clears RestartPending. When neither condition holds,
    // the table phases run on even though the rest restarts.
    if (s.ResetNewNote || r) PhaseReset();
    if (FFT) FFT->Clear();
    std::fill(OutputCopy.begin(), OutputCopy.end(), 0.0f);
    for (auto& b : Smear)
        std::fill(b.begin(), b.end(), 0.0f);
    SamplerReadPos = SamplerFill = 0.0f;
    SamplerWriteIndex = 0;
    PipeResetPending.store(1, std::memory_order_relaxed);
    FormantResetPending = FirstBlock = StringExcite = 1;
    LastPluck = 0.0f;
    for (size_t k = 0; k < 3; ++k)
        PAMModPhase[k] = s.PAMModPhase[k];
}

// Starts the sampler if StartNote asked for it, and returns whether the note lies within the key
// and velocity ranges, both ends included.
bool TDSPPAMOsc::NoteStartHook()
{
    TPAMOscSettings& s = *Settings;
    if (SamplerVoice) {
        TDSPSamplerInstr& v = *SamplerVoice;
        v.Gain = 2.0f;
        v.Elapsed = 0;
        v.ApplyPendingSource();
        if (SamplerStartPending) {
            v.SetVelocity(Note->Velocity);
            v.SetKey(Note->Key);
            v.StartNote();
        }
    }
    SamplerStartPending = 0;
    KeyWindow =
        Note->Key >= s.KeyMin && Note->Key <= s.KeyMax && Note->Velocity >= s.VelMin && Note->Velocity <= s.VelMax;
    if (ControllerScalingStale) {
        for (int32_t n = 1; n <= 4; ++n)
            UpdateFilterCutoff(n);
        ControllerScalingStale = 0;
    }
    return KeyWindow != 0;
}

// N counts from 1 to 4. A filter that is off or absent keeps its old scaled cutoff, which is why a
// change of its On row must lead here again.
void TDSPPAMOsc::UpdateFilterCutoff(int32_t N)
{
    const size_t i = size_t(N - 1);
    if (!Settings->FilterOn[i] || !Filters[i]) return;
    ScaledCutoff[i] = Settings->FilterCutoff[i] * Controller->CutoffFactor;
}

void TDSPPAMOsc::ControllerChanged(int32_t C)
{
    if (C == 71 || C == 74) KeyChanged();
}

void TDSPPAMOsc::KeyChanged()
{
    for (int32_t n = 1; n <= 4; ++n)
        UpdateFilterCutoff(n);
}

// Oscillator filters 1 to 4 have nine rows each from filter 1's On on; their On and Cutoff
// rows move the filter's cutoff.
void TDSPPAMOsc::FilterSettingChanged(int32_t K)
{
    constexpr int32_t kFirstFilterOffset = Off(OscOffset::Flt1On), kFilterRows = 9, kOnRow = 0, kCutoffRow = 2,
                      kFilters = 4;
    // K has to be given in the first oscillator's terms, as no ModBase is taken off. A result of
    // 20 is row 2 of the third filter: 20 / 9 + 1 = 3 and 20 % 9 = 2.
    const int32_t at = K - kFirstOscParam - kFirstFilterOffset;
    if (at < 0 || at >= kFilters * kFilterRows) return;
    const int32_t row = at % kFilterRows;
    if (row == kOnRow || row == kCutoffRow) UpdateFilterCutoff(at / kFilterRows + 1);
}

void TDSPPAMOsc::SetPitch(float X)
{
    if (X != Pitch) {
        Pitch = X;
        // Only the frequency is limited; Pitch keeps the value asked for. Pitch 69 gives 6.875 *
        // 2^6 = 440.
        const float c = std::clamp(X, -128.0f, 256.0f);
        Frequency = 6.875f * std::exp2((c + 3.0f) / 12.0f);
    }
    // Stands outside the test so that a new sample rate takes effect even at an unchanged pitch.
    Increment = std::min(Frequency * Info->InvSampleRate, kMaxIncrement);
}

void TDSPPAMOsc::SetFrequency(float F)
{
    if (F == Frequency) return;
    // The lower bound keeps zero and negative input away from log2. The pitch below is the inverse
    // of SetPitch: 440 / 6.875 = 64, and 12 * 6 - 3 = 69.
    Frequency = std::clamp(F, 0.000000001f, 600000.0f);
    Increment = std::min(Frequency * Info->InvSampleRate, kMaxIncrement);
    Pitch = 12.0f * std::log2(Frequency / 6.875f) - 3.0f;
}

void TDSPPAMOsc::AttachEnvelopeRecord(const TVoiceTimeRecord* Record)
{
    for (auto& e : EnvStates)
        e.Tempo = Record;
}

void TDSPPAMOsc::ClearOutput()
{
    if (OutputBlock) std::fill(OutputBlock, OutputBlock + Info->BlockLength, 0.0f);
}

void TDSPPAMOsc::MarkFFTChanged(bool Tables)
{
    // Its frames come and go with the resources, never here.
    if (!FFT) return;
    // SetChanged gets false here, where BuildResources passes true, because this path must leave
    // the frames alone.
    if (Tables)
        FFT->Restart();
    else
        FFT->SetChanged(false);
}

void TDSPPAMOsc::StageAbs(float* B)
{
    for (int32_t i = 0; i < Info->SamplesPerMs; ++i)
        B[i] = std::fabs(B[i]);
}

void TDSPPAMOsc::StageTanh(float* B)
{
    for (int32_t i = 0; i < Info->SamplesPerMs; ++i) {
        const float e = std::exp(2.0f * B[i]);
        const float d = e + 1.0f;
        B[i] = d != 0.0f ? (e - 1.0f) / d : 0.0f;
    }
}

// F counts from 0, so filter 3 is F = 2, reads envelope state 4 and has its cutoff row at 109,
// with Q at 110 and bandwidth at 111. BaseCutoff is the value UpdateFilterCutoff scaled last, not
// the raw setting.
void TDSPPAMOsc::RunFilterStage(int32_t F, float* B)
{
    const TPAMOscSettings& s = *Settings;
    const size_t f = size_t(F);
    // Envelope states 2..5; "FltN Cutoff" at offset 91 + 9 (N - 1), Q and bandwidth after it.
    const int32_t at = 91 + 9 * F;
    TFilterStageInput in;
    in.Envelope = EnvStates[size_t(2 + F)].Output;
    in.FilterEnvAmount = Controller->FilterEnvAmount;
    in.CutoffMod = s.Mod(at);
    in.BaseCutoff = ScaledCutoff[f];
    in.Track1 = s.Track(s.FilterTrack1Src[f], s.FilterTrack1Amt[f]);
    in.Track2 = s.Track(s.FilterTrack2Src[f], s.FilterTrack2Amt[f]);
    in.Q = s.FilterQ[f];
    in.QMod = s.Mod(at + 1);
    in.Bandwidth = s.FilterBandwidth[f];
    in.BandwidthMod = s.Mod(at + 2);
    StageFilter(Filters[f].get(), in, B);
}

void TDSPPAMOsc::StageFFTFilter(float* B)
{
    const TPAMOscSettings& s = *Settings;
    // Offsets: "FFT Cutoff" 129, "FFT Bandwidth" 131, the two "FFT Base" 133 and 134, "FFT Band1" 135,
    // "FFT Smooth" 144.
    TFFTStageInput in;
    in.FFTFilterEnabled = s.FFTFilterEnabled;
    in.EnvelopeHasData = EnvStates[16].Envelope != nullptr;
    in.Envelope = EnvStates[16].Output;
    in.CutoffMod = s.Mod(129);
    in.CutoffTrack = s.Track(s.FFTCutoffTrackSrc, s.FFTCutoffTrackAmt);
    in.BandwidthMod = s.Mod(131);
    in.BandwidthTrack = s.Track(s.FFTBandwidthTrackSrc, s.FFTBandwidthTrackAmt);
    in.BaseMod = s.Mod(133);
    in.Base2Mod = s.Mod(134);
    in.SmoothMod = s.Mod(144);
    for (int32_t b = 0; b < 5; ++b)
        in.BandMod[b] = s.Mod(135 + b);
    pam::StageFFTFilter(FFT.get(), in, B, Info->SamplesPerMs);
}

void TDSPPAMOsc::StageDist(float* B)
{
    const TPAMOscSettings& s = *Settings;
    // Offsets: "Dist gain" 147, "Dist Dry Wet" 154.
    TDistInput in;
    in.DistGain = s.DistGain;
    in.DistGainFine = s.DistGainFine;
    in.DistInpVol = s.DistInpVol;
    in.DistDryWet = s.DistDryWet;
    for (size_t k = 0; k < 3; ++k)
        in.DistTrack += s.Track(s.DistTrackSrc[k], s.DistTrackAmt[k]);
    in.GainMod = s.Mod(147);
    in.DryWetMod = s.Mod(154);
    in.Envelope = EnvStates[15].Output;
    // DistRoutine and PostClip are chosen in SelectRoutines, which has to run again when DistType
    // or DistClipMode changes.
    DistRoutine(in, s.DistClipCurve, PostClip, B, Info->SamplesPerMs);
}

void TDSPPAMOsc::StagePitchShift(float* B)
{
    // Without its node the stage passes the block on unchanged. The coarse modulation counts in
    // steps of 12, so a value of 1 adds 12 to the bend, while the shift frequency takes its
    // modulation as it is.
    if (!PitchShiftNode) return;
    const TPAMOscSettings& s = *Settings;
    // Offsets: "PitchShift Coarse" 42, "PitchShift ShiftFrq" 44.
    PitchShiftNode->SetBend(s.PitchShiftCoarse + s.PitchShiftFine + 12.0f * s.Mod(42),
                            s.PitchShiftShiftFrq + s.Mod(44));
    PitchShiftNode->ProcessInPlace(B);
}

} // namespace pam
