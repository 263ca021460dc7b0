#pragma once

// A MIDI card made by its factory and set up as the rack sets it up, with a capture card on each
// MIDI output that logs what arrives; events go in through ReceiveConnectedMidi, one block each.

#include <cstdint>
#include <memory>
#include <ostream>
#include <span>
#include <utility>
#include <vector>

#include "dsp/rate_info.h"
#include "plugins/dsp_plugin_x.h"

namespace mcard_test {

using Factory = TDSPPLuginX** (*)();

// One event as it left the card: the output it left by and its four fields.
struct Out {
    int32_t Port;
    int16_t Kind, Number, Value, Channel;
    bool operator==(const Out&) const = default;
};
std::ostream& operator<<(std::ostream& s, const Out& o);

class Capture : public TDSPPLuginX {
public:
    Capture(int32_t Port, std::vector<Out>& Log) : port_(Port), log_(Log) {}
    void ReceiveConnectedMidi(const TCardMidiEvent& E) override
    {
        log_.push_back({port_, E.Kind, E.Number, E.Value, E.Channel});
    }
    // A card on the output sets parameters of the cards it feeds: logged as index and value.
    void SetParameterNormalized(int32_t Index, float Value) override
    {
        TDSPPLuginX::SetParameterNormalized(Index, Value);
        Parameters.push_back({Index, Value});
    }
    std::vector<std::pair<int32_t, float>> Parameters;

private:
    int32_t port_;
    std::vector<Out>& log_;
};

class MidiRig {
public:
    explicit MidiRig(Factory Make, int32_t Rate = 44100);
    ~MidiRig();
    MidiRig(const MidiRig&) = delete;
    MidiRig& operator=(const MidiRig&) = delete;

    TDSPPLuginX& operator*() { return *card_; }
    TDSPPLuginX* operator->() { return card_; }
    // Queues the events and runs one block; returns what left during it.
    std::vector<Out> Feed(std::initializer_list<TCardMidiEvent> Events);
    std::vector<Out> Block() { return Feed({}); }
    void Set(int32_t Index, float Value) { card_->SetParameter(Index, Value); }
    // The capture card on output Port.
    Capture& CaptureAt(size_t Port) { return *captures_.at(Port); }

    TDSPRateInfo Rate;
    std::vector<Out> Log;

private:
    TDSPPLuginX* card_;
    std::vector<std::unique_ptr<Capture>> captures_;
};

// An event that left in block Block.
struct Timed {
    int32_t Block;
    Out Event;
};
// Runs Blocks blocks of Rig, First delivered before the first; what left (also between blocks, as
// a parameter change sends) is appended to Events with its block, counted on from Now.
void RunBlocks(MidiRig& Rig, int32_t Blocks, const std::vector<TCardMidiEvent>& First, std::vector<Timed>& Events,
               int32_t& Now);

// A card run block by block from its first block on, with everything it sent and when.
struct CardRun {
    explicit CardRun(Factory Make) : Rig(Make) { Rig.Block(); }
    void Run(int32_t Blocks, std::vector<TCardMidiEvent> First = {}) { RunBlocks(Rig, Blocks, First, Events, Now); }
    // The events of Kind (and Number, unless negative) in order.
    std::vector<Timed> Of(int16_t Kind, int16_t Number = -1) const;
    MidiRig Rig;
    std::vector<Timed> Events;
    int32_t Now = 0;
};

// One declared parameter as the card must show it: name, kind, range, default (natural units)
// and whether it lives outside the programs.
struct ParamExpect {
    int32_t Index;
    const char* Name;
    int16_t Kind;
    int32_t Min, Max;
    float Default;
    bool Independent;
};
void ExpectParams(TDSPPLuginX& Card, std::span<const ParamExpect> Rows);

inline TCardMidiEvent On(int16_t Key, int16_t Velocity, int16_t Channel = 0) { return {144, Key, Velocity, Channel}; }
inline TCardMidiEvent Off(int16_t Key, int16_t Channel = 0) { return {128, Key, 0, Channel}; }
inline TCardMidiEvent CC(int16_t Number, int16_t Value, int16_t Channel = 0) { return {176, Number, Value, Channel}; }

} // namespace mcard_test
