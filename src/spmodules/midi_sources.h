/*
 * Puts the updating in the bases and leaves each concrete source one small hook: VoiceValue for a
 * single voice, RawValue for a controller, or a reader function for a song value. Voiced sources
 * hold a value per voice, while controllers and song values have one value that Deliver hands to
 * all voices. Sources with settings override the stream pair and AssignOldProperties together,
 * since a field added to the writer has to be taken up by the reader at the same place.
 */
#pragma once

// The two bases that fix a module's part in live marking, and the sources through which a
// design hears notes, controllers and the song. Sources compute only when the master tells
// them their value changed, and push it to their listeners.

#include <string>

#include "dsp/design_voices.h"
#include "spmodules/design_state.h"
#include "spmodules/signal_processor.h"

// None of these ids has a row in the picture table of module_pictures.cpp, so ModulePictureName
// answers DEFAULT for them. The ids 61 and 65, which that table does hold, fall in the gap between
// 60 and 66.
inline constexpr int32_t kGateType = 54;
inline constexpr int32_t kNoteVelocityType = 55;
inline constexpr int32_t kPitchBendType = 56;
inline constexpr int32_t kMidiControllerType = 57;
inline constexpr int32_t kNotePitchType = 58;
inline constexpr int32_t kMidiRPNType = 59;
inline constexpr int32_t kMidiNRPNType = 60;
inline constexpr int32_t kTickLengthType = 66;
inline constexpr int32_t kBeatsPerMeasureType = 67;
inline constexpr int32_t kBeatValueType = 68;
inline constexpr int32_t kSampleRateType = 69;
inline constexpr int32_t kTempoType = 70;

// Overrides MarkLive as well as the two other marking methods, whereas TSPNeverCritical keeps the
// MarkLive of TSignalProcessor.
class TSPAlwaysCritical : public TSignalProcessor {
public:
    bool MarkCriticalInputs(int16_t Output) override;
    bool MarkLive(int16_t Output, bool VoiceRegion) override;
    bool CollectProcessors(TSPBAse* Requester, int16_t Output, int32_t& Counter, TRTProcsList& List,
                           int16_t Voice) override;
};

class TSPNeverCritical : public TSignalProcessor {
public:
    bool MarkCriticalInputs(int16_t Output) override;
    // Counter and List stay untouched, so a source takes no place in the processor list; its value
    // travels by pushes instead.
    bool CollectProcessors(TSPBAse* Requester, int16_t Output, int32_t& Counter, TRTProcsList& List,
                           int16_t Voice) override
    {
        return false;
    }
    bool GetOutputPointer(const float*& Pointer, int16_t Output, int16_t Voice) override;
};

// Deliver sends the same value to all voices, so it suits sources whose value does not depend on
// the voice. Per-voice sources derive from TSPVoicedMidiProcessor and override the update.
class TSPMidiProcessor : public TSPNeverCritical {
public:
    TSPMidiProcessor(const char* ModuleName, const char* OutputLabel, int32_t Help, const char* Text);

protected:
    // The pointer is to const: a source can read the notes, controllers and song through it but
    // cannot change them.
    const spm::DesignState* State() const;
    // Fills the own block with Value and pushes it to every listener for every voice.
    void Deliver(float Value);
};

class TSPVoicedMidiProcessor : public TSPMidiProcessor {
public:
    TSPVoicedMidiProcessor(const char* ModuleName, const char* OutputLabel, int32_t Help, const char* Text);
    // GetOutputPointer hands out a block from the voice's engine, so the engine has to exist
    // before a voice's pointer can be had.
    void CreateEngine(int16_t Voice) override;
    void NonCriticalUpdate() override;
    // Each voice's own engine block: the source is per voice wherever it stands.
    bool GetOutputPointer(const float*& Pointer, int16_t Output, int16_t Voice) override;
    void ReadDataFromStream(TStream& Stream, const std::string& Version) override;
    void WriteDataToStream(TStream& Stream) override;
    void AssignOldProperties(const std::vector<TSPOldProperty>& Properties) override;

    // The default bounds span the MIDI note numbers 0 to 127 and leave 24 semitones below zero.
    // With MinimumKey raised to 60, a voice on note 48 lies outside the range and keeps the value
    // it had.
    int16_t MinimumKey = -24;
    int16_t MaximumKey = 127;

protected:
    // The value for a voice whose note lies in the key range; false to leave the voice as it is.
    virtual bool VoiceValue(const TSPVoice& Voice, float& Value) = 0;
};

class TSPNotePitch : public TSPVoicedMidiProcessor {
public:
    TSPNotePitch();

protected:
    bool VoiceValue(const TSPVoice& Voice, float& Value) override;
};

class TSPGate : public TSPVoicedMidiProcessor {
public:
    TSPGate();
    // The gate has a setting beyond those of its base, so reader and writer are overridden as a
    // pair; a change to one alone would shift whatever is read after it.
    void ReadDataFromStream(TStream& Stream, const std::string& Version) override;
    void WriteDataToStream(TStream& Stream) override;
    void AssignOldProperties(const std::vector<TSPOldProperty>& Properties) override;
    bool UseVelocity = true;

protected:
    bool VoiceValue(const TSPVoice& Voice, float& Value) override;
};

class TSPNoteVelocity : public TSPVoicedMidiProcessor {
public:
    TSPNoteVelocity();
    void ReadDataFromStream(TStream& Stream, const std::string& Version) override;
    void WriteDataToStream(TStream& Stream) override;
    void AssignOldProperties(const std::vector<TSPOldProperty>& Properties) override;
    bool UseOnForOff = true;
    // The two Respond flags are independent, so both or neither may be set.
    bool RespondToNoteOn = true;
    bool RespondToNoteOff = false;

protected:
    bool VoiceValue(const TSPVoice& Voice, float& Value) override;
};

// RawValue reports its own range, which puts controllers of different resolution on one footing:
// 64 of 127 and 8192 of 16383 both stand near one half. Derived classes supply just that reading
// and their constructor arguments.
class TSPMidiControllerBase : public TSPMidiProcessor {
public:
    TSPMidiControllerBase(const char* ModuleName, int32_t Help, const char* Text, float Min, float Max,
                          int32_t HighestNumber);
    void PropertiesChanged() override;
    void NonCriticalUpdate() override;
    // Limits are held both as numbers and as texts. Writing Minimum or Maximum directly leaves the
    // matching text behind.
    void SetMinimumText(const std::string& Text);
    void SetMaximumText(const std::string& Text);
    void ReadDataFromStream(TStream& Stream, const std::string& Version) override;
    void WriteDataToStream(TStream& Stream) override;
    void AssignOldProperties(const std::vector<TSPOldProperty>& Properties) override;

    int32_t ControllerNumber = 0;
    // The limits have no initialisers here, as they come in through the constructor. Maximum is
    // declared first and is therefore initialised first, whatever the order of the arguments.
    float Maximum;
    float Minimum;
    std::string MaximumText;
    std::string MinimumText;
    float Value = 0.0f;

protected:
    // The raw value and the largest raw value of the controller this module reads.
    virtual float RawValue(const spm::DesignState& S, float& Range) const = 0;

private:
    // A constructor argument rather than a constant, because MIDI numbers plain controllers 0 to
    // 127 but gives RPN and NRPN numbers 14 bits, up to 16383.
    int32_t FHighestNumber;
};

class TSPMidiController : public TSPMidiControllerBase {
public:
    TSPMidiController();

protected:
    float RawValue(const spm::DesignState& S, float& Range) const override;
};

class TSPMidiRPN : public TSPMidiControllerBase {
public:
    TSPMidiRPN();

protected:
    float RawValue(const spm::DesignState& S, float& Range) const override;
};

class TSPMidiNRPN : public TSPMidiControllerBase {
public:
    TSPMidiNRPN();

protected:
    float RawValue(const spm::DesignState& S, float& Range) const override;
};

// Alone among the controller sources in overriding AssignOldProperties. A MIDI pitch bend carries
// 14 bits, 0 to 16383 with 8192 at rest, and has no controller number.
class TSPPitchBend : public TSPMidiControllerBase {
public:
    TSPPitchBend();
    void AssignOldProperties(const std::vector<TSPOldProperty>& Properties) override;

protected:
    float RawValue(const spm::DesignState& S, float& Range) const override;
};

// The song values: each hands on one value of the master (or the sample rate).
class TSPSongValue : public TSPMidiProcessor {
public:
    using Read = float (*)(const spm::DesignState& S, const TSPSongValue& Self);
    // Reader is a plain function pointer, so a lambda passed here cannot capture. Self stands in
    // for a capture: through it a reader can reach the module's own settings, after a cast to the
    // derived class.
    TSPSongValue(const char* ModuleName, int32_t Help, const char* Text, Read Reader);
    void NonCriticalUpdate() override;

private:
    Read FRead;
};

class TSPTickLength : public TSPSongValue {
public:
    TSPTickLength();
};
class TSPBeatsPerMeasure : public TSPSongValue {
public:
    TSPBeatsPerMeasure();
};
class TSPBeatValue : public TSPSongValue {
public:
    TSPBeatValue();
};
class TSPSampleRate : public TSPSongValue {
public:
    TSPSampleRate();
};
// Of the song values, this one alone has a setting to store, hence the stream methods the others
// do without.
class TSPTempo : public TSPSongValue {
public:
    TSPTempo();
    void ReadDataFromStream(TStream& Stream, const std::string& Version) override;
    void WriteDataToStream(TStream& Stream) override;
    void AssignOldProperties(const std::vector<TSPOldProperty>& Properties) override;
    bool IncludeTempoPercent = true;
};
