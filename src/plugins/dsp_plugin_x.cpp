/*
 * Implements the layer between the card root and the concrete cards: shared framework parameters
 * such as volume, pan, mute, solo and bypass, output gains, song time, themes, settings, folders,
 * and the load and level meters. The constructor sets defaults and ports; Initialize then builds
 * panels, descriptors, values, programs and the controller map, in that order. A changed value
 * arrives in ParameterChanged, which derives volume and pan and hands them to ComputeGains, whose
 * targets and ramp steps the gain pass uses. Process-wide options live in atomics that a card
 * consults when its own setting is 0. The timing code at the top measures chains of blocks per
 * thread, and CheckLoad judges the resulting spans.
 */
#include "plugins/dsp_plugin_x.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>

#include "dsp/mp_envelope_data.h"
#include "dsp/value_maps.h"
#include "foundation/conversions.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/hot_code.h"
#include "foundation/settings.h"
#include "foundation/stream_helpers.h"
#include "foundation/streams.h"
#include "platform/cycle_counter.h"
#include "plugins/control_rows.h"
#include "plugins/param_kind.h"
#include "themes/gui_control.h"

using fnd::IncludeSlash;
using fnd::TrimBlanks;

namespace cards {
// A card's own ModResolution wins over this value, except that 255 here forces resolution 1 on the
// card.
std::atomic<int32_t> GlobalModResolution{1};
std::atomic<int32_t> GlobalTempoSync{2};
// 100 leaves each card on its DefaultTheme; 101 to 105 select theme index 0 to 4.
std::atomic<int32_t> GlobalTheme{100};
std::atomic<bool> MetersEnabled{true};
// At the largest value no block can exceed the limit, so the load guard stays idle until a limit
// is set.
std::atomic<int64_t> BlockLoadLimit{INT64_MAX};
// Negative means no override; see GetVoiceCount for how a set value meets a card's own voice
// parameter.
std::atomic<int32_t> VoiceOverride{-1};
std::atomic<int32_t> LiveCardCount{0};
// The chain of the cards that run on this thread and its counter's rate; see LoadTimingChain.
constinit thread_local LoadChainState ThreadChain;
constinit thread_local CounterRate ThreadCounterRate;

namespace {
constexpr const char* kOptionsSection = "INTERNALPLUGS";

// The static local asks the platform once per process, so the hot path pays only for the
// initialised check.
bool CounterUsable()
{
    static const bool usable = plat::CycleCounterInvariant();
    return usable;
}

constexpr std::string_view kSettingsExtraTag = "dXPx";
constexpr double kDefaultTempo = 100.0;

// The options are read once, by the first card made; foldersLock guards the three strings below,
// which the getters copy out.
std::once_flag optionsOnce;
std::mutex foldersLock;
std::string envelopeFolder, mapsFolder, ccMapsFolder;

// The error code overload keeps a failed creation from throwing. The path is returned whether or
// not the folder exists.
std::string MakeFolder(const std::string& Path)
{
    std::error_code ec;
    std::filesystem::create_directories(Path, ec);
    return Path;
}
} // namespace

// Takes one paired reading of the steady clock and the counter, and derives the rate as the
// average since the origin. For example, 60,000,000 ticks over 20 ms give 0.333 ns per tick, a 3
// GHz counter.
void UpdateCounterRate(CounterRate& Rate, int64_t Ns, int64_t Ticks)
{
    constexpr int64_t kLeastSpan = 20'000'000, kOriginLife = 1'000'000'000;
    const int64_t ns = Ns - Rate.OriginNs, ticks = Ticks - Rate.OriginTicks;
    if (!Rate.Started || ns < 0 || ticks <= 0) {
        // A first reading, or a clock or counter that went back or stood still.
        Rate = {true, Ns, Ticks, 0};
        return;
    }
    // Over a shorter span the delay between the two reads would weigh too much, so the previous
    // rate stays in force.
    if (ns >= kLeastSpan) {
        const double perTick = double(ns) / double(ticks);
        // Counters tick between 10 MHz and 100 GHz; anything else is no time-stamp counter.
        Rate.NsPerTick = perTick > 0.01 && perTick < 100 ? perTick : 0;
    }
    // Moving the origin lets the rate follow drift. NsPerTick is kept, so it remains known while
    // the new span is still under 20 ms.
    if (ns >= kOriginLife) {
        Rate.OriginNs = Ns;
        Rate.OriginTicks = Ticks;
    }
}

// Finds the largest tick count that CounterToNs still puts at or under the limit, so that
// comparing ticks gives the same verdict as converting each span. A limit of 1000 ns at 0.3 ns per
// tick starts the search at 3333, and the two loops settle whatever rounding the conversion does.
int64_t TicksWithinNs(int64_t LimitNs, double NsPerTick)
{
    // No span converts below 0 ns; at no rate every span is 0 ns.
    if (LimitNs < 0) return INT64_MIN;
    // Written as a negated comparison so that a NaN rate is caught along with zero and negative
    // ones.
    if (!(NsPerTick > 0)) return INT64_MAX;
    // Spans of 2^53 ticks, or near 2^63 ns, are beyond any block (and beyond exact doubles).
    constexpr double kLongest = 9007199254740992.0, kLongestNs = 9.2e18;
    const double estimate = double(LimitNs) / NsPerTick;
    // The margin of two ticks keeps the conversion of t + 1 in the loop below within the range of
    // a 64-bit integer.
    if (estimate >= kLongest || double(LimitNs) + 2 * NsPerTick >= kLongestNs) return INT64_MAX;
    // The conversion grows with the ticks: step from the estimate to the last count within.
    int64_t t = int64_t(estimate);
    while (t > 0 && CounterToNs(t, NsPerTick) > LimitNs)
        --t;
    while (CounterToNs(t + 1, NsPerTick) <= LimitNs)
        ++t;
    return t;
}

// Stores the 50 ms read interval in ticks, so that whether a read is due can be decided from the
// counter alone: at 0.5 ns per tick it is 100,000,000 ticks. With no known rate the span is 0.
void NoteSteadyClockRead(CounterRate& Rate, int64_t Ticks)
{
    constexpr int64_t kReadEveryNs = 50'000'000;
    Rate.ReadTicks = Ticks;
    Rate.ReadSpanTicks = Rate.NsPerTick > 0 ? int64_t(double(kReadEveryNs) / Rate.NsPerTick) : 0;
}

// Opens a chain that is timed card by card. It prefers the counter alone, reads both clocks when
// the rate needs refreshing, and falls back to steady-clock nanoseconds when the counter is
// unusable or its rate unknown.
TLV_HOT void LoadTimingChain::OpenTimed(uint32_t Ms)
{
    LoadChainState& c = ThreadChain;
    const bool counter = CounterUsable();
    CounterRate& rate = ThreadCounterRate;
    c.Schedule.LastTimedMs = Ms;
    c.Schedule.SinceTimed = 0;
    if (counter) {
        const int64_t ticks = plat::CycleCounter();
        // No read of the steady clock is due only while the counter's rate is known.
        if (!ChainReadsSteadyClock(rate, ticks)) {
            c.Schedule.MaySkip = true;
            // The steady clock was not read on this path, hence the 0 in its place.
            Open(c, ticks, 0, Ms, true, true);
            return;
        }
    }
    // The two reads stand next to each other because UpdateCounterRate treats them as one instant;
    // work placed between them would skew the rate.
    const int64_t ns = SteadyNs();
    const int64_t ticks = counter ? plat::CycleCounter() : 0;
    if (counter) {
        UpdateCounterRate(rate, ns, ticks);
        NoteSteadyClockRead(rate, ticks);
    }
    // Decided after the update above, since a first reading leaves the rate at 0 and the chain
    // then has to run on nanoseconds.
    const bool onCounter = counter && rate.NsPerTick > 0;
    // The chains up to the next timed one time no card once the counter's rate is known.
    c.Schedule.MaySkip = onCounter;
    // Every chain's milliseconds from the coarse clock, so that they never go back on a thread.
    Open(c, onCounter ? ticks : ns, ns, Ms, onCounter, true);
}

// The cast wraps after about 49.7 days. Unsigned differences between two readings stay right
// across the wrap, but a plain greater or less comparison does not.
uint32_t SteadyMilliseconds()
{
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::string EnvelopeFolder()
{
    // The returned copy is made before the lock is released, so the caller never holds a reference
    // to a string that NameCardFolders may be writing.
    std::lock_guard lock(foldersLock);
    return envelopeFolder;
}
std::string MapsFolder()
{
    std::lock_guard lock(foldersLock);
    return mapsFolder;
}
std::string CCMapsFolder()
{
    std::lock_guard lock(foldersLock);
    return ccMapsFolder;
}

const char* SharedCreditsText()
{
    return " The effects of the FX rack, some filters and waveforms, the FFT routines and some samples are "
           "adapted from published designs and freely licensed sources.";
}
} // namespace cards

TDSPPLuginX::TDSPPLuginX()
{
    DefaultTheme = 1;
    ResetChannelValues();
    ThemeChoice = 0;
    PreviousThemeChoice = 0;
    MidiQueueTime = Clock();
    HelpContext = 1046;
    Properties.push_back({"Midi Channel",
                          "Incoming midi events from external applications that correspond to this channel number, "
                          "will be sent to the plugin",
                          2, 1});
    AllocateAudioPorts();
    AllocateMidiPorts();
    SetParameterCount(cards::kFrameworkParameterCount);
    EffectName = "Plugin";
    Description = "Base plugin class";
    Version = 1100;
    ProductString = "X";
    // Balanced by the decrement in the destructor.
    ++cards::LiveCardCount;
    NameCardFolders();
    // Later cards skip this and use the atomics. With no configuration file the built-in values
    // stay.
    std::call_once(cards::optionsOnce, [this] {
        cards::PluginLock lock(*this);
        if (!GlobalConfigFile) return;
        cards::GlobalModResolution = IniReadInt(cards::kOptionsSection, "GPROCMODRES", 1);
        cards::GlobalTempoSync = IniReadInt(cards::kOptionsSection, "GTEMPOSYNCOPT", 2);
        cards::GlobalResetCCMode = IniReadInt(cards::kOptionsSection, "RESETCCXMODE", 1);
        cards::GlobalTheme = IniReadInt(cards::kOptionsSection, "SPGUITHEME", 100);
    });
    // Has to follow the option read above, because it resolves against GlobalModResolution.
    RecomputeModResolution();
}

// A card made while the envelope and value-map folders are unnamed (the first one, or the first
// after the units were finalised) names them, so that their menus and file dialogs find them.
void TDSPPLuginX::NameCardFolders()
{
    // Held across the test and the naming, so two cards made at once cannot both do it. The mutex
    // is not recursive: nothing called from here may use the three folder getters.
    std::lock_guard lock(cards::foldersLock);
    // The leading colons pick the global variable; inside cards the same name is the getter
    // function.
    if (!::EnvelopeFolder.empty() && !dsp::ValueMapFolder.empty()) return;
    const std::string data = GetDataFolder();
    if (data.empty()) return; // no data folder: the folders stay unnamed
    cards::envelopeFolder = cards::MakeFolder(data + "mpenv/");
    cards::mapsFolder = cards::MakeFolder(data + "maps/");
    cards::ccMapsFolder = cards::MakeFolder(data + "ccmaps/");
    // A folder that already has a name keeps it; only the unnamed one of the two is set.
    if (::EnvelopeFolder.empty()) dsp::SetEnvelopeFolder(cards::envelopeFolder);
    if (dsp::ValueMapFolder.empty()) dsp::SetValueMapFolder(cards::mapsFolder);
}

TDSPPLuginX::~TDSPPLuginX()
{
    // Set first, so that whatever the teardown below triggers no longer reaches the host through
    // NotifyHostChanged.
    Destroying = true;
    // Queued requests carry a pointer to this card, so they are dropped before any member goes.
    CancelPostBacks(Handler());
    CancelPostBacks(EditorHandler());
    Editor.reset();
    Body.reset();
    --cards::LiveCardCount;
    // Both sides of every wire go before any record is freed.
    DisconnectAll();
    FreeAudioPorts();
    FreeMidiPorts();
}

// Kept apart from construction because virtual calls made in a constructor, such as
// ResetControllerMap, would not reach a derived card's overrides. The order matters: values need
// the descriptors' defaults, and programs are filled from a declared parameter set.
void TDSPPLuginX::Initialize()
{
    PrepareEditor();
    CreatePanels();
    LayoutPanels();
    DeclareParameters();
    // Cards may share one descriptor array. The mark tells DeclareParameters in the next card that
    // the array is filled; it is set only once the whole declaration has returned.
    if (ParamInfos) ParamInfos->Declared = true;
    ResetValuesToDefaults();
    InitPrograms(true);
    // The map tells the card once, below, not after every default it adds.
    CtrlMap->BeginUpdate();
    ResetControllerMap();
    --CtrlMap->UpdateCount;
    CtrlMap->Rebuild(false);
    ControllerMapChanged();
    CreateTitleButtons();
    UpdatePanels();
    Initialized = true;
}

// ---- framework parameters ----

void TDSPPLuginX::DeclareParameters()
{
    // Attaches the descriptor array first, since the lines below go through ParamInfos.
    SetParamInfoCount(ParameterCount);
    // These states belong to the card and are cleared even when the shared descriptors are already
    // declared. The mark for no number is -1, as 0 is a valid controller number.
    for (auto& s : ParamStates) {
        s.CCNumber = s.NRPNNumber = s.RPNNumber = -1;
        s.Control = nullptr;
    }
    if (ParamInfos->Declared) return;
    for (auto& d : ParamInfos->Items)
        ClearParamInfoControl(d);
    auto& p = ParamInfos->Items;
    struct Framework {
        const char* Name;
        ParamKind Kind;
        int32_t Max, Default;
        const char* Hint;
        const char* Label;
    };
    static const Framework table[] = {
        {"Volume", ParamKind::Ratio, 127, 90, "Plugin output volume", "VOL"},
        {"Pan", ParamKind::Pan7, 127, 0, "Stereo position of plugin output.", "PAN"},
        {"Mute", ParamKind::OffOn, 1, 0, "Mute/disable plugin", "MUTE"},
        {"Solo", ParamKind::OffOn, 1, 0, "Solo plugin if instrument", "SOLO"},
        {"Bypass", ParamKind::OffOn, 1, 0, "Bypass process if effect", "BYPASS"},
    };
    const int32_t n = std::min<int32_t>(int32_t(p.size()), cards::kFrameworkParameterCount);
    for (int32_t i = 0; i < n; ++i) {
        TParamInfo& d = p[size_t(i)];
        if (i < 5) {
            const Framework& f = table[i];
            InitParamInfo(f.Kind, d, f.Name, 0, f.Default, 0, f.Max, f.Hint);
            // A card that is not an effect keeps the Bypass descriptor, so indexes stay equal
            // across kinds, but gets no control for it. Controls stand 50 apart from 8: Pan at 58,
            // Bypass at 208.
            if (i != cards::kBypassParameter || Kind == cards::kKindEffect)
                SetParamControl(d, int32_t(cards::ControlKind::ValueBox), 1, 8 + 50 * i, 16, 0, f.Label, 0);
        } else {
            InitParamInfo(ParamKind::Number, d, "Rsvd", 0, 0, 0, 1, "Reserved, do not use");
        }
        // The value is shared by the programs, so a program change leaves volume, pan, mute and
        // solo as they are.
        d.ProgramIndependent = 1;
    }
    // Pan is normalised from 0 to 1 and its centre is 0.5, where ComputeGains gives both sides a
    // factor of 1. The reset below must come after this to pick it up.
    if (n > 1) p[1].DefaultValue = 0.5f;
    ResetValuesToDefaults();
}

void TDSPPLuginX::ParameterChanged(int32_t Index)
{
    const float* conv = ChannelValues;
    switch (Index) {
    case cards::kVolumeParameter: {
        const float v = GetParameterNormalized(cards::kVolumeParameter);
        EffectiveVolume = v;
        // Here the parameter and the channel volume are one value, so it is written back and
        // multiplied by expression only. With the parameter at 0.8, channel volume at 0.5 and full
        // expression, this branch gives 0.8 and the following one 0.4.
        if (VolumeFromCC7) {
            ChannelValues[cards::kChannelVolume] = v;
            EffectiveVolume = v * conv[cards::kExpression];
        } else if (VolumeFollowsChannel) {
            EffectiveVolume = v * conv[cards::kChannelVolume] * conv[cards::kExpression];
        }
        ComputeGains();
        break;
    }
    case cards::kPanParameter: {
        const float p = GetParameterNormalized(cards::kPanParameter);
        PanValue = p;
        if (PanFromCC10) {
            ChannelValues[cards::kChannelPan] = p;
            EffectivePan = p;
            PanFromChannel = false;
        } else if (PanFollowsChannel) {
            const float c = conv[cards::kChannelPan];
            // The channel pan moves the card's pan through the room left on that side. With p at
            // 0.6, c at 0.75 gives 0.6 + 0.4 * 0.5 = 0.8 and c at 0.25 gives 0.6 - 0.6 * 0.5 =
            // 0.3; c at 0.5 leaves p alone.
            EffectivePan = std::clamp(c >= 0.5f ? p + (1 - p) * (c - 0.5f) * 2 : p - p * (0.5f - c) * 2, 0.0f, 1.0f);
            PanFromChannel = true;
        } else {
            EffectivePan = p;
            PanFromChannel = false;
        }
        ComputeGains();
        break;
    }
    case cards::kMuteParameter:
    case cards::kSoloParameter:
        UpdateActive();
        break;
    case cards::kBypassParameter:
        Bypassed = Kind == cards::kKindEffect && GetParameterInt(cards::kBypassParameter) == 1;
        break;
    default:
        break;
    }
    // Inside an update bracket the editor is not refreshed value by value.
    if (UpdateCount < 1) RefreshParameter(Index, false);
}

void TDSPPLuginX::ComputeGains()
{
    const float* conv = ChannelValues;
    // Linear pan with 1 at the centre and 2 at a hard side: a pan of 0.75 gives 0.5 left and 1.5
    // right.
    float l = (1 - PanValue) * 2, r = PanValue * 2;
    if (PanFromChannel) {
        l *= (1 - conv[cards::kChannelPan]) * 2;
        r *= conv[cards::kChannelPan] * 2;
    }
    // When the channel controllers go to the card itself, balance is left out here.
    if (!ChannelControllersToCard) {
        l *= conv[cards::kBalanceLeft];
        r *= conv[cards::kBalanceRight];
    }
    l *= EffectiveVolume;
    r *= EffectiveVolume;
    // Inside a block the gain pass ramps from the event's frame; should the pass not run, the
    // ramp set below starts at the next block.
    if (MidiEventOffset > 0 || takingFrame_ > 0 || gainChangeCount_ > 0) NoteGainChange(l, r);
    // The old ramp is overwritten from here on, which is why NoteGainChange, which saves it, is
    // called above.
    RampBlocks = 3;
    // The ramp spans three blocks: with 64 frames, going from 1.0 to 0.4 takes 192 steps of
    // -0.003125. With no frames the step is 0.
    const float f = Frames() > 0 ? 1.0f / float(Frames() * 3) : 0.0f;
    GainStepL = (l - GainL) * f;
    GainStepR = (r - GainR) * f;
    TargetGainL = l;
    TargetGainR = r;
    // Set at a silent block's start, before anything is rendered: nothing sounds to ramp under.
    if (quietAtStart_ && gainChangeCount_ == 0) SettleGains();
}

void TDSPPLuginX::NoteGainChange(float L, float R)
{
    // The first change in a block saves the ramp that was running, so the frames before that
    // change can still be rendered with it.
    if (gainChangeCount_ == 0) {
        blockRampBlocks_ = RampBlocks;
        blockStepL_ = GainStepL;
        blockStepR_ = GainStepR;
    }
    const int32_t frame = std::min(std::max(MidiEventOffset, takingFrame_), Frames());
    if (gainChangeCount_ > 0) {
        GainChange& last = gainChanges_[size_t(gainChangeCount_ - 1)];
        // Entries stay in strictly rising frame order. A change at the last entry's frame or
        // before it replaces that entry's gains, and so does one that finds the list full; the
        // entry keeps its frame.
        if (last.Frame >= frame || gainChangeCount_ == kGainChanges) {
            last.L = L;
            last.R = R;
            return;
        }
    }
    gainChanges_[size_t(gainChangeCount_++)] = {frame, L, R};
}

void TDSPPLuginX::PrepareFirstBlock()
{
    TDSPBasePlugin::PrepareFirstBlock();
    // The base call has brought the targets up to date. Jumping to them spares the first block a
    // ramp from the gains the card was made with.
    GainL = TargetGainL;
    GainR = TargetGainR;
    RampBlocks = 0;
}

bool TDSPPLuginX::UpdateActive()
{
    if (FileProcessing) {
        // Files are processed whatever the rack's mute and solo say.
        for (int32_t i : {cards::kMuteParameter, cards::kSoloParameter})
            if (float* v = ValueSlot(CurrentProgram, i)) cards::StoreValue(*v, 0);
        Active = true;
    } else {
        // Mute wins over solo. An unmuted card plays if it is soloed itself or if no other card
        // is.
        Active = GetParameterInt(cards::kMuteParameter) != 1 &&
                 (GetParameterInt(cards::kSoloParameter) != 0 || OtherSolo != 1);
    }
    return Active;
}

void TDSPPLuginX::EndParameterBatch()
{
    // Batches nest; only the outermost end runs ParameterBatchDone.
    if (--ParameterBatchDepth == 0) ParameterBatchDone();
}

void TDSPPLuginX::ApplyAllParameters(bool FrameworkOnly)
{
    // ParameterChanged is called for each index inside one batch, so a derived card can put off
    // work shared by several parameters until ParameterBatchDone. The handler closes the batch on
    // an exception too; otherwise the depth would stay raised and later batches would never
    // finish.
    BeginParameterBatch();
    try {
        const int32_t n = FrameworkOnly ? std::min(ParameterCount, cards::kFrameworkParameterCount) : ParameterCount;
        for (int32_t i = 0; i < n; ++i)
            ParameterChanged(i);
        if (!FrameworkOnly) ProgramDataChanged();
    } catch (...) {
        EndParameterBatch();
        throw;
    }
    EndParameterBatch();
}

void TDSPPLuginX::ApplyParametersExceptMuteSolo()
{
    BeginParameterBatch();
    try {
        // Leaving these two out keeps Active as it is.
        for (int32_t i = 0; i < ParameterCount; ++i)
            if (i != cards::kMuteParameter && i != cards::kSoloParameter) ParameterChanged(i);
        ProgramDataChanged();
    } catch (...) {
        EndParameterBatch();
        throw;
    }
    EndParameterBatch();
}

// With an override of 8, a card whose maximum is 16 gets 8 and one whose maximum is 4 gets 4. A
// card set to a single voice stays at one, and a card with no voice parameter reports the override
// itself.
int32_t TDSPPLuginX::GetVoiceCount() const
{
    const int32_t v = cards::VoiceOverride.load();
    const bool hasVoices = ValidParameter(VoicesParameter);
    if (v < 0) return hasVoices ? GetParameterInt(VoicesParameter) : 1;
    if (!hasVoices) return v;
    if (GetParameterInt(VoicesParameter) == 1) return 1;
    const int32_t max = RoundF(ParamInfo(VoicesParameter).Max);
    return v >= max ? max : v;
}

// The first property of that name wins; Record is left untouched when none matches.
bool TDSPPLuginX::FindProperty(const std::string& Name, Property& Record) const
{
    for (const auto& p : Properties)
        if (p.Name == Name) {
            Record = p;
            return true;
        }
    return false;
}

// ---- racks of older versions ----

void TDSPPLuginX::KeepOldControllerData()
{
    // The position in this list is the parameter index, which LoadOldControllerData relies on.
    OldControllers.clear();
    for (const TParamState& s : ParamStates)
        OldControllers.push_back({s.CCNumber, s.RPNNumber, s.NRPNNumber});
}

bool TDSPPLuginX::LoadOldControllerData()
{
    // Without a map the kept numbers stay in place for a later call.
    if (!CtrlMap) return false;
    bool mapped = false;
    {
        // The audio thread reads the map while it plays.
        cards::PluginLock lock(*this);
        CtrlMap->BeginUpdate();
        const size_t count = std::min(OldControllers.size(), size_t(std::max(ParameterCount, 0)));
        for (size_t p = 0; p < count; ++p) {
            const OldController& o = OldControllers[p];
            const std::pair<int32_t, int16_t> numbers[] = {
                {cards::kKindCC, o.CC}, {cards::kKindRPN, o.RPN}, {cards::kKindNRPN, o.NRPN}};
            for (const auto& [kind, number] : numbers) {
                if (number < 0) continue;
                // Numbers beyond a kind's range come only from damaged data; AddMapping refuses them.
                if (TParamCtrl* m = CtrlMap->AddMapping(kind, cards::kTargetParameter, number, int32_t(p))) {
                    m->Automatic = 1;
                    mapped = true;
                }
            }
        }
        // The numbers are used up, so a second call maps nothing and returns false.
        OldControllers.clear();
        CtrlMap->EndUpdate();
    }
    return mapped;
}

void TDSPPLuginX::UpgradeParameterDefault(int32_t Program, int32_t Version, int32_t SwitchParameter,
                                          int32_t TargetParameter)
{
    // Applies only to data stored before version 12. Index 0 is refused along with negative ones.
    if (Version >= 12 || SwitchParameter <= 0 || TargetParameter <= 0) return;
    const int32_t v = GetParameterInt(SwitchParameter);
    if (v == 0 || v == 1) SetProgramParameter(Program, TargetParameter, 1.0f);
}

void TDSPPLuginX::SetInfo(TDSPRateInfo& Record)
{
    // The base runs first because the ports below are given this card's Info, not the caller's
    // record.
    TDSPBasePlugin::SetInfo(Record);
    for (auto* ports : {&AudioInputs, &MidiInputs})
        for (auto& p : *ports)
            if (p.InputChannel) p.InputChannel->SetInfo(*Info);
    for (auto* ports : {&AudioOutputs, &MidiOutputs})
        for (auto& p : *ports)
            if (p.OutputChannel) p.OutputChannel->SetInfo(*Info);
}

void TDSPPLuginX::LoadFactoryBank(bool Load)
{
    const std::string path = GetFactoryBankPath();
    if (Load && !path.empty()) LoadBankFile(path, false);
}

// ---- host ----

void TDSPPLuginX::CallHost(int32_t Opcode, float V1, float V2, float V3, void* Data)
{
    if (Host) Host->HostCallback(this, Opcode, V1, V2, V3, Data);
}

void TDSPPLuginX::NotifyHostChanged()
{
    if (!Destroying) CallHost(cards::kHostChanged);
}

// Data is cast without a check, so the caller must pass the type its opcode expects: a TStream for
// 8028 and 8029, a string for 8042 and 8043, a vector of strings for 8044 and 8045. The result is
// 1 even for an unknown opcode.
int32_t TDSPPLuginX::Perform(int32_t Opcode, void* Data, float V1, float V2, float V3)
{
    const bool programs = ProgramsEnabled() && Data;
    switch (Opcode) {
    case 8020:
        NotifyHostChanged();
        break;
    case 8023:
        CallHost(cards::kHostChanged, V1, V2, V3);
        break;
    case 8028:
        if (Data) WriteSettings(*static_cast<TStream*>(Data));
        break;
    case 8029:
        if (Data) ReadSettings(*static_cast<TStream*>(Data));
        break;
    case 8031:
        ReapplyProgram();
        break;
    case 8042:
        if (programs) *static_cast<std::string*>(Data) = GetBankName(RoundF(V1));
        break;
    case 8043:
        // The program index comes in V2, whereas the bank index above comes in V1.
        if (programs) *static_cast<std::string*>(Data) = GetProgramName(RoundF(V2));
        break;
    case 8044:
        if (programs) FillBankList(*static_cast<std::vector<std::string>*>(Data));
        break;
    case 8045:
        if (programs) FillProgramList(*static_cast<std::vector<std::string>*>(Data));
        break;
    case 8047:
        CallHost(cards::kHostParameter, V1, 0, 0, Data);
        break;
    case 8049:
        CallHost(cards::kHostForward, V1, V2, V3, Data);
        break;
    case 8050:
        ResetAllControllers();
        break;
    case 8051:
        if (VoicesParameter >= 0) ParameterChanged(VoicesParameter);
        break;
    default:
        break;
    }
    return 1;
}

void TDSPPLuginX::MarkModified()
{
    TDSPBasePlugin::MarkModified();
    if (Sequencer) Sequencer->SetModified();
}

void TDSPPLuginX::MarkModifiedAndRefreshTracks()
{
    TDSPBasePlugin::MarkModifiedAndRefreshTracks();
    MarkModified();
    if (Sequencer) Sequencer->RefreshTracks();
}

TLV_HOT void TDSPPLuginX::SetTimeInfo(int32_t Mode, bool Playing, float Ms, double Position)
{
    if (Mode == 0) Mode = cards::GlobalTempoSync.load();
    TimeInfo.Updated = 1;
    // A tick length of 0 would divide by zero, so a small fixed rate stands in. At 120 beats per
    // minute Ms is about 4.17 and the rate 0.24 ticks per millisecond.
    TimeInfo.TicksPerMs = TimeInfo.TicksPerMs2 = Ms != 0 ? 1.0f / Ms : 0.001f;
    TimeInfo.MsPerTick = Ms;
    // Mode 6 reports a stopped song at position 0 even while the song plays.
    if (!Playing || Mode == 6) {
        TimeInfo.Position = TimeInfo.Position2 = 0;
        TimeInfo.Running = 0;
    } else {
        TimeInfo.Position = TimeInfo.Position2 = Position;
        TimeInfo.Running = 1;
    }
}

TLV_HOT void TDSPPLuginX::FollowSongTime()
{
    // These values hold when there is no sequencer or a file is being processed: 4/4, the default
    // tempo and key 0.
    int32_t bpm = 4, beat = 4, key = 0;
    double tempo = cards::kDefaultTempo, tempo2 = cards::kDefaultTempo;
    const bool song = Sequencer && !FileProcessing;
    if (song) {
        Sequencer->UpdateTimeInfo();
        bpm = Sequencer->BeatsPerMeasure();
        beat = Sequencer->BeatValue();
        tempo = Sequencer->Tempo();
        tempo2 = Sequencer->Tempo2();
        key = Sequencer->Key();
    }
    if (bpm != BeatsPerMeasure) {
        BeatsPerMeasure = bpm;
        MeterChanged();
    }
    if (beat != BeatValue) {
        BeatValue = beat;
        MeterChanged();
    }
    const bool playing = song && Sequencer->Playing();
    const double position = song ? Sequencer->Position() : 0.0;
    if (tempo != SongTempo || tempo2 != SongTempo2) {
        SongTempo = tempo;
        SongTempo2 = tempo2;
        // A beat has 120 ticks, so a tempo of 120 gives 60000 / 120 / 120, about 4.17 ms per tick.
        MsPerTick = tempo > 0 ? float(60000.0 / tempo / 120.0) : 0.0f;
        // Filled before the hook, so that TempoChanged sees the new time info. The other branch
        // fills it as well, because the position moves while the tempo stands still.
        SetTimeInfo(TempoSyncMode, playing, MsPerTick, position);
        TempoChanged();
    } else {
        SetTimeInfo(TempoSyncMode, playing, MsPerTick, position);
    }
    if (key != SongKey) {
        SongKey = key;
        KeyChanged();
    }
}

int64_t TDSPPLuginX::WriteSettings(TStream& Stream)
{
    // The base writes through the same stream, so the returned count covers both parts.
    const int64_t start = Stream.Position();
    TDSPBasePlugin::WriteSettings(Stream);
    WriteTag(Stream, cards::kSettingsExtraTag);
    WriteInt16(Stream, 1);
    WriteByte(Stream, uint8_t(StayOnTopMode));
    return Stream.Position() - start;
}

bool TDSPPLuginX::ReadSettings(TStream& Stream)
{
    if (!TDSPBasePlugin::ReadSettings(Stream)) return false;
    // Older states end after the base settings; the tag is then left unread.
    const int64_t at = Stream.Position();
    try {
        if (ReadTagIf(Stream, cards::kSettingsExtraTag)) {
            ReadInt16(Stream);
            StayOnTopMode = ReadByte(Stream);
        }
    } catch (const EStreamError&) {
        // A cut-off extra block is not a failure: the stream goes back to the end of the base
        // settings, which have already been applied.
        Stream.SetPosition(at);
    }
    return true;
}

std::string TDSPPLuginX::GetPresetFolder() const
{
    // This getter also creates the folders it names. With no PresetsFolder set, an effect's path
    // is the data folder followed by presets, fx and the trimmed effect name, ending in a slash.
    const std::string base = PresetsFolder.empty() ? GetDataFolder() : std::string();
    if (PresetsFolder.empty() && base.empty()) return {};
    const std::string root = IncludeSlash(TrimBlanks(PresetsFolder.empty() ? base + "presets" : PresetsFolder));
    const std::string kind = cards::MakeFolder(root + (Kind == cards::kKindInstrument ? "instr" : "fx") + "/");
    return IncludeSlash(cards::MakeFolder(kind + TrimBlanks(EffectName)));
}

// Without a data folder there is no preset folder; a bare name would land in the working folder.
std::string TDSPPLuginX::GetFactoryBankPath() const
{
    const std::string folder = GetPresetFolder();
    return folder.empty() ? std::string() : folder + "Factory Bank.fxb";
}

// ---- theme ----

void TDSPPLuginX::SetTheme(int32_t Choice)
{
    bool rackWide = false;
    {
        cards::PluginLock lock(*this);
        // 0 to 6 choose for this card, with 0 meaning follow the global theme; 100 to 105 change
        // the global theme and store it. Other numbers change neither.
        if (Choice >= 0 && Choice <= 6) {
            ThemeChoice = uint8_t(Choice);
            rackWide = Choice == 0;
        } else if (Choice >= 100 && Choice <= 105) {
            cards::GlobalTheme = Choice;
            IniWriteInt(cards::kOptionsSection, "SPGUITHEME", Choice);
            rackWide = true;
        }
    }
    // The lock is already released here. The rack reapplies themes to its cards, so this card
    // needs no separate step; without a rack it resolves its own below.
    if (rackWide && Rack) {
        Rack->ReapplyThemes();
        return;
    }
    ResolveThemeIndex();
    ApplyThemeIndex();
}

int32_t TDSPPLuginX::ResolveThemeIndex()
{
    // Card choices 2 to 6 and global choices 101 to 105 both map to index 0 to 4. A card choice of
    // 4, or 0 with the global theme at 103, gives index 2; a card choice of 1 gives DefaultTheme.
    int32_t choice = ThemeChoice;
    if (choice == 0) {
        const int32_t g = cards::GlobalTheme.load();
        ThemeIndex = g >= 101 && g <= 105 ? g - 101 : DefaultTheme;
    } else {
        ThemeIndex = choice >= 2 && choice <= 6 ? choice - 2 : DefaultTheme;
    }
    return ThemeIndex;
}

void TDSPPLuginX::EndUpdate(bool FullUpdate)
{
    TDSPBasePlugin::EndUpdate(FullUpdate);
    if (ThemeChoice != PreviousThemeChoice) {
        PreviousThemeChoice = ThemeChoice;
        ResolveThemeIndex();
        ApplyThemeIndex();
    }
}

void TDSPPLuginX::RecomputeModResolution()
{
    const int32_t g = cards::GlobalModResolution.load();
    // Order of precedence: the global 255, then the card's own nonzero value, then the global
    // value limited to 1 to 12, so that 40 becomes 12.
    EffectiveModResolution = uint8_t(g == 255 ? 1 : ModResolution != 0 ? ModResolution : std::clamp(g, 1, 12));
}

// ---- block brackets, load guard, meters ----

void TDSPPLuginX::StartLoadTiming() { BeginBlockTiming(); }

void TDSPPLuginX::StopLoadTiming() { EndBlockTiming(); }

void TDSPPLuginX::CheckLoad()
{
    // A block on the counter meets the limit in its own ticks.
    const int64_t limit = cards::BlockLoadLimit.load();
    // The limit in ticks is cached and worked out again only when the limit or the counter's rate
    // has changed.
    if (BlockOnCounter && (limit != limitNs_ || BlockNsPerTick != limitNsPerTick_)) {
        limitNs_ = limit;
        limitNsPerTick_ = BlockNsPerTick;
        limitTicks_ = cards::TicksWithinNs(limit, BlockNsPerTick);
    }
    // Overruns raise the count and good blocks lower it, so isolated spikes fade. With an
    // OverloadLimit of 3, the run over, over, good, over, over, over counts 1, 2, 1, 2, 3, 4 and
    // acts on the last.
    if (BlockTicks > (BlockOnCounter ? limitTicks_ : limit))
        ++OverloadCount;
    else if (OverloadCount > 0)
        --OverloadCount;
    if (OverloadCount > OverloadLimit) {
        HandleOverload();
        OverloadCount = 0;
    }
}

void TDSPPLuginX::UpdateOutputLevels()
{
    // Off the audio thread the lock keeps a block from being written while it is read.
    cards::PluginLock lock(*this);
    MeasureOutputLevels();
}

TLV_HOT void TDSPPLuginX::MeasureOutputLevels()
{
    // The port test also guards OutputBlock(0), which needs a first output. This method takes no
    // lock itself; UpdateOutputLevels does so for callers on other threads.
    if (AudioOutputs.empty() || !Active || !ProducedSignal) {
        // Halved: (level + 0) * 0.5.
        StepOutputLevels(0, 0);
        return;
    }
    float sl = 0, sr = 0;
    StereoAbsSums(OutputBlock(0), Frames(), sl, sr);
    StepOutputLevels(sl, sr);
}

void TDSPPLuginX::GetOutputLevels(float& Left, float& Right)
{
    // Each call takes a new measurement and so advances the meter: over a silent card, two calls
    // bring a level of 0.8 to 0.4 and then 0.2.
    UpdateOutputLevels();
    Left = LevelL.load(std::memory_order_relaxed);
    Right = LevelR.load(std::memory_order_relaxed);
}
