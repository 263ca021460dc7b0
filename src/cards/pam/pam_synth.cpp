#include "cards/pam/pam_synth.h"

#include "cards/pam/pam_param_table.h"
#include "cards/pam/pam_presets.h"
#include "cards/pam/pam_state.h"

#include <algorithm>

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

struct Dest {
    int16_t Param;
    const char* Name;
};

constexpr Dest kFilterDests[] = {
    {36, "Flt1-C"},       {37, "Flt1-Q"},       {38, "F1t1-B"},       {39, "Flt1-Env1"},    {40, "Flt1-Env2"},
    {41, "Flt1-LFO1"},    {42, "Flt1-LFO2"},    {43, "Flt1-LFO3"},    {6493, "RFlt1-C"},    {6494, "RFlt1-Q"},
    {6495, "RF1t1-B"},    {6496, "RFlt1-Env1"}, {6497, "RFlt1-Env2"}, {6498, "RFlt1-LFO1"}, {6499, "RFlt1-LFO2"},
    {6500, "RFlt1-LFO3"}, {46, "Flt2-C"},       {47, "Flt2-Q"},       {48, "Flt2-B"},       {49, "Flt2-Env1"},
    {50, "Flt2-Env2"},    {51, "Flt2-LFO1"},    {52, "Flt2-LFO2"},    {53, "Flt2-LFO3"},    {6503, "RFlt2-C"},
    {6504, "RFlt2-Q"},    {6505, "RFlt2-B"},    {6506, "RFlt2-Env1"}, {6507, "RFlt2-Env2"}, {6508, "RFlt2-LFO1"},
    {6509, "RFlt2-LFO2"}, {6510, "RFlt2-LFO3"},
};
constexpr Dest kShapeDests[] = {{147, "ShapeA"}, {6512, "RShapeA"}};
constexpr Dest kLfoDests[] = {{134, "LFO1-FRQ"}, {136, "LFO1-Amp"}, {138, "LFO2-Frq"},
                              {140, "LFO2-Amp"}, {142, "LFO3-Frq"}, {144, "LFO3-Amp"}};
constexpr Dest kSeqEnvDests[] = {
    {6721, "Seq1Gate"},      {6722, "Seq1Lvl"},    {6724, "Seq1Pitch"},   {6790, "Seq2Gate"},
    {6791, "Seq2Lvl"},       {6793, "Seq2Pitch"},  {6718, "Seq1Len"},     {6719, "Seq1LenF"},
    {6720, "Seq1Swing"},     {6725, "Seq1Glide"},  {6738, "Seq1GateOn"},  {6736, "Seq1GateOff"},
    {6735, "Seq1StepLevel"}, {6787, "Seq2Len"},    {6788, "Seq2LenF"},    {6789, "Seq2Swing"},
    {6794, "Seq2Glide"},     {6807, "Seq2GateOn"}, {6805, "Seq2GateOff"}, {6804, "Seq2StepLevel"},
    {24, "Env1ScaleTo"},     {7146, "Env1Speed"},  {17, "Env1Attack"},    {18, "Env1Decay"},
    {19, "Env1Sustain"},     {20, "Env1Release"},  {33, "Env2ScaleTo"},   {7147, "Env2Speed"},
    {25, "Env2Delay"},       {26, "Env2Attack"},   {27, "Env2Decay"},     {28, "Env2Sustain"},
    {29, "Env2Release"},
};
constexpr Dest kHead2[] = {{11, "Pitch"},      {10, "Gain"},       {15, "Glide"}, {6263, "GlidePitchAmt"},
                           {6261, "PortaKey"}, {6262, "PortaVel"}, {1, "Pan"},    {6266, "FMAmp"},
                           {6272, "RMAmp"},    {6280, "SynchAmp"}};
constexpr Dest kFlt34Dests[] = {{57, "Flt3-C"},  {58, "Flt3-Q"},  {59, "Flt3-B"},  {64, "RFlt3-C"},
                                {65, "RFlt3-Q"}, {66, "RFlt3-B"}, {72, "Flt4-C"},  {73, "Flt4-Q"},
                                {74, "Flt4-B"},  {79, "RFlt4-C"}, {80, "RFlt4-Q"}, {81, "RFlt4-B"}};
constexpr Dest kPitchDests2[] = {
    {640, "PAM Freq"}, {127, "PShiftCrs"}, {129, "PShiftFrq"}, {131, "PShiftCrsR"}, {133, "PShiftFrqR"}};
constexpr Dest kFFTDests2[] = {
    {6257, "GSpeed"},        {123, "FFTFltSmooth"},   {124, "FFTFltSmoothR"},   {93, "FFTFltCutoff"},
    {94, "FFTFltCutoffR"},   {97, "FFTFltBandwidth"}, {98, "FFTFltBandwidthR"}, {101, "FFTFltFrqBase"},
    {102, "FFTFltFrqBaseR"}, {103, "FFTFltFrqRange"}, {104, "FFTFltFrqRangeR"},
};
constexpr Dest kXYDests2[] = {{7180, "X1"},   {7183, "Y1"},   {7187, "X2"},   {7190, "Y2"},
                              {7194, "X3"},   {7197, "Y3"},   {7202, "ADX1"}, {7205, "ADY1"},
                              {7210, "ADX2"}, {7213, "ADY2"}, {7218, "ADX3"}, {7221, "ADY3"}};
// Per oscillator: the name after the "O"n prefix and the offset from the slot's base.
constexpr Dest kOscDests2[] = {
    {177, "Pitch"},
    {175, "Pan"},
    {174, "Amt"},
    {193, "Scale"},
    {213, "ESpd"},
    {196, "-Delay"},
    {265, "-Flt1C"},
    {266, "-Flt1Q"},
    {267, "-Flt1B"},
    {274, "-Flt2C"},
    {275, "-Flt2Q"},
    {276, "-Flt2B"},
    {283, "-Flt3C"},
    {284, "-Flt3Q"},
    {285, "-Flt3B"},
    {292, "-Flt4C"},
    {293, "-Flt4Q"},
    {294, "-Flt4B"},
    {404, "-SrcFltC"},
    {405, "-SrcFltQ"},
    {406, "-SrcFltB"},
    {321, "-DstGain"},
    {328, "-DstDryWet"},
    {370, "-VWSSpeed"},
    {372, "-VWSReadSpeed"},
    {374, "-VWSWaveLen"},
    {375, "-VWSPitch"},
    {603, "-ImgSpeed"},
    {605, "-ImgReadSpeed"},
    {602, "-ImgWaveLen"},
    {530, "-StrFlt1"},
    {539, "-StrFlt2"},
    {509, "-StrDamp"},
    {508, "-StrLen"},
    {530, "-StrFlt1C"},
    {531, "-StrFlt1Q"},
    {532, "-StrFlt1B"},
    {539, "-StrFlt2C"},
    {540, "-StrFlt2Q"},
    {541, "-StrFlt2B"},
    {222, "-AudInCrs"},
    {224, "-AudInFrqT"},
    {225, "-AudInShft"},
    {216, "-PShftCrs"},
    {218, "-PShftFrq"},
    {335, "-DynPW"},
    {336, "-DynCurve"},
    {337, "-DynSkew"},
    {339, "-DynSpeed"},
    {341, "-DynLen"},
    {338, "-DynPhase"},
    {722, "-Formant1Tune"},
    {726, "-Formant2Tune"},
    {718, "-Formant Base"},
    {719, "-Formant Range"},
    {720, "-Formant Track"},
    {549, "-PipeATune"},
    {553, "-PipeBTune"},
    {559, "-PipeDecay"},
    {560, "-PipeDamp"},
    {558, "-PipeFbkAddOffset"},
    {569, "-PipeFlt1C"},
    {570, "-PipeFlt1Q"},
    {571, "-PipeFlt1B"},
    {578, "-PipeFlt2C"},
    {579, "-PipeFlt2Q"},
    {580, "-PipeFlt2B"},
    {587, "-PipeInFlt1C"},
    {588, "-PipeInFlt1Q"},
    {589, "-PipeInFlt1B"},
    {318, "-FFTSmooth"},
    {303, "-FFTCutoff"},
    {305, "-FFTBandw"},
    {307, "-FFTFrqBase"},
    {308, "-FFTFrqRange"},
};
constexpr const char* kEnv17Names[] = {"Amp", "Pitch", "Cutoff"};
constexpr const char* kEnv9Names[] = {"Flt2",    "Flt3",  "Flt4",  "Pan",    "Mod",      "PAMAmp", "FXSend", "DrySend",
                                      "FmntFrq", "Fmnt1", "Fmnt2", "FXSend", "DistGain", "FFTFlt", "SrcFlt", "Pluck"};

void Add(std::vector<zrp::ModDest>& L, int32_t Param, std::string Name)
{
    L.push_back({int16_t(Param), std::move(Name)});
}

template <size_t N> void AddAll(std::vector<zrp::ModDest>& L, const Dest (&D)[N])
{
    for (const Dest& d : D)
        Add(L, d.Param, d.Name);
}

} // namespace

std::vector<zrp::ModDest> UniversalDests1()
{
    std::vector<zrp::ModDest> l;
    Add(l, 11, "Tune");
    Add(l, 10, "Gain");
    Add(l, 1, "Pan");
    for (int32_t n = 1; n <= kOscCount; ++n) {
        const int32_t b = (n - 1) * kOscParamStride;
        const std::string p = "Osc" + std::to_string(n);
        Add(l, b + 177, p + "Pitch");
        Add(l, b + 175, p + "Pan");
        Add(l, b + 174, p + "Amt");
        Add(l, b + 193, p + "Scale");
        Add(l, b + 722, p + "Formant1");
        Add(l, b + 726, p + "Formant2");
    }
    AddAll(l, kFilterDests);
    AddAll(l, kShapeDests);
    AddAll(l, kLfoDests);
    AddAll(l, kSeqEnvDests);
    return l;
}

std::vector<zrp::ModDest> UniversalDests2()
{
    std::vector<zrp::ModDest> l;
    AddAll(l, kHead2);
    AddAll(l, kFilterDests);
    AddAll(l, kFlt34Dests);
    AddAll(l, kShapeDests);
    AddAll(l, kPitchDests2);
    AddAll(l, kLfoDests);
    AddAll(l, kSeqEnvDests);
    AddAll(l, kFFTDests2);
    for (int32_t k = 1; k <= 5; ++k) {
        Add(l, 104 + k, "FFTFltBand" + std::to_string(k));
    }
    for (int32_t k = 1; k <= 5; ++k) {
        Add(l, 109 + k, "FFTFltBand" + std::to_string(k) + "R");
    }
    Add(l, 153, "DistGain");
    Add(l, 160, "DistDryWet");
    AddAll(l, kXYDests2);
    for (int32_t n = 1; n <= kOscCount; ++n) {
        const int32_t b = (n - 1) * kOscParamStride;
        const std::string p = "O" + std::to_string(n);
        for (const Dest& d : kOscDests2)
            Add(l, b + d.Param, p + d.Name);
        for (int32_t k = 1; k <= 5; ++k)
            Add(l, b + 308 + k, p + "-FFTBand" + std::to_string(k));
        for (int32_t k = 0; k < 3; ++k) {
            const std::string e = "Osc" + std::to_string(n) + kEnv17Names[k] + "Env";
            Add(l, b + 739 + 17 * k, e + "-Amp");
            Add(l, b + 740 + 17 * k, e + "-Spd");
        }
        for (int32_t j = 0; j < 16; ++j) {
            const std::string e = p + kEnv9Names[j] + "Env";
            Add(l, b + 790 + 9 * j, e + "-Amp");
            Add(l, b + 791 + 9 * j, e + "-Spd");
        }
    }
    return l;
}

TPAMSynth::TPAMSynth()
{
    // Its LFO waveforms and envelope curves change in its blocks.
    dsp::PrepareSharedTables();
    // Before the layers size anything from it: the extra envelopes in use, which are the
    // engine's voice envelopes (its oscillator envelopes stay unused here).
    Roles.SetVoiceEnvShown(kExtraEnvCount);
    SetRateConstants();
    Sampler = GlobalSampler();
    ProgramEnvelopes.assign(size_t(kProgramCount * kOscCount * kOscEnvCount), nullptr);
    ProgramValueMaps.assign(size_t(kProgramCount * kOscCount * 4), nullptr);
    ImageSlots.fill(-1);
    ImageValues.fill(0);
    VoiceFilterMode = 1;
    HelpFile = fnd::DataPath("help/universal.chm");
    {
        cards::PluginLock lock(*this);
        if (Sampler && Sampler->Banks.Count() == 0) Sampler->LoadDefaultBank("SAMPLERBANKFX");
    }
    LoadedBankFile.clear();
    TVORNFFT::InitFFTSettings(FFTSettingsL);
    TVORNFFT::InitFFTSettings(FFTSettingsR);
    for (int32_t i = 0; i < kImageCount; ++i) {
        auto image = std::make_unique<TVORNImage>();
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
constexpr int32_t kPeakWaveOffset = Off(OscOffset::PAM1Wave), kPeakAmpOffset = Off(OscOffset::PAM1Amp),
                  kPeakPhaseOffset = Off(OscOffset::PAM1Phase);
} // namespace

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
                    p->SetAmplitude(LevelToLin(GetParameter(base + kPeakAmpOffset) * 0.001f));
                    p->SetStartPhase(float(GetParameterInt(base + kPeakPhaseOffset)) / 1000.0f);
                }
        o.SetBuffered(true);
    }
    return v;
}

void TPAMSynth::ApplyOscResources(int32_t Slot)
{
    if (Slot < 0 || Slot >= kOscCount) return;
    cards::PluginLock lock(*this);
    for (int32_t v = 0; v < int32_t(Voices.size()); ++v)
        if (TDSPPAMVoice3* voice = PAMVoice(v)) {
            TDSPPAMOsc& o = voice->Oscs[size_t(Slot)];
            o.ApplyResources();
            o.MarkSelectionStale();
            // Serves the marks here (a sampler set-up among them), not in the next render.
            o.Prepare();
        }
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
    const int32_t kind = Slot == 21 ? int32_t(s.Formant1Wave) : Slot == 22 ? int32_t(s.Formant2Wave) : 0;
    {
        cards::PluginLock lock(*this);
        RenderOscWaveTable(Slot, PamState->Envelope(CurrentProgram, Osc, Slot), kind,
                           tables[Slot - kFirstWaveSlot]->data());
    }
    RequestOscRebuild(Osc);
}

// ---- framework hooks ----

bool TPAMSynth::ProcessBlock()
{
    Resume();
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
    AudioInputCount = 2;
    AudioOutputCount = 1;
    AllocateAudioPorts();
    PreparePlayers();
}

void TPAMSynth::PreparePlayers()
{
    if (!Sampler) return;
    cards::PluginLock lock(*this);
    PlayRoom = TDSPSamplerInstr::PrepareBanks(*Sampler);
    for (int32_t v = 0; v < int32_t(Voices.size()); ++v)
        if (TDSPPAMVoice3* voice = PAMVoice(v))
            for (TDSPPAMOsc& o : voice->Oscs)
                if (o.SamplerVoice) o.SamplerVoice->Reserve(PlayRoom);
}

int32_t TPAMSynth::Perform(int32_t Opcode, void* Data, float V1, float V2, float V3)
{
    if (Opcode != TSampler::kBanksChangedCode) return Inherited::Perform(Opcode, Data, V1, V2, V3);
    AllNotesOff(0);
    SetAllOscBanks();
    return 0;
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
    Record.CardValues[2] = (1.0f + float(Record.Velocity - 64) * TriggerLevels[2] / 64.0f) *
                           (1.0f + TriggerLevels[4] * wheel) *
                           (1.0f + float(Record.Key - 60) / 60.0f * TriggerLevels[3]);
    Inherited::TriggerVoice(Record);
    if (Record.IsLegato) return;
    // Notes come in the card's block, which owns the voices: the resets take no lock.
    const int32_t count = std::min(OscSettings[0].ModSourceCount, kOscCount);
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
    int64_t n = Inherited::WriteChunk(Stream, SingleProgram);
    if (!SingleProgram) n += PamState->WriteStateBlock(Stream);
    return n;
}

int64_t TPAMSynth::ReadChunk(TStream& Stream, int64_t Size, bool SingleProgram)
{
    const int64_t start = Stream.Position();
    const int64_t n = Inherited::ReadChunk(Stream, Size, SingleProgram);
    if (SingleProgram || n <= 0) return n;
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
    try {
        return n + PamState->ReadProgramBlock(Program, Stream);
    } catch (const EStreamError&) {
        return n;
    }
}

std::function<void()> TPAMSynth::ParseProgramExtras(int32_t Program, TStream& Stream)
{
    std::function<void()> inherited = Inherited::ParseProgramExtras(Program, Stream);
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
    const int32_t from = CurrentProgram;
    if (!Inherited::CopyCurrentProgramTo(Destination)) return false;
    PamState->CopyProgramData(from, CurrentProgram);
    return true;
}

TDSPPLuginX** UniversalRizudUdivMain() { return (new TPAMSynth)->GetHandle(); }

} // namespace pam
