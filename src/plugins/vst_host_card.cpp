/*
 * Presents a VST 2 plug-in as a card: the framework's calls for parameters, MIDI, programs, state
 * and audio are translated for the TVSTPlugin in Host. Plug-in parameters follow the card's own
 * from kVstFirstPluginParameter on, and both directions convert between the two numberings.
 * ProcessBlock pulls the inputs, and Process splits stereo ports into separate channels, renders
 * and interleaves the result. Changes made by the plug-in itself come back through the automation_
 * queue, which HandleDeferred empties. Initialize has to load the plug-in before the framework's
 * own initialization, because the counts come from it.
 */
#include "plugins/vst_host_card.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "foundation/conversions.h"
#include "foundation/folders.h"
#include "foundation/file_utils.h"
#include "foundation/global_section.h"
#include "foundation/midi_utils.h"
#include "foundation/stream_helpers.h"
#include "foundation/streams.h"
#include "foundation/system_utils.h"
#include "platform/user_interface.h"
#include "plugins/param_ctrl_map.h"
#include "plugins/vst_info_cache.h"

namespace cards {
// Shared by all cards: how ReceiveMidi announces a bank before a program change. 0 sends
// controllers 0 and 32, 1 sends 32 alone, 2 sends an extra program change, and other values send
// the low seven bits as controller 0.
std::atomic<int32_t> VstBankSelectMethod{0};

namespace {
// Marks the block that WriteSettings appends for MidiPassThrough. ReadSettings looks for the same
// tag, so changing it would leave the flag in existing settings unread.
constexpr const char* kPassThroughTag = "vXpS";
// The backup in WriteSettings covers parameters 0 up to and including the gain, not the plug-in's
// own.
constexpr int32_t kBackupCount = kVstGainParameter + 1;
constexpr int16_t kNoteOn = 144, kNoteOff = 128, kProgramChange = 192;
std::atomic<int32_t> CardSerial{0};

// Forces a value into the seven bits of a MIDI data byte: 200 becomes 127 and -3 becomes 0. A set
// top bit would make it a status byte.
uint8_t Byte(int32_t v) { return uint8_t(std::clamp(v, 0, 127)); }
} // namespace

// The comparison ignores case and outer blanks, but the name is returned as it came. "Gain" with "
// gain " gives "Gain", "Cutoff" with "Hz" gives "Cutoff:Hz", and an empty label still leaves the
// colon: "Cutoff:".
std::string VstParameterTitle(const std::string& Name, const std::string& Label)
{
    if (fnd::LowerCase(fnd::TrimBlanks(Name)) == fnd::LowerCase(fnd::TrimBlanks(Label))) return Name;
    return Name + ":" + Label;
}

// Makes a plug-in name usable as part of a file name: " A/B: Lead " becomes "A_B_ Lead". Without
// the replacement a slash would point into another folder.
std::string VstPresetKey(const std::string& Name)
{
    std::string key = fnd::TrimBlanks(Name);
    for (char& c : key)
        if (std::string_view("?\\/:*\"<>|").find(c) != std::string_view::npos) c = '_';
    return key;
}
} // namespace cards

using namespace cards;

// Sets up a card that works without a plug-in: the parameter count stops at
// kVstFirstPluginParameter until Initialize knows how many the plug-in adds.
TVSTPluginMaster::TVSTPluginMaster()
    : Host(std::make_unique<TVSTPlugin>()),
      automation_(std::make_unique<RecordQueue<VstAutomationRecord, kVstAutomationQueue>>())
{
    EffectName = "VSTPluginHost";
    ProductString = "VSTPlugin";
    VendorString = "Brenmoor";
    Description = "VST Plugin Host - Handles the interface to a VST plugin. VST Plug-In Technology by Steinberg ...";
    SetUniqueId('V', 's', 'm', 'T');
    Version = 1307;
    Kind = kKindEffect;
    FirstExportedParameter = kVstFirstPluginParameter;
    // Every card its own descriptors: no two plug-ins share parameter names.
    DescriptorKey = "vstm" + std::to_string(1000 + fnd::RandomInt(1000)) + std::to_string(++CardSerial);
    WantsTimeInfo = true;
    SetParameterCount(kVstFirstPluginParameter);
    Host->Owner = this;
    Host->OwnerAside = &Aside;
}

TVSTPluginMaster::~TVSTPluginMaster()
{
    // Waiting requests are withdrawn first, since HandleDeferred uses Host and the queue. Host
    // then goes while the card it points back to through Owner still has its members.
    CancelPostBacks(Deferred());
    Host.reset();
}

TDSPPLuginX** VSTHostRizudUdivMain() { return (new TVSTPluginMaster)->GetHandle(); }

void TVSTPluginMaster::Initialize()
{
    // The plug-in is loaded first, so that the framework declares its parameters and makes
    // its programs in one pass.
    if (!FileList.empty()) {
        // The rack has the library probed before it makes the card: the probe found out
        // whether the plug-in needs blocks of one size.
        TVSTDllInfo info;
        // FixedBlocks is set before the load. When the cache has no entry the && stops at the
        // failed read, and the plug-in gets the engine's blocks.
        Host->FixedBlocks = ReadVstInfoCache(FileList.front(), info) && info.FixedBlocks;
        Host->LoadPlugin(FileList.front());
        if (!Host->LoadError.empty()) ShowErrorMessage(Host->LoadError);
    }
    if (Host->Loaded) {
        AEffect* e = Host->Effect;
        Host->GetVstVersion();
        UniqueID = e->uniqueID;
        HasPluginEditor = Host->HasEditor;
        // A plug-in without programs still keeps its state in one.
        ProgramCount = std::max(e->numPrograms, 1);
        if (HasPluginEditor)
            ExtraMenuEntries.push_back({"Show VST Editor for " + Host->Name, cards::kShowVstEditorCommand});
        if (Host->IsSynth) Kind = kKindInstrument;
        // The count has to be raised before the framework's Initialize, because DeclareParameters
        // fills one descriptor for each plug-in parameter.
        SetParameterCount(kVstFirstPluginParameter + Host->ParameterCount);
    }
    TDSPPLuginX::Initialize();
    if (!Host->Loaded) return;
    // DeclareParameters returns early when the descriptors were declared before, and then sets no
    // controller numbers; this call covers that case.
    SetControllerNumbers();
    ConfigurePorts();
    // Process feeds no audio to a synth, so its first input port is switched off.
    if (Host->IsSynth && !AudioInputs.empty()) AudioInputs[0].PortEnabled = false;
    ProductString = Host->Name;
    Description =
        "VST Plugin - " + Host->Name + " by " + Host->Vendor + " . Version " + std::to_string(Host->VstVersion);
    ProgramsAreChunks = Host->ProgramChunks;
    SetInfo(*Info);
}

// A port is stereo, so channel counts are halved and rounded up: an effect with 3 inputs and 5
// outputs gets 2 input and 3 output ports. An effect with at most two inputs keeps the framework's
// port counts whatever its outputs, and so does a synth with at most two outputs. The ports are
// allocated again only if a count changed.
void TVSTPluginMaster::ConfigurePorts()
{
    const int32_t ni = Host->Effect->numInputs, no = Host->Effect->numOutputs;
    const bool synth = Host->IsSynth;
    int32_t ins = AudioInputCount, outs = AudioOutputCount;
    if (!synth && ni > 2) {
        ins = (ni + 1) / 2;
        outs = no > 2 ? (no + 1) / 2 : 1;
    } else if (synth && no > 2) {
        outs = (no + 1) / 2;
    }
    if (ins == AudioInputCount && outs == AudioOutputCount) return;
    AudioInputCount = ins;
    AudioOutputCount = outs;
    AllocateAudioPorts();
}

void TVSTPluginMaster::SetInfo(TDSPRateInfo& Record)
{
    TDSPPLuginX::SetInfo(Record);
    if (Host) Host->SetFormat(2, Record.SampleRate, Record);
}

// Returns whether there is an editor, not whether it opened: the result of OpenPluginEditor is
// dropped.
bool TVSTPluginMaster::ShowEditorIfAny()
{
    if (!HasPluginEditor) return false;
    OpenPluginEditor();
    return true;
}

bool TVSTPluginMaster::OpenPluginEditor()
{
    if (!HasPluginEditor) return false;
    // An exception from opening the editor counts as "not opened" and does not reach the
    // framework.
    try {
        return Host->OpenEditor();
    } catch (...) {
        return false;
    }
}

int32_t TVSTPluginMaster::Perform(int32_t Opcode, void* Data, float V1, float V2, float V3)
{
    if (Opcode == cards::kShowVstEditorCommand) {
        OpenPluginEditor();
        return 1;
    }
    // No return here: after the restart the opcode still goes on to the framework below.
    if (Opcode == 8050) Host->Restart();
    // With pass-through on, the bank and program lists are generic. Data must point to a vector of
    // strings; when it is null the opcode still counts as handled.
    if (MidiPassThrough && (Opcode == 8044 || Opcode == 8045)) {
        if (Data) {
            auto& list = *static_cast<std::vector<std::string>*>(Data);
            if (Opcode == 8044)
                FillBankList(list);
            else
                FillProgramList(list);
        }
        return 1;
    }
    return TDSPPLuginX::Perform(Opcode, Data, V1, V2, V3);
}

void TVSTPluginMaster::IdleTick()
{
    TDSPPLuginX::IdleTick();
    Host->IdleTick();
}

// ---- parameters ----

void TVSTPluginMaster::DeclareParameters()
{
    TDSPPLuginX::DeclareParameters();
    // Descriptors that are already declared stay as they are. The count test makes sure that the
    // slots up to kVstFirstPluginParameter exist before they are written.
    if (ParamInfos->Declared || ParameterCount < kVstFirstPluginParameter) return;
    auto& p = ParamInfos->Items;
    InitParamInfoReal(75, p[kVstGainParameter], "Gain", 0, 1000, 0, 2000, 0, 1502, 1, 3, "Master gain");
    p[kVstGainParameter].ControlLabel = "Gain";
    p[kVstGainParameter].ProgramIndependent = 1;
    // Placeholders fill the gap between the gain and the first plug-in parameter, so the plug-in's
    // parameters start at a fixed index.
    for (int32_t i = 11; i < kVstFirstPluginParameter; ++i) {
        InitParamInfo(54, p[size_t(i)], "Reserved", 0, 0, 0, 1, "Do Not use");
        p[size_t(i)].ProgramIndependent = 1;
    }
    for (int32_t i = 0; i < Host->ParameterCount; ++i) {
        TParamInfo& d = p[size_t(kVstFirstPluginParameter + i)];
        std::string name, label;
        Host->GetParamName(i, name);
        Host->GetParamLabel(i, label);
        const std::string title = VstParameterTitle(name, label);
        InitParamInfoReal(kVstPluginParameterKind, d, title.substr(0, kParamNameLength), 1, 0, 0, 100000000, 0, 1, 0, 0,
                          title.substr(0, kParamHintLength));
        float v = 0;
        Host->GetParameter(i, v);
        // The value the plug-in holds at this moment becomes the default, so resetting to defaults
        // brings back its state at declaration. The clamp keeps a plug-in that reports values
        // outside 0 to 1 within the range.
        d.DefaultValue = std::clamp(v, 0.0f, 1.0f);
        d.Randomizable = 1;
        d.ProgramIndependent = 1;
    }
    ResetValuesToDefaults();
    SetControllerNumbers();
}

// Does nothing until the attached states cover the full parameter count, as ParamStates is indexed
// up to it. Reserved slot 11 gets controller 105, and the following slots count up from there.
// Plug-in parameter 5 gets RPN 5; from 16383 on they share that number, the highest that fits in
// 14 bits.
void TVSTPluginMaster::SetControllerNumbers()
{
    if (ParameterCount < kVstFirstPluginParameter || AttachedInfoCount < ParameterCount) return;
    ParamStates[kVstGainParameter].CCNumber = 109;
    for (int32_t i = 11; i < kVstFirstPluginParameter; ++i)
        ParamStates[size_t(i)].CCNumber = int16_t(105 + i - 11);
    for (int32_t i = 0; i < Host->ParameterCount; ++i)
        ParamStates[size_t(kVstFirstPluginParameter + i)].RPNNumber = int16_t(std::min(i, 16383));
}

int32_t TVSTPluginMaster::GetParameterInt(int32_t Index) const
{
    if (!IsPluginParameter(Index)) return TDSPPLuginX::GetParameterInt(Index);
    return RoundF(GetParameter(Index));
}

// Asks the plug-in itself, so the result is current even when the copy in ParamStates is not. A
// failed read gives 0.
float TVSTPluginMaster::GetParameter(int32_t Index) const
{
    if (!IsPluginParameter(Index)) return TDSPPLuginX::GetParameter(Index);
    float v = 0;
    return Host->GetParameter(PluginIndex(Index), v) ? v : 0.0f;
}

// Plug-in parameters already run from 0 to 1, so the plain and the normalized value are the same
// number. The setters below rely on this too and end in SetParameter.
float TVSTPluginMaster::GetParameterNormalized(int32_t Index) const
{
    if (!IsPluginParameter(Index)) return TDSPPLuginX::GetParameterNormalized(Index);
    return GetParameter(Index);
}

void TVSTPluginMaster::SetParameter(int32_t Index, float Value)
{
    if (!IsPluginParameter(Index)) return TDSPPLuginX::SetParameter(Index, Value);
    PluginLock lock(*this);
    // The stored copy follows only when the host accepted the value, so a refused change does not
    // show up as made. The plug-in gets Value as given; the copy is clamped.
    if (Host->SetParameter(PluginIndex(Index), Value) && ValidParameter(Index))
        StoreValue(ParamStates[size_t(Index)].Value, std::clamp(Value, 0.0f, 1.0f));
}

void TVSTPluginMaster::SetParameterValue(int32_t Index, float Value)
{
    if (!IsPluginParameter(Index)) return TDSPPLuginX::SetParameterValue(Index, Value);
    SetParameter(Index, Value);
}

void TVSTPluginMaster::SetParameterNormalized(int32_t Index, float Value)
{
    if (!IsPluginParameter(Index)) return TDSPPLuginX::SetParameterNormalized(Index, Value);
    SetParameter(Index, Value);
}

void TVSTPluginMaster::RefreshParameter(int32_t Index, bool AtOnce)
{
    // Only the toolbar's controls (parameters 0..10) have anything to show.
    if (Index < 0 || Index > kVstGainParameter) return;
    if (AtOnce) {
        if (Host->Editor()) Host->Editor()->RefreshControl(Index);
    } else {
        // The index travels as the request's float value; HandleDeferred turns it back into an
        // integer and refreshes the control.
        PostBack(kControlRefreshRequest, nullptr, float(Index), 0, Deferred());
    }
}

// Keeps GainFactor in step with the gain parameter, so Process multiplies samples by a ready
// linear factor instead of converting the level in each block.
void TVSTPluginMaster::ParameterChanged(int32_t Index)
{
    TDSPPLuginX::ParameterChanged(Index);
    // The gain's value steps in thousandths of a level: its default of 1000 is unity.
    if (Index == kVstGainParameter && ValidParameter(Index))
        GainFactor = LevelToLin(float(RoundF(GetParameter(Index))) * 0.001f);
}

// The framework still decides the result; this replaces only the text, and only when the
// controller leads to a plug-in parameter. If the plug-in offers no text, the framework's stays.
// The text is cut to 20 bytes.
bool TVSTPluginMaster::GetParameterDisplay(uint8_t KindCode, int32_t Number, std::string& Text, float X)
{
    const bool result = TDSPPLuginX::GetParameterDisplay(KindCode, Number, Text, X);
    int32_t index = -1;
    float value = 0;
    if (GetControllerTarget(index, value, X, Number, KindCode) && GetParameterKind(index) == kVstPluginParameterKind) {
        std::string shown;
        if (Host->GetParamDisplay(PluginIndex(index), shown)) Text = shown.substr(0, 20);
    }
    return result;
}

// ---- MIDI ----

void TVSTPluginMaster::DefaultControllerMap()
{
    // The mappings are added between BeginUpdate and EndUpdate, so an early return added in
    // between would leave the update open.
    TParamCtrlMap& m = *CtrlMap;
    m.BeginUpdate();
    // Adds one mapping and marks it automatic. Either pointer may be null and is then skipped, and
    // an empty label leaves the entry's existing label alone.
    const auto add = [&](int32_t kind, uint8_t target, int32_t number, int32_t index, const std::string& label) {
        if (TParamCtrl* c = m.AddMapping(kind, target, number, index)) c->Automatic = 1;
        if (TCCMapping* e = m.GetController(kind, number); e && !label.empty())
            e->Label = label.substr(0, kControllerLabelLength);
    };
    // Controllers take the alias numbers 0 to 127, so pressure and pitch bend get 128 to 130 and
    // cannot collide with them.
    add(kKindChannelPressure, kTargetAlias, 0, 128, "ChanAft");
    add(kKindKeyPressure, kTargetAlias, 0, 129, "KeyAft");
    add(kKindPitchBend, kTargetAlias, 0, 130, "PitchBend");
    for (int32_t c = 0; c < 128; ++c) {
        std::string name;
        ControllerName(c, name);
        if (fnd::TrimBlanks(name).empty()) continue;
        // These keep their meaning as framework controllers: the numbers that ReceiveMidi can send
        // straight to the plug-in, plus 120, 121 and 123. The other named controllers become
        // aliases of their own number.
        static constexpr int32_t kFramework[] = {7, 8, 10, 11, 39, 40, 42, 43, 120, 121, 123};
        if (std::find(std::begin(kFramework), std::end(kFramework), c) != std::end(kFramework))
            add(kKindCC, kTargetController, c, c, "");
        else
            add(kKindCC, kTargetAlias, c, c, name);
    }
    m.EndUpdate();
}

// With pass-through on, volume, balance, pan and expression (with their low bytes) and program
// changes go straight to the plug-in and skip the framework. Everything else takes the usual path.
void TVSTPluginMaster::ReceiveMidi(const TCardMidiEvent& Event)
{
    const uint8_t ch = uint8_t(Event.Channel & 15);
    if (MidiPassThrough && Event.Kind == kKindCC) {
        static constexpr int32_t kDirect[] = {7, 8, 10, 11, 39, 40, 42, 43};
        if (std::find(std::begin(kDirect), std::end(kDirect), Event.Number) != std::end(kDirect)) {
            Host->QueueMidi(uint8_t(176 + ch), Byte(Event.Number), Byte(Event.Value), MidiEventOffset);
            return;
        }
    }
    if (MidiPassThrough && Event.Kind == kProgramChange) {
        // For a program change, Number carries the bank and Value the program. The bank is split
        // into two 7-bit halves: 300 becomes 2 and 44, as 2 * 128 + 44 = 300.
        const int32_t bank = std::clamp<int32_t>(Event.Number, 0, 16383);
        const uint8_t msb = uint8_t(bank / 128), lsb = uint8_t(bank % 128);
        // The bank message has to be queued before the program change after the switch, because a
        // bank select takes effect with the next program change.
        switch (VstBankSelectMethod.load()) {
        case 0:
            Host->QueueMidi(uint8_t(176 + ch), 0, msb);
            Host->QueueMidi(uint8_t(176 + ch), 32, lsb);
            break;
        case 1:
            Host->QueueMidi(uint8_t(176 + ch), 32, lsb);
            break;
        case 2:
            // Bank 5 goes out as program 105. From 27 on the sum reaches 127 and stays there, so
            // higher low halves look alike.
            Host->QueueMidi(uint8_t(192 + ch), uint8_t(std::min(lsb + 100, 127)), 0);
            break;
        default:
            Host->QueueMidi(uint8_t(176 + ch), 0, lsb);
            break;
        }
        Host->QueueMidi(uint8_t(192 + ch), Byte(Event.Value), 0);
        return;
    }
    TDSPPLuginX::ReceiveMidi(Event);
}

// Turns the framework's event back into raw MIDI. The status byte is the message type plus the
// channel, for example 176 + 2 = 178 for a controller on the third channel.
void TVSTPluginMaster::HandleProgramController(const TCardMidiEvent& Event)
{
    const uint8_t ch = uint8_t(Event.Channel & 15);
    switch (Event.Kind) {
    case kKindCC:
        Host->QueueMidi(uint8_t(176 + ch), Byte(Event.Number), Byte(Event.Value), MidiEventOffset);
        break;
    case kKindChannelPressure:
        Host->QueueMidi(uint8_t(208 + ch), Byte(Event.Value), 0, MidiEventOffset);
        break;
    case kKindKeyPressure:
        Host->QueueMidi(uint8_t(160 + ch), Byte(Event.Number), Byte(Event.Value), MidiEventOffset);
        break;
    case kKindPitchBend: {
        uint8_t lsb = 0, msb = 0;
        PitchBendToBytes(Event.Value, lsb, msb);
        Host->QueueMidi(uint8_t(224 + ch), lsb, msb, MidiEventOffset);
        break;
    }
    case kKindRPN:
    case kKindNRPN: {
        const bool rpn = Event.Kind == kKindRPN;
        const int32_t number = std::clamp<int32_t>(Event.Number, 0, 16383);
        const int32_t value = std::clamp<int32_t>(Event.Value, 0, 16383);
        // The parameter number must go out before the value, since data entry (6 and 38) applies
        // to the parameter selected last. A value of 8192 is sent as 64 and 0.
        Host->QueueMidi(uint8_t(176 + ch), rpn ? 101 : 99, uint8_t(number / 128));
        Host->QueueMidi(uint8_t(176 + ch), rpn ? 100 : 98, uint8_t(number % 128));
        Host->QueueMidi(uint8_t(176 + ch), 6, uint8_t(value / 128));
        Host->QueueMidi(uint8_t(176 + ch), 38, uint8_t(value % 128));
        break;
    }
    default:
        break;
    }
}

void TVSTPluginMaster::NoteOn(const TCardMidiEvent& Event)
{
    Host->QueueMidi(uint8_t(kNoteOn + (Event.Channel & 15)), Byte(Event.Number), Byte(Event.Value), MidiEventOffset);
}

// The plug-in gets a release velocity of 0 whatever the event carries.
void TVSTPluginMaster::NoteOff(const TCardMidiEvent& Event)
{
    Host->QueueMidi(uint8_t(kNoteOff + (Event.Channel & 15)), Byte(Event.Number), 0, MidiEventOffset);
}

// Channel 0 or below addresses all sixteen channels, and numbers above 15 fall back to 15.
// Controller 121 resets the controllers in the plug-in, next to the framework's own reset.
void TVSTPluginMaster::ResetModulation(int32_t Channel)
{
    TDSPPLuginX::ResetModulation(Channel);
    if (Channel <= 0)
        for (int32_t c = 0; c < 16; ++c)
            Host->QueueMidi(uint8_t(176 + c), 121, 0);
    else
        Host->QueueMidi(uint8_t(176 + std::min(Channel, 15)), 121, 0);
}

void TVSTPluginMaster::AllSoundOff(int32_t Channel)
{
    TDSPPLuginX::AllSoundOff(Channel);
    Host->AllSoundOff(Channel);
}

void TVSTPluginMaster::AllNotesOff(int32_t Channel)
{
    TDSPPLuginX::AllNotesOff(Channel);
    Host->AllNotesOff(Channel);
}

// ---- programs and state ----

void TVSTPluginMaster::SetProgram(int32_t P)
{
    TDSPPLuginX::SetProgram(P);
    const uint32_t now = Clock();
    Host->ProgramChangeTime = now;
    Host->LastIdleTick = now;
    // A new sound must not inherit held notes on any channel.
    Host->AllNotesOff(0);
    // The plug-in is given CurrentProgram as the framework left it, not P, so both stay on the
    // same program.
    Host->SetProgram(CurrentProgram);
}

void TVSTPluginMaster::SetProgramName(int32_t Index, const std::string& Name)
{
    TDSPPLuginX::SetProgramName(Index, Name);
    // A VST 2 plug-in can rename only its current program; a name for another one goes to the
    // framework alone.
    if (Index == CurrentProgram || !Host->Loaded) Host->SetProgramName(Name.substr(0, 255));
}

std::string TVSTPluginMaster::GetProgramName(int32_t Index) const
{
    std::string name;
    return Host->GetProgramNameIndexed(Index, name) ? name : "Empty";
}

// With pass-through, program numbers reach the plug-in unchanged and its own list need not match
// them, so the entries are plain numbers from "0-MIDI" to "127-MIDI".
void TVSTPluginMaster::FillProgramList(std::vector<std::string>& List) const
{
    if (!MidiPassThrough) return TDSPPLuginX::FillProgramList(List);
    List.clear();
    for (int32_t i = 0; i < 128; ++i)
        List.push_back(std::to_string(i) + "-MIDI");
}

void TVSTPluginMaster::FillBankList(std::vector<std::string>& List) const
{
    if (!MidiPassThrough) return TDSPPLuginX::FillBankList(List);
    List.assign(1, "0-");
}

// The plug-in keeps ownership of the memory behind data and may reuse it at a later call, so the
// bytes go into the stream at once. Index 1 asks for the current program, 0 for the whole bank. A
// plug-in without a chunk writes nothing and gives 0.
int64_t TVSTPluginMaster::WriteChunk(TStream& Stream, bool SingleProgram)
{
    void* data = nullptr;
    const intptr_t n = Host->Dispatcher(effGetChunk, SingleProgram ? 1 : 0, 0, &data, 0);
    if (n <= 0 || !data) return 0;
    Stream.WriteBuffer(data, n);
    return n;
}

int64_t TVSTPluginMaster::ReadChunk(TStream& Stream, int64_t Size, bool SingleProgram)
{
    // Never more than the stream holds, whatever the file claims.
    const int64_t n = std::min(Size, Stream.Remaining());
    if (n <= 0 || !Host->Loaded) return 0;
    std::vector<uint8_t> bytes(static_cast<size_t>(n));
    Stream.ReadBuffer(bytes.data(), n);
    Host->Dispatcher(effSetChunk, SingleProgram ? 1 : 0, intptr_t(n), bytes.data(), 0);
    // Many plug-ins answer 0 to a chunk they took: what was read counts, not the answer.
    return n;
}

void TVSTPluginMaster::WriteBank(TStream& Stream)
{
    // The regular form writes the stored values: they are the plug-in's.
    for (int32_t i = kVstFirstPluginParameter; i < ParameterCount && i < AttachedInfoCount; ++i)
        StoreValue(ParamStates[size_t(i)].Value, std::clamp(GetParameter(i), 0.0f, 1.0f));
    TDSPPLuginX::WriteBank(Stream);
}

// ReadSettings reads these parts in the same order, so a new part belongs at the end. The result
// is the number of bytes written.
int64_t TVSTPluginMaster::WriteSettings(TStream& Stream)
{
    const int64_t start = Stream.Position();
    TDSPPLuginX::WriteSettings(Stream);
    WriteParameterBackup(Stream, std::min(kBackupCount, ParameterCount));
    CtrlMap->Write(Stream);
    WriteTag(Stream, kPassThroughTag);
    WriteInt16(Stream, 1);
    WriteByte(Stream, MidiPassThrough ? 1 : 0);
    return Stream.Position() - start;
}

bool TVSTPluginMaster::ReadSettings(TStream& Stream)
{
    if (!TDSPPLuginX::ReadSettings(Stream)) return false;
    ReadParameterBackup(Stream);
    // Settings that end before the controller map are still accepted: what was read up to there
    // stays in force.
    try {
        CtrlMap->Read(Stream);
    } catch (const EStreamError&) {
        return true;
    }
    const int64_t at = Stream.Position();
    try {
        if (ReadTagIf(Stream, kPassThroughTag)) {
            ReadInt16(Stream);
            MidiPassThrough = ReadByte(Stream) != 0;
        }
    } catch (const EStreamError&) {
        // A block that breaks off is undone by going back to where it began, so whatever reads the
        // stream next starts from a known place.
        Stream.SetPosition(at);
    }
    return true;
}

// With PluginsFolder "/p" and a library "/x/synth.so" this gives "/p/synth/". Asking for the path
// also creates the folder; a failure to do so is ignored and the path is returned all the same.
std::string TVSTPluginMaster::GetPresetFolder() const
{
    const std::string base = PluginsFolder.empty() ? GetDataFolder() : std::string();
    if (PluginsFolder.empty() && base.empty()) return {}; // no data folder: no preset folder
    const std::string folder = (PluginsFolder.empty() ? base + "Plugins/" : fnd::IncludeSlash(PluginsFolder)) +
                               std::filesystem::path(Host->Path).stem().string() + "/";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder;
}

std::string TVSTPluginMaster::GetPresetKey() const { return VstPresetKey(Host->Name); }

// Empty when there is no preset folder, which LoadFactoryBank takes as a sign to do nothing.
std::string TVSTPluginMaster::GetFactoryBankPath() const
{
    const std::string folder = GetPresetFolder();
    return folder.empty() ? std::string() : folder + GetPresetKey() + " VORN Factory Bank.fxb";
}

void TVSTPluginMaster::LoadFactoryBank(bool Load)
{
    // The first load saves the plug-in's own programs; later loads keep its state.
    const std::string path = GetFactoryBankPath();
    std::error_code ec;
    if (path.empty() || std::filesystem::exists(path, ec)) return;
    TDSPPLuginX::LoadFactoryBank(Load);
}

void TVSTPluginMaster::GetMidiProgramNames(std::vector<std::string>& List) const { Host->GetMidiKeyNames(List); }

void TVSTPluginMaster::ProgramsChangedHook()
{
    TDSPPLuginX::ProgramsChangedHook();
    if (Host->Editor()) Host->Editor()->ProgramsChanged();
}

void TVSTPluginMaster::RefreshHook()
{
    TDSPPLuginX::RefreshHook();
    if (Host->Editor())
        if (const std::unique_lock lock(GlobalSection, std::try_to_lock); lock)
            Host->Editor()->SelectProgram(CurrentProgram);
}

// Lets the plug-in copy the program itself if it can, and otherwise copies name and parameters by
// hand. Either way Destination is the current program afterwards; the result tells which way was
// taken, true for the plug-in's own copy.
bool TVSTPluginMaster::CopyCurrentProgramTo(int32_t Destination)
{
    if (Host->Dispatcher(effCopyProgram, Destination, 0, nullptr, 0) != 0) {
        Host->SetProgramRaw(Destination);
        CurrentProgram = int16_t(Host->GetProgram());
        return true;
    }
    // Values and name must be read before the switch: after SetProgramRaw the same calls would
    // refer to Destination.
    std::vector<float> values(size_t(Host->ParameterCount));
    for (int32_t i = 0; i < Host->ParameterCount; ++i)
        Host->GetParameter(i, values[size_t(i)]);
    std::string name;
    Host->GetProgramNameIndexed(CurrentProgram, name);
    Host->SetProgramRaw(Destination);
    CurrentProgram = int16_t(Host->GetProgram());
    for (int32_t i = 0; i < Host->ParameterCount; ++i)
        Host->SetParameter(i, values[size_t(i)]);
    Host->SetProgramName(name);
    return false;
}

// ---- processing ----

void TVSTPluginMaster::Process()
{
    OutputSounding = false;
    // The block is held below the host's buffer size less its spare samples, so the loops below
    // stay inside those buffers.
    const int32_t n = std::min(Frames(), Host->BufferFrames() - kBlockSpareSamples);
    const int32_t ni = Host->Loaded ? Host->Effect->numInputs : 0;
    const int32_t no = Host->Loaded ? Host->Effect->numOutputs : 0;
    float* const* in = Host->Inputs();
    // Each stereo port feeds a pair of plug-in inputs, or a lone last input with its mono mix.
    if (!Host->IsSynth)
        for (int32_t j = 0; j < int32_t(AudioInputs.size()) && 2 * j < ni; ++j) {
            const float* src = InputBlock(j);
            // With 3 inputs, port 0 fills inputs 0 and 1. For port 1 the test is 4 <= 3, so input
            // 2 gets the average of left and right.
            const bool pair = 2 * j + 2 <= ni;
            for (int32_t i = 0; i < n; ++i) {
                if (pair) {
                    in[2 * j][i] = src[2 * i];
                    in[2 * j + 1][i] = src[2 * i + 1];
                } else {
                    in[2 * j][i] = (src[2 * i] + src[2 * i + 1]) * 0.5f;
                }
            }
        }
    Host->Process(n);
    float* const* out = Host->Outputs();
    const float g = GainFactor;
    bool sounding = false;
    // Writes one stereo frame and notes whether any sample so far was other than exactly zero.
    const auto put = [&](float* dst, int32_t i, float l, float r) {
        dst[2 * i] = l;
        dst[2 * i + 1] = r;
        sounding = sounding || l != 0.0f || r != 0.0f;
    };
    // A single output goes to both sides at full level. This differs from a lone last output among
    // several, which is halved below.
    if (no <= 2) {
        float* dst = OutputBlock(0);
        for (int32_t i = 0; i < n; ++i) {
            if (no == 2)
                put(dst, i, out[0][i] * g, out[1][i] * g);
            else
                put(dst, i, out[0][i] * g, out[0][i] * g);
        }
    } else {
        for (int32_t j = 0; j < int32_t(AudioOutputs.size()) && 2 * j < no; ++j) {
            float* dst = OutputBlock(j);
            // With 5 outputs, ports 0 and 1 take pairs, and port 2 carries output 4 on both sides
            // at half level.
            const bool pair = 2 * j + 2 <= no;
            for (int32_t i = 0; i < n; ++i) {
                if (pair)
                    put(dst, i, out[2 * j][i] * g, out[2 * j + 1][i] * g);
                else
                    put(dst, i, out[2 * j][i] * 0.5f * g, out[2 * j][i] * 0.5f * g);
            }
        }
    }
    OutputSounding = sounding;
}

// Resume and Suspend enclose the block, and the catch repeats Suspend so that an exception cannot
// skip it. Inputs are pulled even while the card is inactive, but not for an instrument. Silent
// output skips the gain stage.
bool TVSTPluginMaster::ProcessBlock()
{
    Resume();
    bool result = false;
    try {
        if (Kind != kKindInstrument) PullInputs();
        if (Active) {
            if (Bypassed) {
                CopyInputToOutputs();
            } else {
                Process();
                if (OutputSounding) ApplyOutputGain();
            }
            result = OutputSounding;
        }
    } catch (...) {
        Suspend();
        throw;
    }
    ProducedSignal = result;
    Suspend();
    return result;
}

// ---- the host's owner ----

void TVSTPluginMaster::PluginAutomated(int32_t Index, float Value)
{
    // Without a sequencer, records are stamped with position 0.
    const auto position = [this] { return Sequencer ? int32_t(std::lround(Sequencer->Position())) : 0; };
    int32_t at = 0;
    // The audio thread moves the song itself and reads it unlocked, as for the plug-in's time
    // info; other threads read it under the section.
    if (TVSTPlugin::RenderingOnThisThread()) {
        at = position();
    } else {
        std::lock_guard<TCriticalSection> lock(VSTHostSection);
        at = position();
    }
    // The record goes in before the flag is tested. If HandleDeferred has just cleared the flag,
    // either its loop still finds the record or a new request is posted, so it does not wait for
    // the next change.
    automation_->Push({at, Index + kVstFirstPluginParameter, Value});
    // One request carries every record queued until it runs.
    if (!automationPosted_.exchange(true) && !PostBack(kVstAutomationRequest, nullptr, 0, 0, Deferred()))
        automationPosted_ = false;
}

void TVSTPluginMaster::HandleDeferred(const PostBackRequest& Request)
{
    if (Request.Code == kVstAutomationRequest) {
        // Cleared before emptying: a record pushed from here on posts a new request.
        automationPosted_ = false;
        VstAutomationRecord record;
        // While the card is being destroyed the queue is still emptied, but its records are
        // dropped.
        while (automation_->Pop(record))
            if (!Destroying) HandlePostedData(record);
    } else if (Request.Code == kControlRefreshRequest) {
        if (Host->Editor()) Host->Editor()->RefreshControl(int32_t(Request.Value));
    }
}

void TVSTPluginMaster::HandlePostedData(const VstAutomationRecord& Record)
{
    // The index originates in the plug-in, so one outside the declared and attached parameters is
    // dropped here.
    if (Record.Index < 0 || Record.Index >= ParameterCount || Record.Index >= AttachedInfoCount) return;
    {
        // The lock covers just the modified mark and is released before CallHost and Perform, so
        // code they reach does not run under it.
        PluginLock lock(*this);
        MarkModified();
    }
    ++ChangeEvents;
    CallHost(8011, float(Record.Index));
    // Perform takes a pointer to writable data, so it gets a copy and the caller's record stays
    // untouched.
    VstAutomationRecord copy = Record;
    Perform(8047, &copy, float(Record.Index), Record.Value, 0);
}

// Prefers the sequencer's complete time record. Otherwise it fills in tempo, position and time
// signature and sets flags for just these, as a plug-in learns from the flags which fields hold
// values. Without a sequencer, Time is left alone.
bool TVSTPluginMaster::SongTime(VstTimeInfo& Time)
{
    if (!Sequencer) return false;
    if (const VstTimeInfo* song = Sequencer->SongTimeInfo()) {
        Time = *song;
        return true;
    }
    Time.tempo = Sequencer->Tempo();
    Time.ppqPos = Sequencer->Position();
    Time.timeSigNumerator = Sequencer->BeatsPerMeasure();
    Time.timeSigDenominator = Sequencer->BeatValue();
    Time.flags =
        kVstTempoValid | kVstPpqPosValid | kVstTimeSigValid | (Sequencer->Playing() ? kVstTransportPlaying : 0);
    return true;
}

// The plug-in has already switched, so only the card's number and the editor follow; calling
// SetProgram here would send the change back to it. The validity test comes before the cast to 16
// bits.
void TVSTPluginMaster::PluginProgramChanged(int32_t Program, bool NameChanged)
{
    if (!ValidProgram(Program)) return;
    CurrentProgram = int16_t(Program);
    if (!Host->Editor()) return;
    if (NameChanged)
        Host->Editor()->ProgramsChanged();
    else
        Host->Editor()->SelectProgram(Program);
}

void TVSTPluginMaster::EditorProgramChosen(int32_t Program)
{
    {
        PluginLock lock(*this);
        // Waits up to five seconds for the plug-in's lock, taken after the card's own. On a
        // timeout the choice is dropped and the card is not marked as modified. The mark is set
        // once both locks are released.
        TimedLock vst(VstLock(), std::chrono::milliseconds(5000));
        if (!vst) return;
        SetProgram(Program);
    }
    MarkModified();
}
