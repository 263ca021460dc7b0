/*
 * Plays the MIDI channels through one shared pool of sampler voices, with settings, controllers
 * and parameter words kept per channel in Channels. Parameters and controllers are worked into
 * those records; NoteOn then picks a voice and points it at its channel's records, StartVoice
 * gives it pedals, glide and program, and Process renders the busy voices into the main mix, an
 * extra port or the effect sends. Bends and channel changes inside a block are kept with their
 * frame and the value before them, so RenderVoice can apply them there; both lists are emptied
 * once the block is done.
 */
#include "sampler/multi_channel_synth.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/conversions.h"
#include "foundation/hot_code.h"
#include "plugins/control_rows.h"
#include "plugins/param_info.h"
#include "plugins/param_kind.h"
#include "sampler/block_mix.h"
#include "sampler/instrument_player.h"
#include "sampler/sampler.h"

using namespace smp;

namespace {

constexpr float kMilli = 0.001f;

constexpr int16_t kMainPanelTop = 40;

// Level parameters are stored in thousandths, so 1000 enters the level curve as 1.0.
float Gain(float v) { return LevelToLin(v * kMilli); }

// One row holds both the stored parameter and its place on the main panel, so DeclareParameters
// can do its work in a single pass over the table.
struct GlobalRow {
    cards::ParamRow Param;
    const char* Label;
    cards::ControlKind Control;
    int16_t Top, Left;
};

using Kind = cards::ControlKind;

// The card's own parameters by name.
enum class Param : int32_t {
    Gain = 10,
    Tune = 11,
    Fine = 12,
    Voices = 13,
    MaxPoly = 14,
    KeyToVolume = 15,
    KeyToSpeed = 16,
    VelToSpeed = 17,
    ChanFXMode = 18,
    ReverbLevel = 19,
    ChorusLevel = 20,
    PhaserLevel = 21,
    DelayLevel = 22,
    DistLevel = 23,
    XFilterLevel = 24,
    FilterType = 25,
    GlobalCutoff = 26,
    GlobalQ = 27,
    GlobalModAmt = 28,
    GlobalModDepth = 29,
    GlobalModSpd = 30,
    GlobalFrqMod = 31,
    GlobalFrqModOn = 32,
    InterpQuality = 33,
};
constexpr int32_t P(Param X) { return cards::IndexOf(X); }

// The captions stand at the boxes' left: "Voices" stands 6 pixels left of 140 and the columns
// at 416 and 556 stand 4 and 15 pixels further right, so that "Max Poly Per Chan", "Chan FX Mode"
// and "Global Mod Depth" have their room.
// clang-format off
constexpr GlobalRow kGlobals[] = {
    {.Param = {.Index = P(Param::Gain), .Name = "Gain", .Kind = ParamKind::Level, .Min = 0, .Max = 1502, .Default = 1100, .Randomizable = 0, .Hint = ""}, .Label = "Gain", .Control = Kind::Knob, .Top = kMainPanelTop, .Left = 16},
    {.Param = {.Index = P(Param::Tune), .Name = "Tune", .Kind = ParamKind::Number, .Min = -48, .Max = 48, .Default = 0, .Randomizable = 0, .Hint = "Pitch coarse tune for all channels"}, .Label = "Tune", .Control = Kind::Knob, .Top = kMainPanelTop, .Left = 62},
    {.Param = {.Index = P(Param::Fine), .Name = "Fine", .Kind = ParamKind::Number, .Min = -100, .Max = 100, .Default = 0, .Randomizable = 0, .Hint = "Pitch fine tune for all channels"}, .Label = "Fine", .Control = Kind::Knob, .Top = kMainPanelTop, .Left = 108},
    // 256 voices and no channel limit below them: a dense General MIDI file keeps every note
    // another GM player keeps.
    {.Param = {.Index = P(Param::Voices), .Name = "Voices", .Kind = ParamKind::Number, .Min = 0, .Max = 10, .Default = 8, .Randomizable = 0, .Hint = "Number of voices - the number of voices created for all the channels"}, .Label = "Voices", .Control = Kind::ChoiceBox, .Top = 4, .Left = 134},
    {.Param = {.Index = P(Param::MaxPoly), .Name = "MaxPoly", .Kind = ParamKind::Number, .Min = 1, .Max = 120, .Default = kDefaultPolyLimit, .Randomizable = 0, .Hint = "Max Poly Per Channel - the most voices used per channel"}, .Label = "Max Poly Per Chan", .Control = Kind::ChoiceBox, .Top = 4, .Left = 288},
    {.Param = {.Index = P(Param::KeyToVolume), .Name = "KeyToVolume", .Kind = ParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 64, .Randomizable = 0, .Hint = ""}, .Label = "Key2Vol", .Control = Kind::Knob, .Top = kMainPanelTop, .Left = 164},
    {.Param = {.Index = P(Param::KeyToSpeed), .Name = "KeyToSpeed", .Kind = ParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = ""}, .Label = "Key2Spd", .Control = Kind::Knob, .Top = kMainPanelTop, .Left = 210},
    {.Param = {.Index = P(Param::VelToSpeed), .Name = "VelToSpeed", .Kind = ParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = ""}, .Label = "Vel2Spd", .Control = Kind::Knob, .Top = kMainPanelTop, .Left = 256},
    {.Param = {.Index = P(Param::ChanFXMode), .Name = "ChanFXMode", .Kind = ParamKind::Number, .Min = 0, .Max = 16, .Default = 0, .Randomizable = 0, .Hint = ""}, .Label = "Chan FX Mode", .Control = Kind::ChoiceBox, .Top = 4, .Left = 420},
    {.Param = {.Index = P(Param::ReverbLevel), .Name = "ReverbLevel", .Kind = ParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = "Global Reverb adjustment"}, .Label = "Reverb++", .Control = Kind::ValueBox, .Top = 4, .Left = 684},
    {.Param = {.Index = P(Param::ChorusLevel), .Name = "ChorusLevel", .Kind = ParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = "Global Chorus adjustment"}, .Label = "Chorus++", .Control = Kind::ValueBox, .Top = 19, .Left = 684},
    {.Param = {.Index = P(Param::PhaserLevel), .Name = "PhaserLevel", .Kind = ParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = "Global Phaser adjustment"}, .Label = "Phaser++", .Control = Kind::ValueBox, .Top = 34, .Left = 684},
    {.Param = {.Index = P(Param::DelayLevel), .Name = "DelayLevel", .Kind = ParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = "Global Delay adjustment"}, .Label = "Delay++", .Control = Kind::ValueBox, .Top = 49, .Left = 684},
    {.Param = {.Index = P(Param::DistLevel), .Name = "DistLevel", .Kind = ParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = "Global Distortion adjustment"}, .Label = "Dist++", .Control = Kind::ValueBox, .Top = 64, .Left = 684},
    {.Param = {.Index = P(Param::XFilterLevel), .Name = "XFilterLevel", .Kind = ParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = "Global XFilter adjustment"}, .Label = "XFilter++", .Control = Kind::ValueBox, .Top = 79, .Left = 684},
    {.Param = {.Index = P(Param::FilterType), .Name = "FilterType", .Kind = ParamKind::Number, .Min = 0, .Max = 255, .Default = 0, .Randomizable = 0, .Hint = "Overriding Filter Type for all channels"}, .Label = "Filter Override", .Control = Kind::ChoiceBox, .Top = 19, .Left = 420},
    {.Param = {.Index = P(Param::GlobalCutoff), .Name = "GlobalCutoff", .Kind = ParamKind::Level, .Min = 0, .Max = 2000, .Default = 1000, .Randomizable = 0, .Hint = "Adjust cutoff for all channels"}, .Label = "Global Cutoff*", .Control = Kind::ValueBox, .Top = 34, .Left = 420},
    {.Param = {.Index = P(Param::GlobalQ), .Name = "GlobalQ", .Kind = ParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = "Adjust Q for all channels"}, .Label = "Global Q+", .Control = Kind::ValueBox, .Top = 49, .Left = 420},
    {.Param = {.Index = P(Param::GlobalModAmt), .Name = "GlobalModAmt", .Kind = ParamKind::Level, .Min = 0, .Max = 1667, .Default = 1000, .Randomizable = 0, .Hint = ""}, .Label = "Global Mod*", .Control = Kind::ValueBox, .Top = 44, .Left = 571},
    {.Param = {.Index = P(Param::GlobalModDepth), .Name = "GlobalModDepth", .Kind = ParamKind::Level, .Min = 0, .Max = 1667, .Default = 0, .Randomizable = 0, .Hint = ""}, .Label = "Global Mod Depth", .Control = Kind::ValueBox, .Top = 74, .Left = 571},
    {.Param = {.Index = P(Param::GlobalModSpd), .Name = "GlobalModSpd", .Kind = ParamKind::Level, .Min = 0, .Max = 2000, .Default = 1000, .Randomizable = 0, .Hint = ""}, .Label = "Global Mod Spd", .Control = Kind::ValueBox, .Top = 59, .Left = 571},
    {.Param = {.Index = P(Param::GlobalFrqMod), .Name = "GlobalFrqMod", .Kind = ParamKind::Level, .Min = 0, .Max = 1502, .Default = 1000, .Randomizable = 0, .Hint = ""}, .Label = "Note Frq*", .Control = Kind::ValueBox, .Top = 4, .Left = 571},
    {.Param = {.Index = P(Param::GlobalFrqModOn), .Name = "GlobalFrqModOn", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = ""}, .Label = "Note Frq* On", .Control = Kind::ChoiceBox, .Top = 19, .Left = 571},
    {.Param = {.Index = P(Param::InterpQuality), .Name = "Interp Quality", .Kind = ParamKind::Interpolation, .Min = 0, .Max = 16, .Default = 0, .Randomizable = 0, .Hint = "Interpolation quality - higher quality uses more CPU time."}, .Label = "Interp Quality", .Control = Kind::ChoiceBox, .Top = 64, .Left = 420},
};
// clang-format on

// The global send adjustments by parameter, with the controller each recomputes.
struct SendParam {
    // Level is looked up by parameter number, Send is the slot in GlobalSend, and Controller is
    // what ChannelControllerChanged is run with so that the channels take the new adjustment in.
    Param Level;
    synth::SendIndex Send;
    int32_t Controller;
};
constexpr SendParam kSendParams[] = {
    {Param::ReverbLevel, synth::kSendReverb, 91},   {Param::ChorusLevel, synth::kSendChorus, 93},
    {Param::PhaserLevel, synth::kSendPhaser, 95},   {Param::DelayLevel, synth::kSendDelay, 88},
    {Param::DistLevel, synth::kSendDistortion, 89}, {Param::XFilterLevel, synth::kSendXFilter, 90},
};

// The controllers whose fine part (n + 32) travels with them.
constexpr int32_t kPairedControllers[] = {1, 2, 4, 5, 7, 8, 10, 11, 12, 13};

} // namespace

TMIDIMultiChannelSynth::TMIDIMultiChannelSynth()
{
    // The inherited state is set by hand here, and the port counts stand before
    // AllocateAudioPorts, which makes the ports.
    GlobalFilterType = 0;
    KeyPressureBypass = true;
    // Channel controllers reach the card; volume and pan never drive its own parameters.
    MultiChannel = true;
    AudioInputCount = 1;
    AudioOutputCount = kOutputPorts;
    AllocateAudioPorts();
    Sampler = GlobalSampler();
    ResetChannels();
}

// Puts all channels back to their starting state. LastKey at kNoNote makes the next note on a
// channel start without a glide, and the cleared Arrived flags make ChannelController answer with
// its neutral value until a controller is received.
void TMIDIMultiChannelSynth::ResetChannels()
{
    for (TMIDIChannelBlock& b : Channels) {
        b.Settings = TMIDIChannelSettings{};
        b.Settings.LastKey = synth::kNoNote;
        b.Settings.PolyLimit = kDefaultPolyLimit;
        b.Settings.Gain = 1.0f;
        InitChannelParamsRecord(b.Params);
        InitPluginStateRecord(b.Controllers);
        b.Arrived.fill(false);
        b.Scaling = TVoiceScaling{};
    }
}

void TMIDIMultiChannelSynth::Initialize()
{
    if (!Sampler) Sampler = GlobalSampler();
    // Measured first, so the pool the card starts with has room for the banks.
    PreparePlayers();
    Inherited::Initialize();
}

// Measures what the sampler's banks need of a player and asks for a new pool only when the room
// already promised is too small. A smaller bank therefore causes no rebuild.
void TMIDIMultiChannelSynth::PreparePlayers()
{
    if (!Sampler) return;
    // Live players are never grown here, under a lock a block would wait on: a pool with room
    // for the banks is built aside and taken at a block start.
    const TSamplerPlayRoom room = TDSPSamplerInstr::PrepareBanks(*Sampler);
    if (PlayRoom.Holds(room)) return;
    // Stored before the rebuild is asked for, so the next call measures against the new room and
    // does not rebuild again for the same banks.
    PlayRoom = room;
    RebuildPool();
}

void TMIDIMultiChannelSynth::SetSampler(TSampler* NewSampler)
{
    {
        // The lock covers only the exchange of the pointer in the card and its voices. It is
        // released before PreparePlayers, which measures the banks and may build a whole pool.
        cards::PluginLock lock(*this);
        Sampler = NewSampler;
        for (int32_t i = 0; i < int32_t(Voices.size()); ++i)
            if (TMultiChannelVoice* v = ChannelVoice(i)) {
                v->Player->Sampler = NewSampler;
                // The mark tells the player that the source it holds belongs to the sampler it had
                // before.
                v->Player->SourcePending = 1;
            }
    }
    PreparePlayers();
}

void TMIDIMultiChannelSynth::SetStartPositionAll(float Fraction)
{
    for (int32_t i = 0; i < int32_t(Voices.size()); ++i)
        if (TMultiChannelVoice* v = ChannelVoice(i)) v->Player->SetStartPosition(Fraction);
}

void TMIDIMultiChannelSynth::MarkVoicesForReselect()
{
    // The voices are the block's while blocks run: it marks them at its start.
    if (BlocksOwnPool()) {
        // Only a flag is set here; Process takes it with an exchange at its next start and marks
        // the voices then. Several posts before that block come to one marking.
        ReselectPosted.store(true, std::memory_order_release);
        return;
    }
    for (int32_t i = 0; i < int32_t(Voices.size()); ++i)
        if (TMultiChannelVoice* v = ChannelVoice(i)) v->Player->SourcePending = 1;
}

float TMIDIMultiChannelSynth::ChannelController(int32_t Channel, int32_t Controller, float Neutral) const
{
    // A controller's value counts only once it has been received on this channel. Before that, and
    // after a reset, the caller's Neutral is returned rather than the record's starting value.
    const TMIDIChannelBlock& b = Channels[size_t(Channel)];
    return b.Arrived[size_t(Controller)] ? b.Controllers.Converted[Controller] : Neutral;
}

// ---- channel updates ----

void TMIDIMultiChannelSynth::UpdateChannelScaling(int32_t c)
{
    // Adds the card's tracking amounts to the channel's own: 64 on the card's KeyToVolume is
    // 0.064, and with 0.1 on the channel the voices get 0.164. The level comes from the card
    // alone. The sums are written both to the settings and to the Scaling record the voices point
    // at.
    TMIDIChannelBlock& b = Channels[size_t(c)];
    TMIDIChannelSettings& S = b.Settings;
    S.Gain = VoiceSettings.LevelFactor;
    S.KeyToVolume = VoiceSettings.KeyLevelTracking + S.ChanKeyToVolume;
    S.KeyToSpeed = VoiceSettings.KeyRateTracking + S.ChanKeyToSpeed;
    S.VelToSpeed = VoiceSettings.VelocityRateTracking + S.ChanVelToSpeed;
    b.Scaling.LevelFactor = S.Gain;
    b.Scaling.KeyLevelTracking = S.KeyToVolume;
    b.Scaling.KeyRateTracking = S.KeyToSpeed;
    b.Scaling.VelocityRateTracking = S.VelToSpeed;
    ForEachVoice([&](TVORNVoice& v) {
        // The pointer is compared as well as the channel, so a voice that has not been handed this
        // channel's record by NoteOn is left alone.
        if (v.Channel == c && v.Scaling == &b.Scaling) v.UpdateScaling();
    });
}

void TMIDIMultiChannelSynth::UpdateChannelBend(int32_t c)
{
    // Works out the channel's bend in semitones from the wheel and the bend range. Raw values run
    // from 0 to 1 with the wheel's centre at 0.5. A range of 2 semitones arrives as 256, and 256 /
    // 128 gives 2; with BendRange 2 and the wheel at 0.75 the offset is 2 * 0.5 * 2 * 0.5 = 1
    // semitone.
    TMIDIChannelBlock& b = Channels[size_t(c)];
    const float* raw = b.Controllers.Raw;
    // The bend range of RPN 0: semitones and cents, 2 semitones until it arrives.
    const int32_t r = RoundF(raw[cards::kPitchBendRangeController] * 16384.0f);
    const float sensitivity = float(r / 128) + float(r % 128) / 127.0f;
    // Read before the new offset is written: the frames ahead of the event still need it, and
    // BendAtFrames can't work it out later.
    const float before = b.Settings.BendOffset;
    b.Settings.BendOffset =
        b.Settings.BendRange * 0.5f * sensitivity * (2.0f * raw[cards::kPitchBendController] - 1.0f);
    // One past the room: it bends from the last one kept.
    if (EventRenderFrame() > 0 && KeptBendCount < int32_t(KeptBends.size()))
        KeptBends[size_t(KeptBendCount++)] = {EventRenderFrame(), c, before};
}

void TMIDIMultiChannelSynth::UpdateChannelFilterType(int32_t c)
{
    // The channel's own filter type wins when it is above 0, otherwise the card's is used. With 3
    // on the card, a channel at 0 gets 3 and a channel at 5 keeps 5.
    TMIDIChannelBlock& b = Channels[size_t(c)];
    b.Params[size_t(cp::kFilterTypeOverride)] =
        float(b.Settings.FilterType > 0 ? b.Settings.FilterType : GlobalFilterType);
}

void TMIDIMultiChannelSynth::UpdateChannelModSpeed(int32_t c)
{
    // The channel's factor and the card's are kept apart and multiplied here, so a change of
    // either one needs only this call and loses nothing of the other.
    TMIDIChannelBlock& b = Channels[size_t(c)];
    b.Params[size_t(cp::kLfoRateScale)] = b.Settings.ModFrqFactor * GlobalModSpeed;
}

void TMIDIMultiChannelSynth::UpdateChannelTune(int32_t c)
{
    // Sums the channel's own tune and the two RPN tunings into PitchOffset. A coarse value of 8448
    // gives 8448 / 128 - 64 = 2 semitones, the integer division dropping the low seven bits; a
    // fine value of 12288 gives 0.5. The card's GlobalTune is not in the sum, since RenderVoice
    // adds it itself.
    TMIDIChannelBlock& b = Channels[size_t(c)];
    const float* raw = b.Controllers.Raw;
    // RPN 2 (coarse, semitones) and RPN 1 (fine, a semitone either way), centred at 8192.
    const float coarse = float(RoundF(raw[cards::kCoarseTuneController] * 16384.0f) / 128 - 64);
    const float fine = (raw[cards::kFineTuneController] * 16384.0f - 8192.0f) / 8192.0f;
    b.Settings.PitchOffset = b.Settings.Tune + coarse + fine;
}

// ---- parameters ----

void TMIDIMultiChannelSynth::DeclareParameters()
{
    // Read before the inherited call, which may itself create or mark the list. The rows are
    // filled in once, and later calls leave them as they are.
    const bool declared = ParamInfos && ParamInfos->Declared;
    Inherited::DeclareParameters();
    if (declared || !ParamInfos) return;
    for (const GlobalRow& g : kGlobals) {
        TParamInfo& d = ParamInfos->Items[size_t(g.Param.Index)];
        ClearParamInfoControl(d);
        cards::DeclareRow(d, g.Param, g.Param.Name);
        // Without a main panel the parameters are still declared, just with no control.
        if (MainPanel >= 0)
            SetParamControl(d, int32_t(g.Control), MainPanel, g.Left, g.Top, 0, g.Label, BoxLook(g.Control));
    }
}

// Turns a changed parameter into the factors the voices and channels work with. The inherited
// handling runs first, then numbers outside this card's own range are left to it alone. Values
// that are mixed with channel settings are pushed to all channels at once, so no channel keeps a
// word made from the old value.
void TMIDIMultiChannelSynth::ParameterChanged(int32_t I)
{
    Inherited::ParameterChanged(I);
    if (I < kGain || I > kInterpQuality || !ValidParameter(I)) return;
    const float v = GetParameter(I);
    const int32_t iv = GetParameterInt(I);
    auto each = [](auto&& Fn) {
        for (int32_t c = 0; c < kMidiChannels; ++c)
            Fn(c);
    };
    switch (I) {
    case kGain:
        VoiceSettings.LevelFactor = Gain(v);
        each([&](int32_t c) { UpdateChannelScaling(c); });
        return;
    case kTune:
    case kFine:
        // In semitones: Tune 2 with Fine -50 gives 1.5. Both are read again because either one may
        // have moved. No channel update follows, as RenderVoice reads GlobalTune for each voice in
        // each block.
        GlobalTune = float(GetParameterInt(kTune)) + float(GetParameterInt(kFine)) * 0.01f;
        return;
    case kVoices: {
        // The parameter is a power of two: 8 asks for 256 voices and 10 for 1024, held to
        // kMaxPoolVoices.
        const int32_t voices = std::min(1 << std::clamp(iv, 0, 10), kMaxPoolVoices);
        // The same count again does not rebuild the pool, unless PoolSize is still negative.
        if (voices == RequestedVoices && PoolSize >= 0) return;
        RequestedVoices = voices;
        {
            cards::PluginLock lock(*this);
            // The polyphony passed on below is capped, so two voice counts above the cap look the
            // same there. The flag asks for the rebuild all the same, and BuildVoicePool takes the
            // real count from RequestedVoices.
            ForceRebuild = true;
        }
        RequestPolyphony(std::min(voices, synth::kMaxPolyphony), false);
        return;
    }
    case kMaxPoly:
        PolyLimit = iv;
        each([&](int32_t c) { UpdateChannelPolyphony(c); });
        return;
    case kKeyToVolume:
    case kKeyToSpeed:
    case kVelToSpeed:
        // All three amounts are read again whichever one moved, then UpdateVoicesScaling carries
        // them to the channels, where each channel's own amounts are added.
        VoiceSettings.KeyLevelTracking = float(GetParameterInt(kKeyToVolume)) * kMilli;
        VoiceSettings.KeyRateTracking = float(GetParameterInt(kKeyToSpeed)) * kMilli;
        VoiceSettings.VelocityRateTracking = float(GetParameterInt(kVelToSpeed)) * kMilli;
        UpdateVoicesScaling();
        return;
    case kChanFXMode:
        // Clamped before the cast, as a larger number would wrap in eight bits. 0 means no
        // effects, 1 the whole mix through the rack, and above 1 a send per channel and effect.
        ChanFXMode = uint8_t(std::clamp(iv, 0, 255));
        return;
    case kFilterType:
        GlobalFilterType = iv;
        each([&](int32_t c) { UpdateChannelFilterType(c); });
        return;
    case kGlobalCutoff:
        GlobalCutoff = Gain(v);
        // Runs the channel's handling of controller 74 though none has moved, so the words that
        // depend on the global factor are made anew from the controller value the channel already
        // has. The Q, modulation and send parameters work the same way with their controllers.
        each([&](int32_t c) { ChannelControllerChanged(c, 74); });
        return;
    case kGlobalQ:
        GlobalQ = v * kMilli;
        each([&](int32_t c) { ChannelControllerChanged(c, 77); });
        return;
    case kGlobalModAmt:
    case kGlobalModDepth:
        // Either parameter comes here, so both gains are read again before controller 1 is worked
        // out anew.
        GlobalModAmt = Gain(GetParameter(kGlobalModAmt));
        GlobalModDepth = Gain(GetParameter(kGlobalModDepth));
        each([&](int32_t c) { ChannelControllerChanged(c, 1); });
        return;
    case kGlobalModSpd:
        GlobalModSpeed = Gain(v);
        each([&](int32_t c) { UpdateChannelModSpeed(c); });
        return;
    case kGlobalFrqMod:
    case kGlobalFrqModOn: {
        // With the switch off the scale is exactly 1 whatever the level stands at, so moving the
        // level then changes nothing that is heard.
        const float scale = GetParameterInt(kGlobalFrqModOn) > 0 ? Gain(GetParameter(kGlobalFrqMod)) : 1.0f;
        for (TMIDIChannelBlock& b : Channels)
            b.Params[size_t(cp::kRateScale)] = scale;
        return;
    }
    case kInterpQuality: {
        const uint8_t q = uint8_t(std::clamp(iv, 0, 255));
        for (int32_t i = 0; i < int32_t(Voices.size()); ++i)
            if (TMultiChannelVoice* x = ChannelVoice(i)) x->Player->SetInterpolation(q);
        return;
    }
    default:
        break;
    }
    // Only parameters without a case of their own get this far. The stored adjustment is signed:
    // 500 becomes 0.5 and -1000 becomes -1.
    for (const SendParam& s : kSendParams)
        if (P(s.Level) == I) {
            GlobalSend[size_t(s.Send)] = v * kMilli;
            each([&](int32_t c) { ChannelControllerChanged(c, s.Controller); });
        }
}

void TMIDIMultiChannelSynth::UpgradeProgram(int32_t Program, int32_t Version)
{
    Inherited::UpgradeProgram(Program, Version);
    // Programs stored by data versions up to 7 get interpolation 0, whatever they hold under that
    // number; from version 8 on the stored value stands.
    if (Version < 8) SetProgramParameter(Program, kInterpQuality, 0.0f);
}

// Shows a value as text for a parameter or for a controller that drives one. GetControllerTarget
// finds the parameter and turns X into its value; where there is none, three dashes are shown.
// Parameters without a text of their own go on to the inherited display.
bool TMIDIMultiChannelSynth::GetParameterDisplay(uint8_t KindCode, int32_t Number, std::string& Text, float X)
{
    int32_t index = -1;
    float value = 0;
    if (!GetControllerTarget(index, value, X, Number, KindCode) || !ValidParameter(index)) {
        Text = "---";
        return true;
    }
    const int32_t n = RoundF(value);
    switch (index) {
    case kVoices:
        // The same shift as in ParameterChanged, so 8 reads as 256.
        Text = std::to_string(1 << std::clamp(n, 0, 10));
        return true;
    case kMaxPoly:
        Text = std::to_string(n);
        return true;
    case kChanFXMode:
        Text = n == 0 ? "None" : n == 1 ? "Global" : n == 2 ? "PerChan" : "";
        return true;
    case kFilterType:
        Text = TSCSamplerBase::FilterTypeText(n);
        return true;
    default:
        return Inherited::GetParameterDisplay(KindCode, Number, Text, X);
    }
}

// ---- controllers ----

void TMIDIMultiChannelSynth::ControllerChanged(int32_t Channel, int32_t Controller)
{
    // The inherited call comes first because it brings ControllerState up to date, and the
    // channel's record is copied from there. The range check after it keeps a bad channel or
    // controller number from reaching the arrays.
    Inherited::ControllerChanged(Channel, Controller);
    if (Channel < 0 || Channel >= kMidiChannels || Controller < 0 || Controller >= kControllerNameCount) return;
    TMIDIChannelBlock& b = Channels[size_t(Channel)];
    auto copy = [&](int32_t n) {
        b.Controllers.Raw[n] = ControllerState.Raw[n];
        b.Controllers.Converted[n] = ControllerState.Converted[n];
        b.Controllers.ConversionKind[n] = ControllerState.ConversionKind[n];
    };
    copy(Controller);
    // Either half of a pair leads to the coarse number: 39 becomes 7, and 7 stays 7. Both 7 and 39
    // are then copied, so the channel never holds a new coarse value beside an old fine one.
    const int32_t msb = Controller >= 32 && Controller < 64 ? Controller - 32 : Controller;
    for (int32_t n : kPairedControllers)
        if (n == msb) {
            copy(n);
            copy(n + 32);
        }
    // A reset copies the neutral values without making them count as received.
    if (ControllerConversionOn.load(std::memory_order_relaxed)) b.Arrived[size_t(Controller)] = true;
    if (Controller == cards::kFineTuneController || Controller == cards::kCoarseTuneController)
        UpdateChannelTune(Channel);
    // Taken before the controller is worked in, so the two states can be compared afterwards and a
    // record is kept only when the words really changed. A controller that leaves them alone uses
    // up no room in KeptChannels.
    const TDSPSamplerControl::ChannelWords before = smp::ChannelWordsOf(b.Params, b.SoundFontGains.data());
    ChannelControllerChanged(Channel, Controller);
    // A volume, pan or LFO depth inside the block: the channel's voices take it from its frame,
    // the frames before it at what they had. One past the room acts from the last one kept.
    if (EventRenderFrame() > 0 && KeptChannelCount < int32_t(KeptChannels.size()) &&
        smp::ChannelWordsOf(b.Params, b.SoundFontGains.data()) != before)
        KeptChannels[size_t(KeptChannelCount++)] = {EventRenderFrame(), Channel, before};
}

// Takes polyphonic key pressure to the voices playing that key. The pressure is read under the key
// that was played but stored under the one that sounds: with KeyAdd 12, key 60 is stored at 72.
// Voices are still matched by the played key.
void TMIDIMultiChannelSynth::KeyPressureChanged(int32_t Channel, int32_t Key)
{
    Inherited::KeyPressureChanged(Channel, Key);
    if (Channel < 0 || Channel >= kMidiChannels) return;
    TMIDIChannelBlock& b = Channels[size_t(Channel)];
    const int32_t k = std::clamp(Key + b.Settings.KeyAdd, 0, 127);
    b.Controllers.KeyPressure[k] = ControllerState.KeyPressure[std::clamp(Key, 0, 127)];
    cards::PluginLock lock(*this);
    ForEachVoice([&](TVORNVoice& v) {
        if (v.Channel == Channel && v.Key == Key && v.State != kVoiceFree) v.KeyPressureChanged(k);
    });
}

// The records of all channels go back, whichever channel is named; the number is only passed to
// the inherited call. Clearing the records also wipes the words derived from card parameters and
// settings, so these have to be worked out again afterwards.
void TMIDIMultiChannelSynth::ResetModulation(int32_t Channel)
{
    for (TMIDIChannelBlock& b : Channels) {
        InitPluginStateRecord(b.Controllers);
        InitChannelParamsRecord(b.Params);
        b.Arrived.fill(false);
    }
    Inherited::ResetModulation(Channel);
    for (int32_t c = 0; c < kMidiChannels; ++c) {
        // These come after the inherited reset, since they read the controller records and must
        // see their final values.
        UpdateChannelFilterType(c);
        UpdateChannelModSpeed(c);
        UpdateChannelBend(c);
        UpdateChannelTune(c);
        for (int32_t n : {1, 7, 70, 72, 73, 75, 76, 78, 88, 89, 90, 91, 93, 95})
            ChannelControllerChanged(c, n);
    }
    // InitChannelParamsRecord has cleared this word too, and no controller brings it back, so it
    // is set here by the same rule as in ParameterChanged.
    const float scale = GetParameterInt(kGlobalFrqModOn) > 0 ? Gain(GetParameter(kGlobalFrqMod)) : 1.0f;
    for (TMIDIChannelBlock& b : Channels)
        b.Params[size_t(cp::kRateScale)] = scale;
}

// ---- voices ----

synth::VoiceList TMIDIMultiChannelSynth::BuildVoicePool(int32_t ForPolyphony, int32_t)
{
    // The pool is built for RequestedVoices, which may be more than the polyphony asked for; the
    // second argument that came in is not used.
    synth::VoiceList pool = Inherited::BuildVoicePool(ForPolyphony, RequestedVoices);
    // The voices of the old pool are gone, so the first note on each channel starts without
    // gliding from a key they played.
    for (TMIDIChannelBlock& b : Channels)
        b.Settings.LastKey = synth::kNoNote;
    return pool;
}

void TMIDIMultiChannelSynth::UpdateVoicesScaling()
{
    Inherited::UpdateVoicesScaling();
    for (int32_t c = 0; c < kMidiChannels; ++c)
        UpdateChannelScaling(c);
}

void TMIDIMultiChannelSynth::NoteOn(const TCardMidiEvent& Event)
{
    // A pool built for banks that arrived comes in before a note that may need its room.
    if (PoolSize < 1 || PoolSwap.Waiting()) ApplyPolyphony();
    cards::PluginLock lock(*this);
    if (PoolSize < 1 || Rebuilding) return;
    const int32_t c = std::clamp<int32_t>(Event.Channel, 0, kMidiChannels - 1);
    TMIDIChannelBlock& b = Channels[size_t(c)];
    const TMIDIChannelSettings& S = b.Settings;
    const int32_t key = std::clamp<int32_t>(Event.Number, 0, 127);
    // key is the played key, by which NoteOff finds the voice again; k is what sounds, after the
    // channel's KeyAdd.
    const int32_t k = std::clamp(key + S.KeyAdd, 0, 127);
    // One pass: free voices by preference, this channel's busy voices, and the oldest of all.
    TMultiChannelVoice *q = nullptr, *p2 = nullptr, *p3 = nullptr, *p4 = nullptr, *r = nullptr, *s = nullptr,
                       *y = nullptr, *o = nullptr, *o1 = nullptr;
    // Counts this channel's busy voices, those still fading out included.
    int32_t n = 0;
    for (int32_t i = 0; i < int32_t(Voices.size()); ++i) {
        TMultiChannelVoice* v = ChannelVoice(i);
        if (!v) continue;
        if (v->State == kVoiceFree) {
            // Free voices fall into three kinds: q was last used by this channel, p3 has never
            // been used, and p2 was used by some channel. Later they are tried in the order q, p3,
            // p2.
            if (!q && v->Used && v->Channel == c) q = v;
            if (!p2 && v->Used) p2 = v;
            if (!p3 && !v->Used) p3 = v;
            continue;
        }
        // o ends as the oldest busy voice of all channels. o1 is the last released voice that was
        // the oldest when the scan met it: a released voice of age 500 followed by a held one of
        // 900 leaves the held one in o and the released one in o1.
        if (!o || v->Age >= o->Age) {
            o = v;
            if (v->State == kVoiceReleased) o1 = v;
        }
        if (v->Channel != c) continue;
        ++n;
        // A voice of this channel already sounding the same key; the note replaces it rather than
        // doubling it.
        if (!p4 && v->SoundingKey == k) p4 = v;
        // r and s are the same pair as o and o1, but within this channel; they serve the channel's
        // own limit.
        if (!r || v->Age >= r->Age) {
            r = v;
            if (v->State == kVoiceReleased) s = v;
        }
        // The youngest held voice, which is the one a legato note carries on from.
        if (v->State == kVoiceHeld && (!y || v->Age < y->Age)) y = v;
    }
    // Legato needs a busy voice on the channel to go on from, so the first note of a phrase starts
    // as an ordinary one.
    const bool legato = (S.LegatoOn || b.Controllers.Raw[kLegatoCC] >= 0.5f) && n > 0;
    // A voice that has played fades out; one started in this very block is taken at once.
    auto steal = [](TMultiChannelVoice* v) {
        // The voice keeps its slot until the fade ends, so the channel can go over its limit for a
        // moment: at a limit of 4 the new note sounds in a fifth voice while the fourth dies away.
        v->Release();
        v->MarkSteal();
        v->Player->FastRelease();
    };
    auto freeOrOldest = [&]() -> TMultiChannelVoice* {
        if (q) return q;
        if (p3) return p3;
        if (p2) return p2;
        return o1 ? o1 : o;
    };
    TMultiChannelVoice *h = nullptr, *g = nullptr;
    // At the limit a legato note takes over a voice of the channel directly, a released one by
    // preference, with y as the voice it follows on from. Other notes fade out one voice and start
    // in another.
    if (n >= S.PolyLimit) {
        if (legato) {
            h = s ? s : r;
            if (h) g = y;
        } else {
            TMultiChannelVoice* candidate = p4 ? p4 : s ? s : r;
            // RenderVoice adds the block's frames to Age, so 0 means that nothing of the voice has
            // been heard. Taking it over cannot click, and no fade is needed.
            if (candidate && candidate->Age > 0)
                steal(candidate);
            else
                h = candidate;
            if (!h) h = freeOrOldest();
        }
    }
    // Below the limit the same key struck again fades its earlier voice, and the new note looks
    // for a voice of its own further on.
    if (!h && p4 && (!legato || S.PolyLimit > 1)) {
        if (p4->Age == 0)
            h = p4;
        else
            steal(p4);
    }
    if (!h) {
        // The usual way to a voice. A legato note is tied to y only if y is not already being
        // faded out, and when nothing is free an old voice of any channel is taken.
        h = q ? q : p3 ? p3 : p2;
        if (h && legato && y && !y->StealMark) g = y;
        if (!h) h = o1 ? o1 : o;
    }
    if (!h) return;
    // The voice is given pointers into the channel's block, not copies, so later changes to these
    // words reach it while it sounds. Channels must therefore stay in place as long as the voices
    // live.
    h->Player->ChannelParams = &b.Params;
    h->Player->SoundFontGains = b.SoundFontGains.data();
    h->Player->SetControllerState(b.Controllers);
    h->SetSharedData(&b.Controllers);
    h->Scaling = &b.Scaling;
    h->Used = true;
    // A copy, since the event is const and the voice must carry the clamped channel number.
    TCardMidiEvent e = Event;
    e.Channel = int16_t(c);
    TriggerChosen(*h, e, key, k, g ? 1 : 0, g);
}

// Sets up a chosen voice from its channel just before it starts to sound. All of it stands before
// the inherited start, which works with the values left here.
void TMIDIMultiChannelSynth::StartVoice(int16_t Index)
{
    auto* v = ChannelVoice(Index);
    if (!v) return;
    const int32_t c = std::clamp<int32_t>(v->Channel, 0, kMidiChannels - 1);
    TMIDIChannelBlock& b = Channels[size_t(c)];
    TMIDIChannelSettings& S = b.Settings;
    const auto on = [&](int32_t Controller) { return b.Controllers.Raw[Controller] >= 0.5f; };
    // The pedals of this channel, not of whichever channel moved them last.
    v->Velocity = std::min(float(LastVelocity) / 127.0f * (on(kSoftCC) ? SoftPedalFactor : 1.0f), 1.0f);
    // A note started while the pedal is down is held by it from the beginning, just like those
    // SustainOn found sounding.
    v->SustainMark = on(kSustainCC) ? 1 : 0;
    v->ReleasePending = 0;
    v->HoldMark = on(kHold2CC) ? 1 : 0;
    // LastKey is read here and written on the next line; the other way round each note would glide
    // from itself. After 60, a 67 glides from 60, and a first note starts on its own key.
    v->GlideFromKey = float(S.LastKey == synth::kNoNote ? v->SoundingKey : S.LastKey);
    S.LastKey = v->SoundingKey;
    v->Player->UpdateSource(S.Bank, S.Program, false, S.IsPerc, -1);
    Inherited::StartVoice(Index);
}

// One note-off ends one voice: the first held one with this channel and played key. Voices being
// stolen are passed over, so the note-off for a repeated key is not spent on the old voice.
void TMIDIMultiChannelSynth::NoteOff(const TCardMidiEvent& Event)
{
    cards::PluginLock lock(*this);
    for (int32_t i = 0; i < int32_t(Voices.size()); ++i) {
        TVORNVoice* v = Voice(i);
        if (!v || v->State != kVoiceHeld || v->Channel != Event.Channel || v->Key != Event.Number || v->StealMark)
            continue;
        // With the pedal down the voice stays held and only remembers that its key is up;
        // SustainOff then releases it.
        if (v->SustainMark)
            v->ReleasePending = 1;
        else
            ReleaseAtEventFrame(*v);
        return;
    }
}

void TMIDIMultiChannelSynth::SustainOn(int32_t Channel)
{
    ForEachVoice([&](TVORNVoice& v) {
        // Voices already released are not caught again by the pedal.
        if (v.Channel != Channel || v.State != kVoiceHeld) return;
        v.SustainMark = 1;
        v.ReleasePending = 0;
    });
}

void TMIDIMultiChannelSynth::SustainOff(int32_t Channel)
{
    ForEachVoice([&](TVORNVoice& v) {
        if (v.Channel != Channel || !v.SustainMark) return;
        // Only voices whose key came up under the pedal are released, at the frame of the pedal
        // event. A key still down just loses its mark and waits for its own note-off.
        if (v.ReleasePending) ReleaseAtEventFrame(v);
        v.SustainMark = 0;
        v.ReleasePending = 0;
    });
}

// Drops the marks and releases nothing itself, unlike SustainOff.
void TMIDIMultiChannelSynth::ClearSustain(int32_t Channel)
{
    ForEachVoice([&](TVORNVoice& v) {
        if (v.Channel != Channel) return;
        v.SustainMark = 0;
        v.ReleasePending = 0;
    });
}

// ---- rendering ----

uint32_t TMIDIMultiChannelSynth::SendsToEffects(const TMIDIChannelSettings& S) const
{
    // Returns a bit for each effect that exists, is enabled and is switched on for the channel.
    // The array must stand in the order of the send indices, since the same number picks SendOn,
    // the send buffers and the send words. Reverb and delay alone give bits 0 and 2, so 5.
    if (ChanFXMode <= 1) return 0;
    const TDSPStereoEffect* sends[synth::kSendCount] = {Reverb, Chorus, Delay, Distortion, Phaser, XFilter};
    uint32_t on = 0;
    for (int32_t e = 0; e < synth::kSendCount; ++e)
        if (sends[e] && sends[e]->Enabled && S.SendOn[size_t(e)]) on |= 1u << e;
    return on;
}

// Gives the player one pitch for the block's start and a new one from each bend's frame. A record
// holds the offset before its bend, so what applies after it is the next record's Before, or the
// current Offset after the last. Bends from 0 to 1 at frame 100 and to 2 at 300 give 0, then 1
// from 100, then 2 from 300.
template <class F>
void TMIDIMultiChannelSynth::BendAtFrames(TMultiChannelVoice& V, float Offset, int32_t Delay, F&& Pitch)
{
    TDSPSamplerControl& p = *V.Player;
    const int32_t c = std::clamp<int32_t>(V.Channel, 0, kMidiChannels - 1);
    // A bend up to the voice's first frame is in its pitch from the start.
    int32_t j = 0;
    // Records of other channels are stepped over too, as all channels share one list.
    while (j < KeptBendCount && (KeptBends[size_t(j)].Channel != c || KeptBends[size_t(j)].Frame <= Delay))
        ++j;
    if (j == KeptBendCount) {
        p.SetPitch(Pitch(Offset));
        return;
    }
    p.SetPitch(Pitch(KeptBends[size_t(j)].Before));
    while (j < KeptBendCount) {
        int32_t next = j + 1;
        while (next < KeptBendCount && KeptBends[size_t(next)].Channel != c)
            ++next;
        // Frames are counted from the voice's own start: a bend at block frame 300 is at 150 for a
        // voice that began at 150.
        p.SetPitchFrom(KeptBends[size_t(j)].Frame - Delay,
                       Pitch(next < KeptBendCount ? KeptBends[size_t(next)].Before : Offset));
        j = next;
    }
}

void TMIDIMultiChannelSynth::RenderVoice(TMultiChannelVoice& V, const TSamplerMixTarget& Main)
{
    const int32_t c = std::clamp<int32_t>(V.Channel, 0, kMidiChannels - 1);
    TMIDIChannelBlock& b = Channels[size_t(c)];
    const TMIDIChannelSettings& S = b.Settings;
    TDSPSamplerControl& p = *V.Player;
    // Set anew each block, so a level changed since the last one is taken up here.
    p.Gain = V.LevelTarget;
    const float K = float(V.SoundingKey), t = float(p.Elapsed);
    // The glide is a straight line in semitones, worked out once per block: from 60 to 67, halfway
    // through the glide time, it stands at 63.5. With no glide time the first branch is taken at
    // once and GlideInverse is not used.
    const float pitch = t >= S.GlideTime ? K : V.GlideFromKey + t * S.GlideInverse * (K - V.GlideFromKey);
    V.GlidePitch = K;
    // A note started inside a block sounds from its frame: the voice's frames are that many later.
    const int32_t delay = V.Delay.Frames();
    BendAtFrames(V, S.BendOffset, delay, [&](float Bend) { return pitch + GlobalTune + Bend + S.PitchOffset; });
    // Changes up to the voice's first frame are already in the channel's words. For later ones the
    // player gets the old words and the frame they last until: a change at 256 reaches a voice
    // delayed by 64 at its frame 192.
    for (int32_t k = 0; k < KeptChannelCount; ++k)
        if (KeptChannels[size_t(k)].Channel == c && KeptChannels[size_t(k)].Frame > delay)
            p.SetChannelUntil(KeptChannels[size_t(k)].Frame - delay, KeptChannels[size_t(k)].Before);
    V.Age += Frames();
    const uint32_t sends = S.OutputPort <= 0 ? SendsToEffects(S) : 0;
    // The direct path is only for a voice that needs no shifting and goes nowhere but to the main
    // mix; a delay, an extra port or a send needs the voice's block by itself.
    if (delay == 0 && S.OutputPort <= 0 && !sends && !MixThroughWorkBuffer) {
        // Straight into the main mix: no block of the voice's own to fill, split and add.
        p.RenderInto(Main);
    } else {
        p.RenderBlock();
        const int32_t frames = std::min(Frames(), p.WorkFrames());
        // Shifts the block to the note's start frame and keeps back the frames pushed over its end
        // for the next block.
        V.Delay.Apply(p.WorkBuffer.data(), frames);
        RouteVoiceBlock(V, p.WorkBuffer.data(), frames);
    }
    if (p.NotePhase == TNotePhase::Finished) {
        // The slot is free at once, though its delay may still hold the last frames; Process plays
        // these out in a later block.
        V.State = kVoiceFree;
        if (SoundingCount > 0) --SoundingCount;
    }
}

// Adds one voice's interleaved stereo block to where its channel sends it. An extra port takes the
// voice entirely, so it reaches neither the main mix nor the effects; otherwise the dry signal
// goes to the main mix at full level, with a scaled copy to each active send.
void TMIDIMultiChannelSynth::RouteVoiceBlock(const TMultiChannelVoice& V, const float* W, int32_t Frames)
{
    const int32_t c = std::clamp<int32_t>(V.Channel, 0, kMidiChannels - 1);
    const TMIDIChannelBlock& b = Channels[size_t(c)];
    const TMIDIChannelSettings& S = b.Settings;
    if (S.OutputPort > 0) {
        float* out = OutputBlock(S.OutputPort);
        for (int32_t f = 0; f < 2 * Frames; ++f)
            out[f] += W[f];
        // Process scales and checks only the ports marked here.
        PortUsed[size_t(S.OutputPort)] = true;
        return;
    }
    smp::AddSplitStereo(MixL.Data(), MixR.Data(), W, 1.0f, Frames);
    const uint32_t sends = SendsToEffects(S);
    // The send level is the channel's own word for that effect, so one effect can serve channels
    // at different depths.
    for (int32_t e = 0; e < synth::kSendCount; ++e)
        if (sends & (1u << e))
            smp::AddSplitStereo(SendL[size_t(e)].Data(), SendR[size_t(e)].Data(), W,
                                b.Params[size_t(kFirstSendWord + e)], Frames);
}

void TMIDIMultiChannelSynth::BuffersChanged()
{
    Inherited::BuffersChanged();
    VoiceMix.Size(Info->BlockLength); // with the new rate record, never in render
}

void TMIDIMultiChannelSynth::Process()
{
    // A waiting pool comes in before any voice of this block is looked at; the pointers taken
    // below stay good to its end.
    ApplyPolyphony();
    // The flag is cleared before the voices are marked, so a request that arrives meanwhile is
    // kept for the next block.
    if (ReselectPosted.load(std::memory_order_acquire) && ReselectPosted.exchange(false)) MarkVoicesForReselect();
    OutputSounding = false;
    PortUsed.fill(false);
    const int32_t n = Frames();
    // Every extra port every block, connected or not: a port's sound detection never reads old
    // samples. The FX rack writes the main port's every frame.
    for (int32_t port = 1; port < kOutputPorts && port < int32_t(AudioOutputs.size()); ++port)
        std::fill_n(OutputBlock(port), 2 * n, 0.0f);
    std::fill_n(MixL.Data(), n, 0.0f);
    std::fill_n(MixR.Data(), n, 0.0f);
    // RouteVoiceBlock adds to the send buffers only in these modes, so otherwise clearing them
    // would be wasted work.
    if (ChanFXMode > 1) ClearFXSends();
    const TSamplerMixTarget main = VoiceMix.Target(MixL.Data(), MixR.Data(), 1.0f, n);
    const auto playerAt = [this](int32_t j) -> TDSPSamplerControl* {
        TMultiChannelVoice* v = ChannelVoice(j);
        return v && v->State != kVoiceFree ? v->Player.get() : nullptr;
    };
    const int32_t last = std::min(HighestUsedVoice, int32_t(Voices.size()));
    for (int32_t i = 0; i < last; ++i) {
        // Voices further on: their slots, then their players, come in while this one renders.
        if (i + 4 < last)
            if (const TMultiChannelVoice* w = ChannelVoice(i + 4)) {
                __builtin_prefetch(&w->State);
                __builtin_prefetch(&w->Player);
            }
        if (i + 3 < last)
            if (const TMultiChannelVoice* w = ChannelVoice(i + 3); w && w->State != kVoiceFree) {
                __builtin_prefetch(w->Player.get());
                w->Player->PrefetchFields();
            }
        TMultiChannelVoice* v = ChannelVoice(i);
        if (!v) continue;
        if (v->State == kVoiceFree) {
            // The end of a voice that started inside a block is still on its way, to where its
            // channel sends it.
            const int32_t tail = v->Delay.Frames();
            // Nothing is left to play, or more than the work buffer can hold.
            if (tail == 0 || tail > v->Player->WorkFrames()) continue;
            float* w = v->Player->WorkBuffer.data();
            // The buffer still holds what the voice last rendered, so the tail's frames are zeroed
            // before the kept end goes in. A tail of 10 frames is 20 floats.
            std::fill_n(w, 2 * tail, 0.0f);
            v->Delay.Drain(w);
            RouteVoiceBlock(*v, w, tail);
            OutputSounding = true;
            continue;
        }
        OutputSounding = true;
        // The next voices' state is on its way while this one renders.
        TSamplerVoiceMix::FetchAhead(i, last, playerAt);
        RenderVoice(*v, main);
    }
    // Emptied only after the last voice, since RenderVoice reads both lists for each of them.
    KeptBendCount = 0;
    KeptChannelCount = 0;
    // Remembered because the stages below may set OutputSounding from their own output; the block
    // counts as sounding if either the voices or those stages say so.
    const bool sounded = OutputSounding;
    ProcessFXRack();
    ProcessOutputStage();
    for (int32_t port = 1; port < kOutputPorts && port < int32_t(AudioOutputs.size()); ++port)
        if (PortUsed[size_t(port)]) ScaleOutputAndDetectSound(port);
    OutputSounding = OutputSounding || sounded;
}

bool TMIDIMultiChannelSynth::ProcessBlock()
{
    // Paired with Suspend at the end, with no return in between.
    Resume();
    bool sound = false;
    if (Active && !Bypassed) {
        Process();
        sound = OutputSounding;
    }
    // A block not rendered keeps none for the next.
    KeptBendCount = 0;
    KeptChannelCount = 0;
    ProducedSignal = sound;
    Suspend();
    return sound;
}

void TMIDIMultiChannelSynth::RunFXChain()
{
    // Mode 1 sends the finished mix through the inherited chain. Higher modes work on the send
    // buffers the voices filled, and mode 0 leaves the mix dry.
    if (ChanFXMode == 0) return;
    if (ChanFXMode == 1)
        Inherited::RunFXChain();
    else
        ProcessFXSends();
}

void TMIDIMultiChannelSynth::TakeBanksChange()
{
    // Notes are let go first, because they were started from the banks being replaced. Then the
    // voices are marked to look up their source, and last each channel works out its program
    // against the new banks.
    AllNotesOff(0);
    MarkVoicesForReselect();
    // From a block the rack posts it to the window thread.
    CallHost(kHostBankChanged);
    for (int32_t c = 0; c < kMidiChannels; ++c)
        ChannelProgramChanged(c);
}

TLV_HOT void TMIDIMultiChannelSynth::FlushMidiQueue()
{
    // Taken before the queued events, so notes waiting in the queue already start from the new
    // banks.
    TakePostedBanksChange();
    Inherited::FlushMidiQueue();
}

// Answers the card's own requests and passes the others on. For the four questions V1 is the
// channel, V2 the program and V3 the bank; 1 means that Data was filled in, and 0 that there was
// no Data or no sampler.
int32_t TMIDIMultiChannelSynth::Perform(int32_t Opcode, void* Data, float V1, float V2, float V3)
{
    if (Opcode == kNotifyBanksChanged) {
        BanksChangedNow();
        return 0;
    }
    if (Opcode >= kAskBankName && Opcode <= kAskProgramList) {
        if (!Data || !Sampler) return 0;
        const int32_t c = std::clamp(RoundF(V1), 0, kMidiChannels - 1);
        const bool drums = Channels[size_t(c)].Settings.IsPerc != 0;
        // Data is a string for the two name questions and a list of strings for the two list
        // questions. The caller must pass the kind that fits the opcode, as nothing here can check
        // it; only the matching pointer is used.
        auto* text = static_cast<std::string*>(Data);
        auto* lines = static_cast<std::vector<std::string>*>(Data);
        switch (Opcode) {
        case kAskBankName:
            *text = Sampler->Banks.GlobalMapName(RoundF(V3));
            break;
        case kAskProgramName:
            *text = Sampler->Banks.GlobalPresetName(RoundF(V3), RoundF(V2), drums);
            break;
        case kAskBankList:
            Sampler->ListMidiBanks(*lines);
            break;
        default:
            Sampler->ListPrograms(RoundF(V3), *lines, drums);
            break;
        }
        return 1;
    }
    return Inherited::Perform(Opcode, Data, V1, V2, V3);
}
