/*
 * Sets up the synthesizer card, makes its voices, runs its block and stores its state. Parameters
 * end up in one settings record per oscillator, which that oscillator reads through a pointer in
 * every voice; the drawn envelopes, waves and value maps belong to PamState and are attached to
 * the voices. Changes that need new memory take one of two ways: in place under the card lock
 * while no live block runs, or built as a batch elsewhere and taken at the start of a block. In
 * the stored forms the inherited part comes first and the card's own block follows it.
 */
#include "cards/pam/pam_synth.h"

#include "cards/pam/pam_param_table.h"
#include "cards/pam/pam_presets.h"
#include "cards/pam/pam_state.h"

#include <algorithm>
#include <bit>

#include "dsp/dsp_oscillator_node.h"
#include "foundation/conversions.h"
#include "foundation/folders.h"
#include "foundation/streams.h"
#include "plugins/card_identity.h"
#include "plugins/menu_items.h"
#include "platform/user_interface.h"
#include "sampler/instrument_player.h"
#include "sampler/sampler.h"
#include "sampler/sampler_banks.h"

namespace pam {

namespace {

constexpr int32_t kVersion = 4112;
constexpr int32_t kEditorHeight = 591;
constexpr int32_t kDefaultVoices = 3;

} // namespace

// PamState is made near the end because its hooks reach into the settings prepared above it.
// ProgramDataChanged and ClearProgramExtras test it for null, so they may run before it exists or
// after the destructor has dropped it.
TPAMSynth::TPAMSynth()
{
    // Its LFO waveforms and envelope curves change in its blocks.
    dsp::PrepareSharedTables();
    // Before the layers size anything from it: the extra envelopes in use, which are the
    // engine's voice envelopes (its oscillator envelopes stay unused here).
    Roles.SetVoiceEnvShown(kExtraEnvCount);
    SetRateConstants();
    // The builder runs when RequestResources asks for a build; a later block picks up the result
    // in TakeResources.
    ResourceSwap.SetBuilder([this] { return BuildResourceBatch(); });
    Sampler = GlobalSampler();
    // Flat tables ordered by program, then oscillator, then slot. Value map m of oscillator i is
    // at (program * kOscCount + i) * 4 + m, the index CreateVoice uses. A null entry means that
    // nothing is drawn there.
    ProgramEnvelopes.assign(size_t(kProgramCount * kOscCount * kOscEnvCount), nullptr);
    ProgramValueMaps.assign(size_t(kProgramCount * kOscCount * 4), nullptr);
    ImageSlots.fill(-1);
    ImageValues.fill(0);
    VoiceFilterMode = 1;
    // Its voices take a controller inside the block at its frame.
    KeepsControllerValues = true;
    HelpFile = fnd::DataPath("help/universal.chm");
    {
        cards::PluginLock lock(*this);
        // The default bank is loaded only into an empty bank list, so banks that are already there
        // stay and are used as they are.
        if (Sampler && Sampler->Banks.Count() == 0) Sampler->LoadDefaultBank("SAMPLERBANKFX");
    }
    LoadedBankFile.clear();
    TVORNFFT::InitFFTSettings(FFTSettingsL);
    TVORNFFT::InitFFTSettings(FFTSettingsR);
    for (int32_t i = 0; i < kImageCount; ++i) {
        auto image = std::make_unique<TVORNImage>();
        // An image takes the card lock before it changes and gives it back afterwards, so the two
        // callbacks must stay a pair.
        image->OnBeforeChange = [this] { Lock(); };
        image->OnAfterChange = [this] { Unlock(); };
        Images.push_back(std::move(image));
    }
    ImageCount = kImageCount;
    VoiceEnvFallback = kExtraEnvUnused;
    for (int32_t i = 0; i < kExtraEnvCount; ++i) {
        ExtraEnvNames[size_t(i)] = kExtraEnvNames[size_t(i)];
        ExtraEnvOff[size_t(i)] = kExtraEnvOff[size_t(i)];
    }
    // The oscillators reach the audio inputs through plain function pointers, with the card passed
    // as Owner. The count is looked up at each call, so later changes to AudioInputs are seen. An
    // input without a channel yields null, which the reader has to expect.
    Inputs.Owner = this;
    Inputs.Count = [](void* O) { return int32_t(static_cast<TPAMSynth*>(O)->AudioInputs.size()); };
    Inputs.Block = [](void* O, int32_t I) -> const float* {
        auto& in = static_cast<TPAMSynth*>(O)->AudioInputs[size_t(I)];
        return in.InputChannel ? in.InputChannel->InputBlock() : nullptr;
    };
    for (int32_t i = 0; i < kOscCount; ++i) {
        TPAMOscSettings& s = OscSettings[size_t(i)];
        for (int32_t k = 0; k < kStageCount; ++k)
            s.StageOrder[size_t(k)] = k;
        // These point at rows of the card's matrices, so an edit there reaches the voices without
        // a copy. The matrices must therefore stay where they are for as long as the settings are
        // in use.
        s.FMAmounts = FMMatrix[size_t(i)].data();
        s.RMAmounts = RMMatrix[size_t(i)].data();
        s.SyncAmounts = SynchMatrix[size_t(i)].data();
        s.Sampler = Sampler;
        s.PlayRoom = &PlayRoom;
        s.AudioInputs = &Inputs;
        // Tracking sources as the voice being rendered has them.
        s.TrackSource = [](const void* O, int32_t K) { return static_cast<const TPAMSynth*>(O)->SourceValue(K); };
        s.TrackOwner = this;
        for (auto& e : OscEnvSettings[size_t(i)])
            TMPEnvSettings::Init(e);
        s.OscIndex = int16_t(i);
        s.ModBase = int16_t(i * kOscParamStride);
        s.ModValues = &CurrentModValues;
        s.StereoMode = 0;
        TVORNFFT::InitFFTSettings(OscFFTSettings[size_t(i)]);
        s.FFTFilter = &OscFFTSettings[size_t(i)];
        s.Images = &Images;
    }
    const std::string description = std::to_string(kOscCount) +
                                    " Oscillator multi-synthesis based synthesizer, featuring FM, RM, Synch, PAM, "
                                    "multi-point envelopes and gate sequencers. ";
    cards::SetIdentity(*this, {"Universal", description.c_str(), "Uv88", HelpContext, kParamCount, kVersion});
    Description += cards::SharedCreditsText();
    Description += " Pipe model after the classic digital waveguide wind instruments.";
    Kind = cards::kKindInstrument;
    HasEditorFlag = true;
    ProgramsAreChunks = true;
    EditorHeight = kEditorHeight;
    OldMaxVoices = kMaxVoicesParam;
    // The pool's default size until the "Voices" parameter asks for another.
    RequestPolyphony(kDefaultVoices, ExtraVoices);
    for (const zrp::ModDest& d : UniversalDests1())
        AddVoiceModDest(d.Param, d.Name);
    for (const zrp::ModDest& d : UniversalDests2())
        AddVoiceModDest2(d.Param, d.Name);
    // The layers sized their buffers while this level did not exist yet.
    SizeSendBuffers();
    PamState = std::make_unique<TPAMState>(*this);
    PamState->OnWaveSlotAttached = [this](int32_t Osc, int32_t Slot) { WaveSlotAttached(Osc, Slot); };
    PamState->OnValueMapAttached = [this](int32_t Osc) { RequestOscRebuild(Osc); };
}

// PamState goes first because it refers back to this card. Only a bank number above 0 is the
// card's own and is released; bank 0 is left alone.
TPAMSynth::~TPAMSynth()
{
    PamState.reset();
    Images.clear();
    ImageCount = 0;
    if (LoadedBank > 0) {
        if (Sampler) Sampler->Banks.ReleaseBank(LoadedBank);
        LoadedBank = 0;
    }
}

void TPAMSynth::DeclareParameters()
{
    Inherited::DeclareParameters();
    // A table that is already marked as declared keeps its rows; running the steps below again
    // would declare them a second time.
    if (!ParamInfos || ParamInfos->Declared) return;
    auto& items = ParamInfos->Items;
    // The inherited controls of these three stay where the engine put them.
    DeclareCardRows(OverrideRows(), items, false);
    for (int32_t n = 1; n <= kOscCount; ++n)
        DeclareOscBlock(n, items);
    DeclareCardRows(CardParamRows(), items, true);
    // After the card rows, which clear the controls: each control's panel index.
    DeclareUniversalControls(EditorUi, items);
}

void TPAMSynth::CreatePanels()
{
    Inherited::CreatePanels();
    CreateUniversalPanels(*this, EditorUi);
}

void TPAMSynth::LayoutPanels()
{
    Inherited::LayoutPanels();
    LayoutUniversalPanels(*this, EditorUi);
}

void TPAMSynth::UpdatePanels()
{
    Inherited::UpdatePanels();
    UpdateUniversalPanels(*this, *PamState, EditorUi);
}

namespace {
// Offsets of the first peak modulator. The same parameter of the following modulators lies at
// consecutive indexes, so modulator j is reached by adding j to the base, as CreateVoice does.
constexpr int32_t kPeakWaveOffset = Off(OscOffset::PAM1Wave), kPeakAmpOffset = Off(OscOffset::PAM1Amp),
                  kPeakPhaseOffset = Off(OscOffset::PAM1Phase);
} // namespace

// Binds a new voice to the shared settings, the card's random generator and the current program's
// objects. Without the attachments here it would play without the drawn envelopes and maps until
// the next attach. The program number is clamped because it indexes the flat tables.
std::unique_ptr<TVORNVoice> TPAMSynth::CreateVoice(int16_t)
{
    auto v = std::make_unique<TDSPPAMVoice3>();
    v->SetFilterMode(VoiceFilterMode);
    v->Envelope1.SetBuffered(true);
    v->Envelope2.SetBuffered(true);
    const int32_t program = std::clamp(int32_t(CurrentProgram), 0, kProgramCount - 1);
    for (int32_t i = 0; i < kOscCount; ++i) {
        TDSPPAMOsc& o = v->Oscs[size_t(i)];
        TPAMOscSettings& s = OscSettings[size_t(i)];
        o.SetSettings(&s);
        o.Random = &Random;
        s.FMAmounts = FMMatrix[size_t(i)].data();
        s.RMAmounts = RMMatrix[size_t(i)].data();
        s.SyncAmounts = SynchMatrix[size_t(i)].data();
        for (int32_t e = 0; e < kOscEnvCount; ++e)
            o.EnvStates[size_t(e)].Envelope = ProgramEnvelope(program, i, e);
        for (int32_t m = 0; m < 4; ++m)
            o.ValueMaps[size_t(m)] = ProgramValueMaps[size_t((program * kOscCount + i) * 4 + m)];
        // The peak modulators hold their wave, level and start phase themselves, so a new voice
        // takes them from the parameters as the appliers give them to the others.
        if (ParamInfos)
            for (int32_t j = 0; j < kPeakCount; ++j)
                if (TDSPOscillator* p = o.PeakOsc[size_t(j)].get()) {
                    const int32_t base = kFirstOscParam + kOscParamStride * i + j;
                    p->SetWaveform(float(GetParameterInt(base + kPeakWaveOffset)));
                    // Level and start phase are stored in thousandths: a phase parameter of 250
                    // starts the wave at 0.25, and a level of 500 goes through LevelToLin as 0.5.
                    p->SetAmplitude(LevelToLin(GetParameter(base + kPeakAmpOffset) * 0.001f));
                    p->SetStartPhase(float(GetParameterInt(base + kPeakPhaseOffset)) / 1000.0f);
                }
        o.SetBuffered(true);
    }
    return v;
}

// Tells whether the caller may change the voices' resources directly. On a render thread that
// holds only if it is also the window thread; elsewhere it holds only while no live render is
// counted. On false the callers go through a batch instead.
bool TPAMSynth::ResourcesInPlace()
{
    // A render on the window thread (an offline one) is where a block of this card runs too.
    if (cards::OnRenderThread) return plat::IsGuiThread();
    return cards::LiveRenders.load(std::memory_order_acquire) == 0;
}

// Brings one oscillator of every voice in line with its settings. While blocks run it only files a
// request, slot 3 as bit value 8. In place, Prepare has to come after MarkSelectionStale, and
// PublishHeld after the loop, so that the mask shows the new state.
void TPAMSynth::ApplyOscResources(int32_t Slot)
{
    if (Slot < 0 || Slot >= kOscCount) return;
    if (!ResourcesInPlace()) {
        RequestResources(1u << uint32_t(Slot), 0);
        return;
    }
    cards::PluginLock lock(*this);
    for (int32_t v = 0; v < int32_t(Voices.size()); ++v)
        if (TDSPPAMVoice3* voice = PAMVoice(v)) {
            TDSPPAMOsc& o = voice->Oscs[size_t(Slot)];
            o.ApplyResources();
            o.MarkSelectionStale();
            // Serves the marks here (a sampler set-up among them), not in the next render.
            o.Prepare();
        }
    PublishHeld(Slot);
}

// A bit survives only if every voice holds that resource: masks 0111 and 0101 give 0101. The
// result goes to BuildResources through the next batch. With no voices all bits stay set, but the
// voice count stored with it is then 0 and the batch has no entries.
void TPAMSynth::PublishHeld(int32_t Slot)
{
    uint32_t held = ~0u;
    for (const auto& v : Voices) {
        const TDSPPAMOsc& o = static_cast<const TDSPPAMVoice3&>(*v).Oscs[size_t(Slot)];
        held &= o.Holds(o.Needs());
    }
    HeldResources[size_t(Slot)].store(held, std::memory_order_relaxed);
    ResourceVoices.store(int32_t(Voices.size()), std::memory_order_relaxed);
}

// Requests add up until a build collects them, so several changes can share one batch. The bits
// are set before the build is asked for, otherwise the builder could find nothing to do.
void TPAMSynth::RequestResources(uint32_t Slots, uint32_t VoiceFFT)
{
    ResourceRequests.fetch_or(Slots, std::memory_order_relaxed);
    VoiceFFTRequests.fetch_or(VoiceFFT, std::memory_order_relaxed);
    ResourceSwap.RequestBuild();
}

// Collects the requested slots and builds fresh resources for as many voices as were last
// published. Each exchange reads and clears its mask in one step, so a request that arrives later
// is kept for the next build.
TPAMSynth::TResourceBatch TPAMSynth::BuildResourceBatch()
{
    TResourceBatch b;
    // An offer no block took yet is replaced: the new one carries its slots too.
    const bool waiting = ResourceSwap.Waiting();
    b.Slots = ResourceRequests.exchange(0, std::memory_order_relaxed) | (waiting ? OfferedSlots : 0);
    b.VoiceFFT = VoiceFFTRequests.exchange(0, std::memory_order_relaxed) | (waiting ? OfferedVoiceFFT : 0);
    b.VoiceCount = std::max(ResourceVoices.load(std::memory_order_relaxed), 0);
    OfferedSlots = b.Slots;
    OfferedVoiceFFT = b.VoiceFFT;
    std::array<TPAMOscNeeds, kOscCount> needs{};
    std::array<uint32_t, kOscCount> held{};
    for (int32_t o = 0; o < kOscCount; ++o)
        if (b.Slots & (1u << uint32_t(o))) {
            // The needs are worked out once per oscillator, so all voices' entries are built for
            // the same needs even if a parameter moves meanwhile.
            needs[size_t(o)] = TDSPPAMOsc::NeedsOf(OscSettings[size_t(o)], *Info);
            held[size_t(o)] = HeldResources[size_t(o)].load(std::memory_order_relaxed);
        }
    // One entry per voice and requested oscillator, voice by voice: two voices with slots 0 and 2
    // give v0/o0, v0/o2, v1/o0, v1/o2. TakeResources counts through them in the same order, so
    // both loops must change together.
    b.Oscs.resize(size_t(b.VoiceCount * std::popcount(b.Slots)));
    size_t e = 0;
    for (int32_t v = 0; v < b.VoiceCount; ++v)
        for (int32_t o = 0; o < kOscCount; ++o)
            if (b.Slots & (1u << uint32_t(o)))
                TDSPPAMOsc::BuildResources(OscSettings[size_t(o)], *Info, needs[size_t(o)], held[size_t(o)],
                                           b.Oscs[e++].Fresh);
    if (b.VoiceFFT) {
        // Each voice gets an entry even when neither side needs new frames, because TakeResources
        // also uses it to hold the frames a filter gives up.
        b.FFTs.resize(size_t(b.VoiceCount));
        for (TResourceBatch::FFTEntry& f : b.FFTs)
            for (size_t side = 0; side < 2; ++side)
                if (b.VoiceFFT & (1u << side)) f.Fresh[side] = TVORNFFT::MakeFrames();
    }
    return b;
}

// Runs at the start of a block and installs a waiting batch. Settings may have changed since the
// build, so each oscillator's needs are asked for again; whatever does not fit is gathered in the
// two masks and requested anew at the end.
void TPAMSynth::TakeResources()
{
    ResourceVoices.store(int32_t(Voices.size()), std::memory_order_relaxed);
    ResourceSwap.Take([this](TResourceBatch& B) {
        uint32_t missing = 0, missingFFT = 0;
        size_t e = 0;
        const int32_t count = int32_t(Voices.size());
        for (int32_t v = 0; v < count; ++v) {
            auto& voice = static_cast<TDSPPAMVoice3&>(*Voices[size_t(v)]);
            // The pool may have changed size since the build. With a batch for 3 voices and 5
            // present, voices 3 and 4 have no entry and are only checked; with fewer voices
            // present the remaining entries go unused.
            const bool built = v < B.VoiceCount;
            for (int32_t o = 0; o < kOscCount; ++o) {
                const uint32_t bit = 1u << uint32_t(o);
                if (!(B.Slots & bit)) continue;
                TDSPPAMOsc& osc = voice.Oscs[size_t(o)];
                const TPAMOscNeeds n = osc.Needs();
                if (built) {
                    TResourceBatch::OscEntry& entry = B.Oscs[e++];
                    if (!osc.InstallResources(n, entry.Fresh, entry.Retired)) missing |= bit;
                } else if (!osc.Matches(n)) {
                    // A voice the window did not count yet: built with its pool, maybe before
                    // this change.
                    missing |= bit;
                }
                osc.MarkSelectionStale();
            }
            if (!B.VoiceFFT) continue;
            TVORNFFTFilter* filters[2] = {&voice.FFTL, &voice.FFTR};
            for (size_t side = 0; side < 2; ++side) {
                TVORNFFTFilter& f = *filters[side];
                const bool want = f.Settings->Enabled;
                if (f.HasFrames() == want) continue;
                TVORNFFT::TFrames* frames = !built ? nullptr
                                            : want ? &B.FFTs[size_t(v)].Fresh[side]
                                                   : &B.FFTs[size_t(v)].Retired[side];
                // Wanted frames with an empty ring were never built, as happens when the side was
                // not in the request, so they are asked for again. Unwanted frames are swapped
                // into the batch, not freed here. The visit bit keeps the mask nonzero when no new
                // side is needed, so that the next batch has entries to swap into.
                if (frames && (!want || !frames->InputRing.empty()))
                    f.SwapFrames(*frames);
                else
                    missingFFT |= kVisitVoiceFFT | (want ? 1u << side : 0);
            }
        }
        for (int32_t o = 0; o < kOscCount; ++o)
            if (B.Slots & (1u << uint32_t(o))) PublishHeld(o);
        if (missing || missingFFT) RequestResources(missing, missingFFT);
    });
}

void TPAMSynth::RecomputeGlide()
{
    Inherited::RecomputeGlide();
    for (TPAMOscSettings& s : OscSettings) {
        const float g = s.GlideAmt;
        if (g != 1.0f) {
            const float t = g * EffectiveGlideTime;
            s.GlideTime = t;
            s.GlideTimeInv = t != 0.0f ? 1.0f / t : 0.0f;
        } else {
            s.GlideTime = EffectiveGlideTime;
            s.GlideTimeInv = GlideRate;
        }
    }
}

// The release puts the card back on bank 0, and SetAllOscBanks must follow it: until then the
// oscillators are still set up for the bank that is gone.
void TPAMSynth::ClearLoadedBank()
{
    if (LoadedBank <= 0) {
        ShowInfoMessage("Cannot clear default bank.");
        return;
    }
    if (!ConfirmYesNo("Clear loaded bank?")) return;
    PamState->ReleaseOwnBank();
    LoadedBankFile.clear();
    PamState->SetAllOscBanks();
}

// The table a drawn wave slot feeds: 19 the string position, 20 the shape, 21 and 22 the two
// formant waves.
void TPAMSynth::WaveSlotAttached(int32_t Osc, int32_t Slot)
{
    if (Osc < 0 || Osc >= kOscCount || Slot < kFirstWaveSlot || Slot >= kOscEnvCount) return;
    TPAMOscSettings& s = OscSettings[size_t(Osc)];
    std::array<float, kWaveTablePoints>* tables[] = {&s.StringPositionTable, &s.ShapeTable, &s.Formant1Table,
                                                     &s.Formant2Table};
    // Only the formant slots have a wave kind; the other two pass 0, so a drawn object is used
    // whenever there is one.
    const int32_t kind = Slot == 21 ? int32_t(s.Formant1Wave) : Slot == 22 ? int32_t(s.Formant2Wave) : 0;
    {
        // The voices share these tables, so rewriting one takes the lock. The rebuild is requested
        // only after the lock is given back.
        cards::PluginLock lock(*this);
        RenderOscWaveTable(Slot, PamState->Envelope(CurrentProgram, Osc, Slot), kind,
                           tables[Slot - kFirstWaveSlot]->data());
    }
    RequestOscRebuild(Osc);
}

// ---- framework hooks ----

bool TPAMSynth::ProcessBlock()
{
    // Offered resources and players are taken before anything renders, so one block never mixes
    // old and new ones. They are taken even when the card is inactive or bypassed; only the sound
    // is skipped then, and the result is false.
    Resume();
    TakeResources();
    TakePlayers();
    bool sounding = false;
    if (Active) {
        // Only an oscillator on the audio input needs the connected cards; gathering them must
        // not count as the card's own silence either way.
        const int32_t idle = IdleBlocks;
        if (HasAudioInput) PullInputs();
        IdleBlocks = idle;
        if (!Bypassed) {
            Process();
            sounding = OutputSounding;
            if (sounding) ApplyOutputGain();
        }
    }
    ProducedSignal = sounding;
    Suspend();
    return sounding;
}

void TPAMSynth::Initialize()
{
    Inherited::Initialize();
    // The port counts must be set before AllocateAudioPorts is called.
    AudioInputCount = 2;
    AudioOutputCount = 1;
    AllocateAudioPorts();
    PreparePlayers();
}

void TPAMSynth::PreparePlayers()
{
    if (!Sampler) return;
    if (!ResourcesInPlace()) {
        // Blocks run: the banks only change on the window thread, and there the voices' players
        // are never grown under a lock a block would wait on.
        if (!plat::IsGuiThread()) return;
        const TSamplerPlayRoom room = TDSPSamplerInstr::PrepareBanks(*Sampler);
        if (PlayRoom.Holds(room)) return;
        // The oscillator settings point at PlayRoom, so it has to hold the new room before
        // OfferPlayers makes players from those settings.
        PlayRoom = room;
        OfferPlayers();
        return;
    }
    cards::PluginLock lock(*this);
    // An offer still waiting was made for the earlier room. It is withdrawn so that the next block
    // does not replace the players grown here.
    PlayerSwap.Withdraw();
    PlayRoom = TDSPSamplerInstr::PrepareBanks(*Sampler);
    ReservePlayers();
}

// Grows the existing players in place, so it belongs under the card lock with no block running, as
// PreparePlayers calls it. Oscillators without a sampler voice are passed over.
void TPAMSynth::ReservePlayers()
{
    for (int32_t v = 0; v < int32_t(Voices.size()); ++v)
        if (TDSPPAMVoice3* voice = PAMVoice(v))
            for (TDSPPAMOsc& o : voice->Oscs)
                if (o.SamplerVoice) o.SamplerVoice->Reserve(PlayRoom);
}

// The batch owns TDSPSamplerInstr objects through unique_ptr, whose destruction needs the complete
// type. Defining these members here, where that type is known, lets the header do with a forward
// declaration.
TPAMSynth::TPlayerBatch::TPlayerBatch() = default;
TPAMSynth::TPlayerBatch::~TPlayerBatch() = default;
TPAMSynth::TPlayerBatch::TPlayerBatch(TPlayerBatch&&) noexcept = default;
TPAMSynth::TPlayerBatch& TPAMSynth::TPlayerBatch::operator=(TPlayerBatch&&) noexcept = default;

// Makes one new player for each voice and each oscillator that plays a bank, voice by voice, in
// the order TakePlayers reads them.
void TPAMSynth::OfferPlayers()
{
    TPlayerBatch b;
    b.VoiceCount = std::max(ResourceVoices.load(std::memory_order_relaxed), 0);
    for (int32_t o = 0; o < kOscCount; ++o)
        if (TDSPPAMOsc::NeedsSamplerVoice(TDSPPAMOsc::NeedsOf(OscSettings[size_t(o)], *Info)))
            b.Slots |= 1u << uint32_t(o);
    if (!b.Slots || !b.VoiceCount) {
        // No voice plays a bank now: the players made from now on take the new room.
        PlayerSwap.Withdraw();
        return;
    }
    b.Players.reserve(size_t(b.VoiceCount * std::popcount(b.Slots)));
    for (int32_t v = 0; v < b.VoiceCount; ++v)
        for (int32_t o = 0; o < kOscCount; ++o)
            if (b.Slots & (1u << uint32_t(o)))
                b.Players.push_back(TDSPPAMOsc::MakeSamplerVoice(OscSettings[size_t(o)], *Info));
    PlayerSwap.Offer(std::move(b));
}

void TPAMSynth::TakePlayers()
{
    PlayerSwap.Take([this](TPlayerBatch& B) {
        // Entries are grouped by voice, so a smaller pool uses just the front of the list: of a
        // batch for 4 voices and 2 slots, 3 voices take the first 6 players. Voices beyond the
        // batch keep the player they have.
        const int32_t count = std::min(int32_t(Voices.size()), B.VoiceCount);
        size_t e = 0;
        for (int32_t v = 0; v < count; ++v)
            for (int32_t o = 0; o < kOscCount; ++o)
                if (B.Slots & (1u << uint32_t(o))) {
                    // The entry is counted even if the voice is missing, or the players after it
                    // would go to the wrong oscillators.
                    std::unique_ptr<TDSPSamplerInstr>& fresh = B.Players[e++];
                    if (Voices[size_t(v)])
                        static_cast<TDSPPAMVoice3&>(*Voices[size_t(v)]).Oscs[size_t(o)].RenewSamplerVoice(fresh);
                }
    });
}

int32_t TPAMSynth::Perform(int32_t Opcode, void* Data, float V1, float V2, float V3)
{
    if (Opcode != TSampler::kBanksChangedCode) return Inherited::Perform(Opcode, Data, V1, V2, V3);
    BanksChangedNow();
    return 0;
}

// Notes are stopped before the oscillators change banks. The mask has one bit per oscillator,
// which makes 255 for eight.
void TPAMSynth::TakeBanksChange()
{
    AllNotesOff(0);
    SetOscBanks((1u << uint32_t(kOscCount)) - 1);
}

void TPAMSynth::FlushMidiQueue()
{
    // A posted bank change is handled before the queue, so the notes waiting there start after the
    // change and are not cut off by it.
    TakePostedBanksChange();
    Inherited::FlushMidiQueue();
}

void TPAMSynth::KeyChanged()
{
    Inherited::KeyChanged();
    for (int32_t o = 0; o < kOscCount; ++o)
        ParameterChanged(OscParam(o, 5));
}

void TPAMSynth::ResetAllParameters()
{
    for (auto& image : Images)
        image->Clear();
    Inherited::ResetAllParameters();
}

void TPAMSynth::TriggerVoice(VoiceTriggerRecord& Record)
{
    const float wheel = ControllerState.Raw[1];
    Record.CardValues[0] = TriggerLevels[0];
    Record.CardValues[1] = TriggerLevels[1];
    // Velocity counts from 64 and the key from 60, so the middle of each range leaves the level
    // alone. Velocity 96 with an amount of 0.5 gives 1.25, key 72 with 0.5 gives 1.1; with the
    // wheel at 0 the product is 1.375. The values must be in the record before the inherited
    // trigger gets it.
    Record.CardValues[2] = (1.0f + float(Record.Velocity - 64) * TriggerLevels[2] / 64.0f) *
                           (1.0f + TriggerLevels[4] * wheel) *
                           (1.0f + float(Record.Key - 60) / 60.0f * TriggerLevels[3]);
    Inherited::TriggerVoice(Record);
    if (Record.IsLegato) return;
    // Notes come in the card's block, which owns the voices: the resets take no lock.
    const int32_t count = std::min(OscSettings[0].ModSourceCount, kOscCount);
    // A new note that is not legato restarts the enabled envelopes in every voice, not just in the
    // one it starts. Slots from 19 up are wave shapes and have no run to restart.
    for (int32_t o = 0; o < count; ++o)
        for (int32_t e = 0; e < kFirstWaveSlot; ++e) {
            if (!OscEnvOn[size_t(o)][size_t(e)]) continue;
            for (int32_t v = 0; v < int32_t(Voices.size()); ++v)
                if (TDSPPAMVoice3* voice = PAMVoice(v)) {
                    TMPEnvState& st = voice->Oscs[size_t(o)].EnvStates[size_t(e)];
                    if (st.Envelope) st.Envelope->ResetState(st);
                }
        }
}

void TPAMSynth::BuffersChanged()
{
    Inherited::BuffersChanged();
    SizeSendBuffers();
}

void TPAMSynth::SizeSendBuffers()
{
    // Sized for the longer of a whole block and a millisecond, plus the spare samples. The assign
    // also clears the buffers, so nothing from before the change is sent on.
    const size_t n = size_t(std::max(Info->BlockLength, Info->SamplesPerMs)) + kBlockSpareSamples;
    for (auto& b : SendBuffers)
        b.assign(n, 0.0f);
}

void TPAMSynth::ReleaseBuffers()
{
    for (auto& b : SendBuffers)
        std::vector<float>().swap(b);
    Inherited::ReleaseBuffers();
}

void TPAMSynth::FillOptionsMenu(TMenuItemModel& Menu)
{
    PamState->FillBankMenu(Menu);
    Inherited::FillOptionsMenu(Menu);
}

void TPAMSynth::FillOscPresetPopup(TMenuItemModel& Menu, int32_t Osc) { FillOscPresetMenu(*PamState, Menu, Osc); }
void TPAMSynth::FillMatrixPopup(TMenuItemModel& Menu, int32_t Matrix) { FillMatrixMenu(*this, Menu, Matrix); }
void TPAMSynth::FillComposePopup(TMenuItemModel& Menu, int32_t Osc) { FillComposeMenu(*this, Menu, Osc); }
void TPAMSynth::FillPeakResetPopup(TMenuItemModel& Menu, int32_t Osc) { FillPeakResetMenu(*this, Menu, Osc); }

// ---- stored forms ----

int64_t TPAMSynth::WriteChunk(TStream& Stream, bool SingleProgram)
{
    // The pictures and the bank belong to the whole card, so a single program is stored without
    // them, and ReadChunk does not look for them in that case.
    int64_t n = Inherited::WriteChunk(Stream, SingleProgram);
    if (!SingleProgram) n += PamState->WriteStateBlock(Stream);
    return n;
}

int64_t TPAMSynth::ReadChunk(TStream& Stream, int64_t Size, bool SingleProgram)
{
    const int64_t start = Stream.Position();
    const int64_t n = Inherited::ReadChunk(Stream, Size, SingleProgram);
    if (SingleProgram || n <= 0) return n;
    // A Size of 0 or less means that the length is unknown, and the rest of the stream may be
    // used. With Size 1000 and 900 bytes read, at most 100 are left for the state block; the
    // bounded stream keeps the reader from running into data behind the chunk.
    const int64_t left = Size > 0 ? std::min(Size - n, Stream.Remaining()) : Stream.Remaining();
    if (left <= 0) return n;
    TBoundedStream rest(Stream, left);
    try {
        const int64_t block = PamState->ReadStateBlock(rest);
        Stream.SetPosition(start + n + block);
        return n + block;
    } catch (const EStreamError&) {
        // A damaged state block keeps the pictures and the bank as they were.
        Stream.SetPosition(start + n);
        return n;
    }
}

int64_t TPAMSynth::WriteProgramChunk(int32_t Program, TStream& Stream)
{
    const int64_t n = Inherited::WriteProgramChunk(Program, Stream);
    return n + PamState->WriteProgramBlock(Program, Stream);
}

int64_t TPAMSynth::ReadProgramChunk(int32_t Program, TStream& Stream)
{
    const int64_t n = Inherited::ReadProgramChunk(Program, Stream);
    if (n <= 0) return n;
    // The reader puts the stream back where a damaged block began, so the inherited count still
    // matches the position. The program then keeps the objects and text it had.
    try {
        return n + PamState->ReadProgramBlock(Program, Stream);
    } catch (const EStreamError&) {
        return n;
    }
}

std::function<void()> TPAMSynth::ParseProgramExtras(int32_t Program, TStream& Stream)
{
    std::function<void()> inherited = Inherited::ParseProgramExtras(Program, Stream);
    // Parsing and committing are separate, so a chunk can be refused before anything is replaced.
    // The block is shared because std::function needs a copyable lambda and the block's
    // unique_ptrs cannot be copied. The commit moves the contents out, so the returned function is
    // good for one call.
    auto block = std::make_shared<TProgramDataBlock>();
    // A damaged block throws: the whole card chunk is then refused and nothing changes.
    if (!ParseProgramBlock(Stream, *block)) return inherited;
    return [this, Program, block, inherited] {
        if (inherited) inherited();
        PamState->CommitProgramBlock(Program, std::move(*block));
    };
}

void TPAMSynth::UpgradeProgram(int32_t Program, int32_t Version)
{
    UpgradeUniversalProgram(*this, Program, Version, [&] { Inherited::UpgradeProgram(Program, Version); });
}

void TPAMSynth::ProgramDataChanged()
{
    Inherited::ProgramDataChanged();
    if (!PamState) return;
    // The voices get the new program's objects first; the editors are bound again after that, so
    // they do not go on showing the previous program's.
    PamState->ApplyProgramData();
    RebindUniversalEditors(EditorUi);
}

void TPAMSynth::ClearProgramExtras(int32_t Program)
{
    Inherited::ClearProgramExtras(Program);
    if (PamState) PamState->ClearProgramData(Program);
}

bool TPAMSynth::CopyCurrentProgramTo(int32_t Destination)
{
    // The source is noted beforehand because after the inherited copy CurrentProgram is taken as
    // the destination. Read afterwards, source and target would be the same program.
    const int32_t from = CurrentProgram;
    if (!Inherited::CopyCurrentProgramTo(Destination)) return false;
    PamState->CopyProgramData(from, CurrentProgram);
    return true;
}

TDSPPLuginX** UniversalRizudUdivMain() { return (new TPAMSynth)->GetHandle(); }

} // namespace pam
