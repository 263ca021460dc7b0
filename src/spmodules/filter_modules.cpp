#include "spmodules/filter_modules.h"

#include "spmodules/glide_modules.h"
#include "spmodules/module_ports.h"

namespace {

constexpr int16_t kCutoffInput = 1;
constexpr int16_t kShapeInput = 2;

// What an unconnected input stands for; not the port defaults, which stored designs do not
// sound with.
constexpr float kUnconnectedCutoff = 1024.0f;
constexpr float kUnconnectedResonance = 0.00001f; // raised to the engine's lowest
constexpr float kUnconnectedBandwidth = 0.5f;

// Texts and help context of one filter type; ApplyFilterTexts finds the row by Type.
struct FilterRow {
    int32_t Type;
    const char* Name;
    const char* Caption;
    const char* Description;
    int32_t Help;
};

constexpr int32_t kBaseHelp = spm::kDefaultHelpContext;

constexpr FilterRow kFilters[] = {
    {109, "24DBLPFilter", "24DBLP1", "24 DB Lowpass resonant filter", 1203},
    {110, "24DBHPFilter", "24DBHP1", "24 DB Highpass filter", 1202},
    {111, "24DB_BPFilter", "24DB_BP1", "24 DB Bandpass filter", 1204},
    {142, "ButterWorthFilter1LP", "ButterworthLP1", "Butterworth lowpass resonant filter", kBaseHelp},
    {143, "ButterworthFilter1HP", "ButterworthHP1", "Butterworth highpass filter", kBaseHelp},
    {144, "ButterWorthFilter2LP", "BWLP2", "Butterworth lowpass filter", kBaseHelp},
    {145, "ButterWorthFilter2HP", "BWHP2", "Butterworth highpass filter", kBaseHelp},
    {146, "ButterWorthFilter2BP", "BWBP2", "Butterworth bandpass filter", kBaseHelp},
    {147, "ButterWorthFilter2BR", "BWBR2", "Butterworth band release filter", kBaseHelp},
    {151, "OnePoleFilterLP", "1PoleLP", "One pole lowpass filter", kBaseHelp},
    {152, "OnePoleFilterHP", "1PoleHP", "One pole highpass filter", kBaseHelp},
    {153, "OnePoleFilterLP4", "1PoleLP(4Stage)", "Four stage One pole lowpass filter", kBaseHelp},
    {154, "OnePoleFilterBP", "1PoleBP", "One pole bandpass filter", kBaseHelp},
    {155, "OnePoleFilterBR", "1PoleBR", "One pole bandreject filter", kBaseHelp},
};

using Routine = void (*)(TDSPControl&);

// Wraps a TDSPFilter method in a plain function of type Routine. The cast is unchecked, so Self
// must really be a TDSPFilter; UseFilterVariant ensures this by pairing the routine with a
// TDSPFilter's own address.
template <void (TDSPFilter::*Method)()> void Call(TDSPControl& Self) { (static_cast<TDSPFilter&>(Self).*Method)(); }
void PlainBlock(TDSPControl& Self) { Self.ProcessInputBuffer(); }
void PlainSample(TDSPControl& Self) { Self.ProcessInputSample(); }

// The block and sample forms of one variant. Rows of the table below follow the order of the enum,
// so a new variant needs its row at the same position.
struct VariantRoutines {
    Routine Block;
    Routine Sample;
};

// Indexed by spm::FilterVariant.
constexpr VariantRoutines kVariants[] = {
    {&PlainBlock, &PlainSample},
    {&Call<&TDSPFilter::ProcessCutoffModBlock>, &Call<&TDSPFilter::ProcessCutoffModSample>},
    {&Call<&TDSPFilter::ProcessResonanceModBlock>, &Call<&TDSPFilter::ProcessResonanceModSample>},
    {&Call<&TDSPFilter::ProcessBandwidthModBlock>, &Call<&TDSPFilter::ProcessBandwidthModSample>},
    {&Call<&TDSPFilter::ProcessCutoffResonanceModBlock>, &Call<&TDSPFilter::ProcessCutoffResonanceModSample>},
    {&Call<&TDSPFilter::ProcessCutoffBandwidthModBlock>, &Call<&TDSPFilter::ProcessBandwidthCutoffModSample>},
};

// The bounds test matters for filters built with two ports: asking them about the shape input
// gives false instead of reading past the end. A connected input that is not LiveCritical gives
// false too.
bool LiveAndCritical(const TSPBAse& M, int16_t Input)
{
    return Input < int16_t(M.Inputs.size()) && M.Inputs[size_t(Input)].Connected &&
           M.Inputs[size_t(Input)].LiveCritical;
}

// ---- equaliser ----

struct EQPort {
    const char* Label;
    const char* Name;
    const char* Description;
    float Min;
    float Max;
    float Default;
    float Step;
    // What the engine receives while nothing is connected, whereas Default goes to the port alone.
    // For Q the port says 2000 and the engine gets 0.1.
    float Unconnected;
};

constexpr EQPort kEQPorts[] = {
    {"In", "EQIn", "EQ Input", -128.0f, 127.0f, 0.0f, 1.0f, 0.0f},
    {"Frq", "EQFrq", "EQ center frequency", 1.0f, 32767.0f, 2000.0f, 10.0f, 2000.0f},
    {"Q", "EQ_Q", "EQ resonance", 1.0f, 32767.0f, 2000.0f, 10.0f, 0.1f},
    {"Low", "EQ Low", "EQ low frequency boost amount", -15.0f, 15.0f, 3.0f, 0.125f, 3.0f},
    {"Mid", "EQ Mid", "EQ Mid frequency boost amount", -15.0f, 15.0f, 3.0f, 0.125f, 3.0f},
    {"High", "EQ High", "EQ High frequency boost amount", -15.0f, 15.0f, 3.0f, 0.125f, 3.0f},
};
// Six at present. The array Last in ThreeBandEQNode and the cases of SetControl must grow along
// with the table, since loops up to this count index them.
constexpr int16_t kEQInputs = int16_t(std::size(kEQPorts));

// Input 0 is the audio signal and has no setter here, so it falls through to the default and is
// ignored.
void SetControl(TDSP3BandEQ& E, int16_t Input, float Value)
{
    switch (Input) {
    case 1:
        E.SetFrequency(Value);
        break;
    case 2:
        E.SetWidth(Value);
        break;
    case 3:
        E.SetLowGain(Value);
        break;
    case 4:
        E.SetMidGain(Value);
        break;
    case 5:
        E.SetHighGain(Value);
        break;
    default:
        break;
    }
}

} // namespace

// BandwidthMode matters only when R is set: it decides whether the third input modulates bandwidth
// or resonance. C alone gives CutoffMod in either mode, and C with R in bandwidth mode gives
// CutoffBandwidthMod.
spm::FilterVariant spm::SelectFilterVariant(bool C, bool R, bool BandwidthMode)
{
    if (C && R) return BandwidthMode ? FilterVariant::CutoffBandwidthMod : FilterVariant::CutoffResonanceMod;
    if (C) return FilterVariant::CutoffMod;
    if (R) return BandwidthMode ? FilterVariant::BandwidthMod : FilterVariant::ResonanceMod;
    return FilterVariant::Plain;
}

void spm::UseFilterVariant(TDSPFilter& E, FilterVariant Variant)
{
    const VariantRoutines& r = kVariants[size_t(Variant)];
    // Both routines keep the engine's address, so the engine must stay where it is for as long as
    // they can be called. They are replaced together so that block and sample processing follow
    // the same variant.
    E.BlockRoutine = {r.Block, &E};
    E.SampleRoutine = {r.Sample, &E};
}

// ---- filters ----

TSPFilter::TSPFilter()
{
    Name = "Filter";
    Caption = "Filter";
    Description.clear();
}

void TSPFilter::BuildPorts(int16_t Count, bool Resonance)
{
    SetPortCounts(Count, 1);
    spm::SetPortTexts(Input(0), "In", "Audio In", "Audio to be filtered", 8, -255.0f, 255.0f, 0.0f, 1.0f);
    spm::SetPortTexts(Input(kCutoffInput), "FC", "Cutoff", "Filter Cutoff frequency in hertz", 8, 1.0f, 22000.0f,
                      4000.0f, 1.0f);
    // With a count of 2 the shape port does not exist, and touching it would go out of range.
    if (Count > kShapeInput) {
        if (Resonance)
            spm::SetPortTexts(Input(kShapeInput), "Q", "Resonance",
                              "Resonance amount that will be applied to the filter process. Valid range is 0 thru 1", 8,
                              0.0f, 1.0f, 0.0f, 0.01f);
        else
            spm::SetPortTexts(Input(kShapeInput), "B", "Bandwidth", "Bandwidth . 0..1", 8, 0.0f, 1.0f, 0.0f, 0.001f);
    }
    Output(0).Label = "Out";
    Output(0).Name = "Filter Output";
    Output(0).Description = "Output of filter , audio filtered to input settings";
}

// A type without a row leaves the module's texts and ModuleType as they were.
void spm::ApplyFilterTexts(TSPBAse& M, int32_t Type)
{
    for (const FilterRow& r : kFilters)
        if (r.Type == Type) {
            M.ModuleType = Type;
            M.Name = r.Name;
            M.Caption = r.Caption;
            M.Description = r.Description;
            M.HelpContext = r.Help;
            return;
        }
}

void TSPFilter::ApplyUnconnected(TDSPFilter& E, int16_t Input)
{
    switch (Input) {
    case 0:
        E.SetInput(0.0f);
        break;
    case kCutoffInput:
        E.SetCutoff(kUnconnectedCutoff);
        break;
    // Sets both quantities without asking for the mode, as one shape input stands for either of
    // them.
    case kShapeInput:
        E.SetResonance(kUnconnectedResonance);
        E.SetBandwidth(kUnconnectedBandwidth);
        break;
    default:
        break;
    }
}

// Goes by the connection list, so an input with a connection of any kind keeps what its source
// delivers. A voice without an engine is skipped.
void TSPFilter::ConfigureEngine(int16_t Voice)
{
    TDSPFilter* e = FilterEngine(Voice);
    if (!e) return;
    for (int16_t i = 0; i < InputCount(); ++i)
        if (Input(i).Connections.empty()) ApplyUnconnected(*e, i);
}

void TSPFilter::ResetInputValue(int16_t Index)
{
    TSignalProcessor::ResetInputValue(Index);
    for (int16_t v = 0; v < VoiceCount; ++v)
        if (TDSPFilter* e = FilterEngine(v)) ApplyUnconnected(*e, Index);
}

// A pushed resonance or bandwidth (a fader on Q) goes to the engine as well: the plain
// routines never read that input, so it would be lost otherwise.
void TSPFilter::NonCriticalInputChanged(TSPPushRecord& Record)
{
    if (TDSPFilter* e = FilterEngine(Record.Voice)) {
        if (Record.Input == kCutoffInput) e->SetCutoff(Record.Value);
        if (Record.Input == kShapeInput) {
            if (BandwidthMode)
                e->SetBandwidth(Record.Value);
            else
                e->SetResonance(Record.Value);
        }
    }
    // Runs even when the voice has no engine, so the base still learns of the change.
    TSignalProcessor::NonCriticalInputChanged(Record);
}

void TSPFilter::UpdateEngineFlags()
{
    TSignalProcessor::UpdateEngineFlags();
    // Variant is kept on the module and applied to the engines of all voices, so they run the same
    // routines.
    Variant = spm::SelectFilterVariant(LiveAndCritical(*this, kCutoffInput), LiveAndCritical(*this, kShapeInput),
                                       BandwidthMode);
    for (int16_t v = 0; v < VoiceCount; ++v)
        if (TDSPFilter* e = FilterEngine(v)) spm::UseFilterVariant(*e, Variant);
}

// ---- three-band equaliser ----

void spm::ThreeBandEQNode::ReadControls(int32_t Index)
{
    for (int16_t k = 1; k < kEQInputs; ++k) {
        if ((Reads & (1u << k)) == 0) continue;
        const float x = Inputs[k][Index];
        // Last starts as NaN, which equals nothing, so the first reading always reaches the
        // setter. After that, a steady 2000 on the frequency input costs one comparison.
        if (x == Last[k]) continue;
        Last[k] = x;
        SetControl(*this, k, x);
    }
}

void spm::ThreeBandEQNode::ProcessInputBuffer()
{
    // Reads above 1 means that some control bit is set, since bit 0 belongs to the signal. The
    // first sample of the block stands for the whole block, so faster control changes within it
    // are not followed.
    if (Reads > 1) ReadControls(0);
    TDSP3BandEQ::ProcessInputBuffer();
}

void spm::ThreeBandEQNode::ProcessInputSample()
{
    // In sample mode the controls are read at the current sample, ahead of the processing that
    // uses them.
    if (Reads > 1) ReadControls(CurrentSampleIndex);
    TDSP3BandEQ::ProcessInputSample();
}

TSP3BandEQ::TSP3BandEQ()
{
    SetPortCounts(kEQInputs, 1);
    for (int16_t i = 0; i < kEQInputs; ++i) {
        const EQPort& p = kEQPorts[i];
        spm::SetPortTexts(Input(i), p.Label, p.Name, p.Description, 8, p.Min, p.Max, p.Default, p.Step);
    }
    Output(0).Label = "Out";
    Output(0).Name = "EQ Out";
    ModuleType = kThreeBandEQType;
    Name = "3BandEQ";
    Caption = "3BandEQ";
    Description = "3 Band Equalizer";
    HelpContext = 1209;
}

void TSP3BandEQ::Apply(TDSP3BandEQ& E, int16_t Input, float Value)
{
    if (Input == 0) {
        E.SetInput(Value);
        // An engine with an input block gets the value there as well, so that block processing
        // does not go on with old samples.
        if (E.InputBlock) E.FillInputBlock(Value);
        return;
    }
    SetControl(E, Input, Value);
}

void TSP3BandEQ::ApplyUnconnected(TDSP3BandEQ& E, int16_t Input)
{
    // The range test guards the table, as Input may be any port number a caller passes.
    if (Input >= 0 && Input < kEQInputs) Apply(E, Input, kEQPorts[Input].Unconnected);
}

void TSP3BandEQ::ConfigureEngine(int16_t Voice)
{
    spm::ThreeBandEQNode* e = EQEngine(Voice);
    if (!e) return;
    for (int16_t i = 0; i < InputCount(); ++i)
        if (Input(i).Connections.empty()) ApplyUnconnected(*e, i);
}

void TSP3BandEQ::ResetInputValue(int16_t Index)
{
    TSPAlwaysCritical::ResetInputValue(Index);
    for (int16_t v = 0; v < VoiceCount; ++v)
        if (spm::ThreeBandEQNode* e = EQEngine(v)) ApplyUnconnected(*e, Index);
}

void TSP3BandEQ::UpdateEngineFlags()
{
    TSPAlwaysCritical::UpdateEngineFlags();
    // Clears bit 0 because the signal is no control. Live inputs 0, 1 and 3 give 0b1011, which
    // becomes 0b1010.
    const uint32_t reads = spm::LiveInputBits(*this) & ~1u;
    for (int16_t v = 0; v < VoiceCount; ++v)
        if (spm::ThreeBandEQNode* e = EQEngine(v)) e->Reads = reads;
}

void TSP3BandEQ::NonCriticalInputChanged(TSPPushRecord& Record)
{
    // Input 0 is left to the base, because SetControl covers the controls alone.
    if (spm::ThreeBandEQNode* e = EQEngine(Record.Voice); e && Record.Input >= 1)
        SetControl(*e, Record.Input, Record.Value);
    TSPAlwaysCritical::NonCriticalInputChanged(Record);
}

void TSP3BandEQ::SetPulledValue(int16_t Input, int16_t Voice, float Value)
{
    TSPAlwaysCritical::SetPulledValue(Input, Voice, Value);
    spm::ThreeBandEQNode* e = EQEngine(Voice);
    // The range tests stand before the look into Last, which has six entries. Sharing Last with
    // ReadControls means that a value already read from a block is not set again when it is
    // pulled.
    if (!e || Input < 1 || Input >= kEQInputs || Value == e->Last[Input]) return;
    e->Last[Input] = Value;
    SetControl(*e, Input, Value);
}
