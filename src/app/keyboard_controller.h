#pragma once

// What the on-screen keyboard window plays and sends, without the window: its octave and
// transpose, held keys, controller strips and XY pad, and the destination the notes and
// messages go to (the song's current track, the sampler or the rack's active card). Qt-free.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "widgets/keyboard_destination.h"
#include "widgets/pc_key_map.h"

class TSampler;
class TSequencer;
class TSynth;
class TTrackMaster;
class TSequencerTrack;
struct TEventRecord;
namespace song {
class Transport;
}

namespace app {

// Destinations, as stored in KEYBOARD/OUTPUT and tagged on the Output menu.
enum : int32_t {
    kDestActiveTrack = 1,
    kDestSamplerSamples = 2,
    kDestSamplerInstruments = 3,
    kDestSampler = 4,
    kDestSynth = 5,
};

// Event kinds of the strips.
enum : int32_t {
    kKindController = 176,
    kKindRpn = 20,
    kKindNrpn = 21,
    kKindChannelAftertouch = 208,
    kKindPitchBend = 224,
};

// What one strip or pad axis sends.
struct StripSetting {
    int32_t Kind = kKindController;
    int32_t Number = 0;
    int32_t Range = 127;
};
// The setting of a stored type index (0 controller, 1 RPN, 2 NRPN, 3 channel aftertouch).
StripSetting StripFromType(int32_t TypeIndex, int32_t Number);
// The controller's name, or the bare number when it has none.
std::string ControllerCaption(int32_t Number);

// The engines of the project the keyboard plays into; any may be null.
struct KeyboardTarget {
    TSequencer* Sequencer = nullptr;
    TTrackMaster* Master = nullptr;
    song::Transport* Transport = nullptr;
    TSynth* Synth = nullptr;
    TSampler* Sampler = nullptr;
};

// The sampler's note and event entries: the sampler's PlayNote and PlayEvent unless replaced.
struct KeyboardHooks {
    std::function<void(TSampler& Sampler, int32_t Key, int32_t Velocity, bool On)> SamplerPlayNote;
    std::function<void(TSampler& Sampler, const TEventRecord& Event)> SamplerPlayEvent;
};
KeyboardHooks& KeyboardSamplerHooks();

class KeyboardController {
public:
    explicit KeyboardController(KeyboardTarget Target);

    // Reads the KBDX strip settings.
    void LoadStripSettings();
    // Key handling of the window: true when a note was played or released.
    bool KeyDown(int32_t Code);
    bool KeyUp(int32_t Code);

    // Notes outside 0..127 are dropped, never wrapped into a byte.
    void SendNote(bool On, int32_t Key, int32_t Velocity);
    void SendMessage(int32_t Kind, int32_t Data1, int32_t Data2);
    // A strip at Position 0..127 sends round(Position / 127 x range).
    void SendStrip(const StripSetting& Setting, int32_t Position);
    void SendPitchBend(int32_t Value) { SendMessage(kKindPitchBend, 0, Value); }
    void SendChannelAftertouch(int32_t Value) { SendMessage(kKindChannelAftertouch, Value, 0); }
    // The pad position 0..1 on both axes, sent on both.
    void SetPadPosition(float X, float Y);

    // Texts of the window.
    static std::string DestinationText();
    static std::string StripText(const StripSetting& Setting);
    static std::string PadText(const char* Axis, const StripSetting& Setting);
    std::string TransposeText() const { return "Transpose " + std::to_string(Pitch.Transpose); }
    std::string OctaveText() const { return "Base Octave " + std::to_string(Pitch.Octave); }
    // The label of the picture's C slot 0, 1 or 2.
    std::string CLabel(int32_t Index) const;

    KeyboardTarget Target;
    TKeyboardPitch Pitch;
    int32_t Velocity = 100;
    StripSetting Util, Util2, X, Y;
    float XPosition = 0, YPosition = 0;
    std::array<bool, kKeyMapNotes> Held{};

private:
    TSequencerTrack* CurrentTrack() const;
    void SendToTrack(TSequencerTrack& Track, int32_t Kind, int32_t Data1, int32_t Data2);
    void Record(TSequencerTrack& Track, int32_t Kind, int32_t Data1, int32_t Data2);
    void SendToSynth(int32_t Kind, int32_t Data1, int32_t Data2);
    void SendSetting(const StripSetting& Setting, int32_t Value);
};

} // namespace app
