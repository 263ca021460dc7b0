/*
 * Ties each control of the zone editor to the bytes it edits in a TSBZoneParams record. A
 * constexpr table holds one row per control: the field's type and offset, the position range, and
 * the rules for scaling, for unset preset values and for the label. A store runs position,
 * ZoneStoredValue, WriteAs. A display runs the other way, from ZoneFieldValue through PositionOf
 * to a position, or to text in ZoneLabelText. The preset flag picks the scale: instrument zones
 * hold absolute values, while preset zones mostly hold shifts or factors and can be unset, so
 * store and display must be given the same flag.
 */
#include "sampler/zone_bindings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "dsp/param_name_tables.h"
#include "foundation/conversions.h"

namespace smp {

namespace {

// Turns a field's C++ type into the tag that later picks the width for reading, writing and
// comparing. It runs at compile time, so the tag in a row follows the declaration of the field.
template <class T> constexpr ZoneFieldType FieldTypeOf()
{
    // The match is on the exact type, and anything not listed falls through to SignedByte. A field
    // of another type, such as a double or a 16-bit unsigned, needs its own branch and tag before
    // it is bound, or one byte of it would be read and written.
    if constexpr (std::is_same_v<T, float>)
        return ZoneFieldType::Real;
    else if constexpr (std::is_same_v<T, int32_t>)
        return ZoneFieldType::Int32;
    else if constexpr (std::is_same_v<T, int16_t>)
        return ZoneFieldType::Int16;
    else if constexpr (std::is_same_v<T, uint8_t>)
        return ZoneFieldType::Byte;
    else
        return ZoneFieldType::SignedByte;
}

// Expands to two initialisers, the type tag and the byte offset, both taken from one field name so
// that they cannot disagree. The offset is cast to 16 bits, so a bound field has to lie within the
// first 65536 bytes of the record.
#define FLD(f) FieldTypeOf<decltype(TSBZoneParams::f)>(), uint16_t(offsetof(TSBZoneParams, f))
// For controls whose value is not in the zone record: the sample name, the MIDI bank and the MIDI
// preset number. The tag None makes reads give 0 and stores do nothing, so the offset 0 beside it
// is not used.
#define NOFLD ZoneFieldType::None, 0
// Offset of the one-byte mode field that decides how a depth is labelled. Rows labelled
// CutoffDepth or PitchDepth must give one, because ScaleMode reads that byte without a check; the
// other rows put 0 here, and their labels do not look at it.
#define MODE(f) uint16_t(offsetof(TSBZoneParams, f))

using K = ZoneControlKind;
using R = ZoneRule;
using N = ZoneNotSet;
using L = ZoneLabelKind;
using P = ZonePage;
// Short names for the flags in the column before the last. They are bits of one byte per row and
// are only carried by the table; the scaling, storing and label functions below do not depend on
// them.
constexpr uint8_t SF = kZoneSf2Off;
// Carried by the loop type, loop point and root key rows, both the override boxes and the values
// they govern.
constexpr uint8_t LG = kZoneLoopGroup;
// Carried by the MIDI bank and MIDI preset number rows, which also have no field in the zone
// record.
constexpr uint8_t PO = kZonePresetOnly;

// Track-bar range of envelope and ramp times in timecents (about 0.5 ms to 1024 s).
constexpr int32_t kTcMin = -13160, kTcMax = 12000;
// Cent ranges of pitch and cutoff depths.
constexpr int32_t kCents = 12000;

// clang-format off
constexpr std::array kBindings = {
    // Main
    ZoneBinding{51, "tbiVol", "Volume", P::Main, K::TrackBar, FLD(Volume), 0, 1000, R::Level, 1, N::Fixed, 500, "lblISVol", L::Volume, 0, 0},
    ZoneBinding{52, "tbiPan", "Pan", P::Main, K::TrackBar, FLD(Pan), 0, 1000, R::Level, 1, N::Fixed, 500, "lblISPan", L::Pan, 0, 0},
    ZoneBinding{53, "tbiFineTune", "Fine", P::Main, K::TrackBar, FLD(FineTune), -100, 100, R::Plain, 100, N::Default, 0, "lblISFineTune", L::Hundredths, 0, 0},
    ZoneBinding{160, "aeiTune", "Tune", P::Main, K::NumberEdit, FLD(Tune), -128, 127, R::Number, 1, N::Default, 0, nullptr, L::None, 0, 0},
    ZoneBinding{161, "aeiRangeMin", "Key Min", P::Main, K::NoteEdit, FLD(KeyLow), -24, 127, R::Number, 1, N::Default, 0, "lblKeyMin", L::Integer, 0, 0},
    ZoneBinding{162, "aeiRangeMax", "Key Max", P::Main, K::NoteEdit, FLD(KeyHigh), -24, 127, R::Number, 1, N::Default, 0, "lblKeyMax", L::Integer, 0, 0},
    ZoneBinding{263, "aeiVelMin", "Vel Min", P::Main, K::NumberEdit, FLD(VelLow), 0, 127, R::Number, 1, N::Default, 0, "lblVelMin", L::Integer, 0, 0},
    ZoneBinding{264, "aeiVelMax", "Vel Max", P::Main, K::NumberEdit, FLD(VelHigh), 0, 127, R::Number, 1, N::Default, 0, "lblVelMax", L::Integer, 0, 0},
    ZoneBinding{249, "aeScaleTune", "Scale Tune", P::Main, K::NumberEdit, FLD(ScaleTune), 0, 1200, R::Number, 1, N::Fixed, 100, nullptr, L::None, 0, 0},
    ZoneBinding{242, "tbiKeyToVol", "Key>Vol", P::Main, K::TrackBar, FLD(KeyToVol), -1000, 1000, R::Plain, 1000, N::Default, 0, "lblKeyToVol", L::Hundredths, SF, 0},
    ZoneBinding{259, "tbiReverbSend", "Reverb%", P::Main, K::TrackBar, FLD(ReverbSend), 0, 1000, R::Level, 1, N::Fixed, 0, "lblReverbSend", L::Percent, 0, 0},
    ZoneBinding{260, "tbiChorusSend", "Chorus%", P::Main, K::TrackBar, FLD(ChorusSend), 0, 1000, R::Level, 1, N::Fixed, 0, "lblChorusSend", L::Percent, 0, 0},
    ZoneBinding{163, "edtISampleName", "Name", P::Main, K::NameEdit, NOFLD, 0, 48, R::Text, 1, N::Never, 0, nullptr, L::None, SF, 0},
    ZoneBinding{261, "aeiPresetBank", "MIDI Bank", P::Main, K::NumberEdit, NOFLD, 0, 128, R::Number, 1, N::Never, 0, nullptr, L::None, PO, 0},
    ZoneBinding{262, "aeiPresetPatch", "MIDI Preset No.", P::Main, K::NumberEdit, NOFLD, 0, 127, R::Number, 1, N::Never, 0, nullptr, L::None, PO, 0},
    ZoneBinding{250, "cbxOwnLoopType", "Overide loop type", P::Main, K::CheckBox, FLD(OwnLoopType), 0, 1, R::Number, 1, N::Default, 0, nullptr, L::None, LG, 0},
    ZoneBinding{251, "cmbxILoopType", "Loop Type", P::Main, K::Combo, FLD(LoopType), 0, 3, R::Number, 1, N::Default, 0, nullptr, L::None, LG, 0},
    ZoneBinding{252, "cbxOwnLoopPoints", "Override loop points", P::Main, K::CheckBox, FLD(OwnLoopPoints), 0, 1, R::Number, 1, N::Default, 0, nullptr, L::None, LG, 0},
    ZoneBinding{253, "aeILoopStart", "Start", P::Main, K::NumberEdit, FLD(LoopStart), 0, 2147483645, R::Number, 1, N::Default, 0, nullptr, L::None, LG, 0},
    ZoneBinding{254, "aeILoopEnd", "End", P::Main, K::NumberEdit, FLD(LoopEnd), 0, 2147483647, R::Number, 1, N::Default, 0, nullptr, L::None, LG, 0},
    ZoneBinding{255, "cbxOwnRootKey", "Override root key", P::Main, K::CheckBox, FLD(OwnRootKey), 0, 1, R::Number, 1, N::Default, 0, nullptr, L::None, LG, 0},
    ZoneBinding{256, "aeIRootKey", "Root Key", P::Main, K::NoteEdit, FLD(RootKey), -24, 127, R::Number, 1, N::Default, 0, nullptr, L::None, LG, 0},
    // Env1
    ZoneBinding{220, "tbiEnv1Wait", "Delay", P::Env1, K::TrackBar, FLD(Env1Wait), kTcMin, kTcMax, R::Time, 1, N::Default, 0, "lblWait", L::Time, 0, 0},
    ZoneBinding{54, "tbIAttack", "Attack", P::Env1, K::TrackBar, FLD(Env1Attack), kTcMin, kTcMax, R::Time, 1, N::Default, 0, "lblAttack", L::Time, 0, 0},
    ZoneBinding{222, "tbiHold0", "Hold", P::Env1, K::TrackBar, FLD(Env1Hold0), kTcMin, kTcMax, R::Time, 1, N::Default, 0, "lblHold0", L::Time, 0, 0},
    ZoneBinding{55, "tbIDecay", "Decay", P::Env1, K::TrackBar, FLD(Env1Decay), kTcMin, kTcMax, R::Time, 1, N::Default, 0, "lblDecay", L::Time, 0, 0},
    ZoneBinding{204, "tbiHold", "Hold2", P::Env1, K::TrackBar, FLD(Env1Hold), kTcMin, kTcMax, R::Time, 1, N::Default, 0, "lblHold", L::Time, SF, 0},
    ZoneBinding{206, "tbiAttack2", "Attack2", P::Env1, K::TrackBar, FLD(Env1Attack2), kTcMin, kTcMax, R::Time, 1, N::Default, 0, "lblAttack2", L::Time, SF, 0},
    ZoneBinding{207, "tbiDecay2", "Decay2", P::Env1, K::TrackBar, FLD(Env1Decay2), kTcMin, kTcMax, R::Time, 1, N::Default, 0, "lblDecay2", L::Time, SF, 0},
    ZoneBinding{205, "tbiHold2", "Hold3", P::Env1, K::TrackBar, FLD(Env1Hold2), kTcMin, kTcMax, R::Time, 1, N::Default, 0, "lblHold2", L::Time, SF, 0},
    ZoneBinding{56, "tbISustain", "Sustain", P::Env1, K::TrackBar, FLD(Env1Sustain), 0, 1000, R::Level, 1, N::Fixed, 500, "lblSustain", L::Sustain, 0, 0},
    ZoneBinding{57, "tbIRelease", "Release", P::Env1, K::TrackBar, FLD(Env1Release), kTcMin, kTcMax, R::Time, 1, N::Default, 0, "lblRelease", L::Time, 0, 0},
    ZoneBinding{58, "cbxSustainOn", "Sustain", P::Env1, K::CheckBox, FLD(SustainOn), 0, 1, R::Number, 1, N::Default, 0, nullptr, L::None, SF, 0},
    ZoneBinding{218, "aeEnv1Log", "Log Amt", P::Env1, K::NumberEdit, FLD(Env1Log), 0, 8, R::Number, 1, N::Default, 0, nullptr, L::None, SF, 0},
    ZoneBinding{257, "cbxEnv1dBLog", "dB Log", P::Env1, K::CheckBox, FLD(Env1dBLog), 0, 1, R::Number, 1, N::Default, 0, nullptr, L::None, SF, 0},
    ZoneBinding{238, "tbiEnv1ToPitch", "To Pitch", P::Env1, K::TrackBar, FLD(Env1ToPitch), -kCents, kCents, R::Semitones, 1, N::Fixed, 0, "lblEnv1ToPitch", L::Cents, 0, 0},
    ZoneBinding{245, "tbiKeyToEnv1Hold", "Key/Hold", P::Env1, K::TrackBar, FLD(KeyToEnv1Hold), -1200, 1200, R::Plain, 100, N::Fixed, 0, "lblKeyToEnv1Hold", L::TimecentsPerKey, 0, 0},
    ZoneBinding{246, "tbiKeyToEnv1Decay", "Key/Decay", P::Env1, K::TrackBar, FLD(KeyToEnv1Decay), -kCents, kCents, R::Plain, 100, N::Fixed, 0, "lblKeyToEnv1Decay", L::TimecentsPerKey, 0, 0},
    // Env2
    ZoneBinding{202, "cbxEnv2On", "Env2 On", P::Env2, K::CheckBox, FLD(Env2On), 0, 1, R::Number, 1, N::Default, 0, nullptr, L::None, SF, 0},
    ZoneBinding{221, "tbiEnv2Wait", "Delay", P::Env2, K::TrackBar, FLD(Env2Wait), kTcMin, kTcMax, R::Time, 1, N::Default, 0, "lblEnv2Wait", L::Time, 0, 0},
    ZoneBinding{197, "tbiEnv2Attack", "Attack", P::Env2, K::TrackBar, FLD(Env2Attack), kTcMin, kTcMax, R::Time, 1, N::Default, 0, "lblEnv2Attack", L::Time, 0, 0},
    ZoneBinding{223, "tbiEnv2Hold0", "Hold", P::Env2, K::TrackBar, FLD(Env2Hold0), kTcMin, kTcMax, R::Time, 1, N::Default, 0, "lblEnv2Hold0", L::Time, 0, 0},
    ZoneBinding{198, "tbiEnv2Decay", "Decay", P::Env2, K::TrackBar, FLD(Env2Decay), kTcMin, kTcMax, R::Time, 1, N::Default, 0, "lblEnv2Decay", L::Time, 0, 0},
    ZoneBinding{208, "tbiEnv2Hold", "Hold2", P::Env2, K::TrackBar, FLD(Env2Hold), kTcMin, kTcMax, R::Time, 1, N::Default, 0, "lblEnv2Hold", L::Time, SF, 0},
    ZoneBinding{210, "tbiEnv2Attack2", "Attack2", P::Env2, K::TrackBar, FLD(Env2Attack2), kTcMin, kTcMax, R::Time, 1, N::Default, 0, "lblEnv2Attack2", L::Time, SF, 0},
    ZoneBinding{211, "tbiEnv2Decay2", "Decay2", P::Env2, K::TrackBar, FLD(Env2Decay2), kTcMin, kTcMax, R::Time, 1, N::Default, 0, "lblEnv2Decay2", L::Time, SF, 0},
    ZoneBinding{209, "tbiEnv2Hold2", "Hold3", P::Env2, K::TrackBar, FLD(Env2Hold2), kTcMin, kTcMax, R::Time, 1, N::Default, 0, "lblEnv2Hold2", L::Time, SF, 0},
    ZoneBinding{200, "tbiEnv2Sustain", "Sustain", P::Env2, K::TrackBar, FLD(Env2Sustain), 0, 1000, R::Level, 1, N::Fixed, 500, "lblEnv2Sustain", L::Percent, 0, 0},
    ZoneBinding{199, "tbiEnv2Release", "Release", P::Env2, K::TrackBar, FLD(Env2Release), kTcMin, kTcMax, R::Time, 1, N::Default, 0, "lblEnv2Release", L::Time, 0, 0},
    ZoneBinding{203, "cbxEnv2SustainOn", "Sustain", P::Env2, K::CheckBox, FLD(Env2SustainOn), 0, 1, R::Number, 1, N::Default, 0, nullptr, L::None, SF, 0},
    ZoneBinding{219, "aeEnv2Log", "Log Amt", P::Env2, K::NumberEdit, FLD(Env2Log), 0, 8, R::Number, 1, N::Default, 0, nullptr, L::None, SF, 0},
    ZoneBinding{258, "cbxEnv2dBLog", "dB Log", P::Env2, K::CheckBox, FLD(Env2dBLog), 0, 1, R::Number, 1, N::Default, 0, nullptr, L::None, SF, 0},
    ZoneBinding{213, "tbiVolEnv2", "To Vol", P::Env2, K::TrackBar, FLD(VolEnv2), 0, 2000, R::Centred, 1, N::Fixed, 0, "lblVolEnv2", L::Percent, 0, 0},
    ZoneBinding{240, "tbiEnv2ToPitch", "To Pitch", P::Env2, K::TrackBar, FLD(Env2ToPitch), -kCents, kCents, R::Semitones, 1, N::Fixed, 0, "lblEnv2ToPitch", L::Cents, 0, 0},
    ZoneBinding{247, "tbiKeyToEnv2Hold", "Key/Hold", P::Env2, K::TrackBar, FLD(KeyToEnv2Hold), -1200, 1200, R::Plain, 100, N::Fixed, 0, "lblKeyToEnv2Hold", L::TimecentsPerKey, 0, 0},
    ZoneBinding{248, "tbiKeyToEnv2Decay", "Key/Decay", P::Env2, K::TrackBar, FLD(KeyToEnv2Decay), -1200, 1200, R::Plain, 100, N::Fixed, 0, "lblKeyToEnv2Decay", L::TimecentsPerKey, 0, 0},
    // Flt1
    ZoneBinding{60, "cbxFilter1On", "Filter1 On", P::Flt1, K::CheckBox, FLD(Filter1On), 0, 1, R::Number, 1, N::Default, 0, nullptr, L::None, SF, 0},
    ZoneBinding{90, "tbiFilter1C", "Cutoff", P::Flt1, K::TrackBar, FLD(Filter1Cutoff), 0, 22050, R::Cutoff, 1, N::Fixed, 11025, "lblFilter1Cutoff", L::Cutoff, 0, 0},
    ZoneBinding{91, "tbiFilter1Q", "Q", P::Flt1, K::TrackBar, FLD(Filter1Q), 0, 1000, R::Level, 1, N::Fixed, 500, "lblFilter1Q", L::Percent, 0, 0},
    ZoneBinding{155, "tbiFilter1B", "Bandwidth", P::Flt1, K::TrackBar, FLD(Filter1B), 0, 1000, R::Level, 1, N::Default, 0, "lblFilter1B", L::Thousandths, SF, 0},
    ZoneBinding{92, "tbiFilter1Type", "Type", P::Flt1, K::TrackBar, FLD(Filter1Type), 0, 40, R::Number, 1, N::Default, 0, "lblFilter1Type", L::FilterType, SF, 0},
    ZoneBinding{93, "tbiFilter1CToLFO1", "LFO1 To Cutoff", P::Flt1, K::TrackBar, FLD(Filter1CToLFO1), -kCents, kCents, R::Semitones, 1, N::Fixed, 0, "lblFilter1CToLFO1", L::CutoffDepth, 0, MODE(Flt1ModMode)},
    ZoneBinding{94, "tbiFilter1CToLFO2", "LFO2 To Cutoff", P::Flt1, K::TrackBar, FLD(Filter1CToLFO2), -kCents, kCents, R::Semitones, 1, N::Fixed, 0, "lblFilter1CToLFO2", L::CutoffDepth, SF, MODE(Flt1ModMode)},
    ZoneBinding{140, "tbiFilter1CToLFO3", "LFO3 To Cutoff", P::Flt1, K::TrackBar, FLD(Filter1CToLFO3), -kCents, kCents, R::Semitones, 1, N::Fixed, 0, "lblFilter1CToLFO3", L::CutoffDepth, SF, MODE(Flt1ModMode)},
    ZoneBinding{214, "tbiFilter1CToEnv1", "Env1 To Cutoff", P::Flt1, K::TrackBar, FLD(Filter1CToEnv1), -kCents, kCents, R::Semitones, 1, N::Fixed, 0, "lblFilter1CToEnv1", L::CutoffDepth, 0, MODE(Flt1ModMode)},
    ZoneBinding{215, "tbiFilter1CToEnv2", "Env2 To Cutoff", P::Flt1, K::TrackBar, FLD(Filter1CToEnv2), -kCents, kCents, R::Semitones, 1, N::Fixed, 0, "lblFilter1CToEnv2", L::CutoffDepth, 0, MODE(Flt1ModMode)},
    ZoneBinding{236, "cmbxFlt1ModMode", "Cutoff Mod Mode", P::Flt1, K::Combo, FLD(Flt1ModMode), 0, 1, R::Number, 1, N::Default, 0, nullptr, L::None, SF, 0},
    ZoneBinding{243, "tbiKeyToFlt1Cutoff", "Key To Cutoff", P::Flt1, K::TrackBar, FLD(KeyToFlt1Cutoff), -kCents, kCents, R::Semitones, 1, N::Fixed, 0, "lblKeyToFlt1Cutoff", L::Hundredths, 0, 0},
    // Flt2
    ZoneBinding{106, "cbxFilter2On", "Filter2 On", P::Flt2, K::CheckBox, FLD(Filter2On), 0, 1, R::Number, 1, N::Default, 0, nullptr, L::None, 0, 0},
    ZoneBinding{120, "tbiFilter2Cutoff", "Cutoff", P::Flt2, K::TrackBar, FLD(Filter2Cutoff), 0, 22050, R::Cutoff, 1, N::Fixed, 11025, "lblFilter2Cutoff", L::Cutoff, 0, 0},
    ZoneBinding{121, "tbiFilter2Q", "Q", P::Flt2, K::TrackBar, FLD(Filter2Q), 0, 1000, R::Level, 1, N::Fixed, 500, "lblFilter2Q", L::Thousandths, 0, 0},
    ZoneBinding{156, "tbiFilter2B", "Bandwidth", P::Flt2, K::TrackBar, FLD(Filter2B), 0, 1000, R::Level, 1, N::Fixed, 500, "lblFilter2B", L::Thousandths, 0, 0},
    ZoneBinding{157, "tbiFilter2Type", "Type", P::Flt2, K::TrackBar, FLD(Filter2Type), 0, 40, R::Number, 1, N::Default, 0, "lblFilter2Type", L::FilterType, 0, 0},
    ZoneBinding{122, "tbiFilter2CToLFO1", "LFO1 To Cutoff", P::Flt2, K::TrackBar, FLD(Filter2CToLFO1), -kCents, kCents, R::Semitones, 1, N::Fixed, 0, "lblFilter2CToLFO1", L::CutoffDepth, 0, MODE(Flt2ModMode)},
    ZoneBinding{123, "tbiFilter2CToLFO2", "LFO2 To Cutoff", P::Flt2, K::TrackBar, FLD(Filter2CToLFO2), -kCents, kCents, R::Semitones, 1, N::Fixed, 0, "lblFilter2CToLFO2", L::CutoffDepth, 0, MODE(Flt2ModMode)},
    ZoneBinding{141, "tbiFilter2CToLFO3", "LFO3 To Cutoff", P::Flt2, K::TrackBar, FLD(Filter2CToLFO3), -kCents, kCents, R::Semitones, 1, N::Fixed, 0, "lblFilter2CToLFO3", L::CutoffDepth, 0, MODE(Flt2ModMode)},
    ZoneBinding{216, "tbiFilter2CToEnv1", "Env1 To Cutoff", P::Flt2, K::TrackBar, FLD(Filter2CToEnv1), -kCents, kCents, R::Semitones, 1, N::Fixed, 0, "lblFilter2CToEnv1", L::CutoffDepth, 0, MODE(Flt2ModMode)},
    ZoneBinding{217, "tbiFilter2CToEnv2", "Env2 To Cutoff", P::Flt2, K::TrackBar, FLD(Filter2CToEnv2), -kCents, kCents, R::Semitones, 1, N::Fixed, 0, "lblFilter2CToEnv2", L::CutoffDepth, 0, MODE(Flt2ModMode)},
    ZoneBinding{237, "cmbxFlt2ModMode", "Cutoff Mod Mode", P::Flt2, K::Combo, FLD(Flt2ModMode), 0, 1, R::Number, 1, N::Default, 0, nullptr, L::None, 0, 0},
    ZoneBinding{244, "tbiKeyToFlt2Cutoff", "Key To Cutoff", P::Flt2, K::TrackBar, FLD(KeyToFlt2Cutoff), -kCents, kCents, R::Semitones, 1, N::Fixed, 0, "lblKeyToFlt2Cutoff", L::Hundredths, 0, 0},
    // LFO1
    ZoneBinding{102, "cbxLFO1On", "LFO1 On", P::LFO1, K::CheckBox, FLD(LFO1On), 0, 1, R::Number, 1, N::Default, 0, nullptr, L::None, SF, 0},
    ZoneBinding{100, "tbiLFO1Wave", "Waveform", P::LFO1, K::TrackBar, FLD(LFO1Wave), 0, 64, R::Number, 1, N::Default, 0, "lblLFO1Wave", L::Wave, SF, 0},
    ZoneBinding{101, "tbiLFO1Frq", "Freq", P::LFO1, K::TrackBar, FLD(LFO1Freq), 1, 1000, R::LFORate, 1, N::DefaultPreset, 0, "lblLFO1Freq", L::LFOFreq3, 0, 0},
    ZoneBinding{112, "tbiVolToLFo1", "To Vol", P::LFO1, K::TrackBar, FLD(VolToLFO1), -1000, 1000, R::Amount, 1, N::Fixed, 0, "lblVolLFO1", L::Percent, 0, 0},
    ZoneBinding{113, "tbiPanToLfo1", "To Pan", P::LFO1, K::TrackBar, FLD(PanToLFO1), -1000, 1000, R::Amount, 1, N::Fixed, 0, "lblPanLFO1", L::Percent, SF, 0},
    ZoneBinding{114, "tbiPitchToLFO1", "To Pitch", P::LFO1, K::TrackBar, FLD(PitchToLFO1), -kCents, kCents, R::Semitones, 1, N::Fixed, 0, "lblPitchLFO1", L::PitchDepth, 0, MODE(LFO1PitchMode)},
    ZoneBinding{188, "tbiLFO1Amp", "LFO Amp", P::LFO1, K::TrackBar, FLD(LFO1Amp), -1000, 1000, R::Semitones, 1, N::Fixed, 100, "lblLFO1Amp", L::Plain2, SF, 0},
    ZoneBinding{224, "tbiEnv1LFO1", "Env1->Amp", P::LFO1, K::TrackBar, FLD(Env1LFO1), -1000, 1000, R::Amount, 1, N::Fixed, 0, "lblEnv1LFO1", L::Percent, SF, 0},
    ZoneBinding{225, "tbiEnv2LFO1", "Env2->Amp", P::LFO1, K::TrackBar, FLD(Env2LFO1), -1000, 1000, R::Amount, 1, N::Fixed, 0, "lblEnv2LFO1", L::Percent, SF, 0},
    ZoneBinding{230, "tbiLFO1Hold", "Wait", P::LFO1, K::TrackBar, FLD(LFO1Hold), kTcMin, kTcMax, R::Time, 1, N::Default, 0, "lblLFO1Wait", L::Time, 0, 0},
    ZoneBinding{104, "cbxLFO1Reset", "Reset LFO1 for new note ", P::LFO1, K::CheckBox, FLD(LFO1Reset), 0, 1, R::Number, 1, N::Default, 0, nullptr, L::None, SF, 0},
    ZoneBinding{233, "cmbxLFO1PitchMode", "To Pitch Mode", P::LFO1, K::Combo, FLD(LFO1PitchMode), 0, 1, R::Number, 1, N::Default, 0, nullptr, L::None, SF, 0},
    // LFO2
    ZoneBinding{103, "cbxLFO2On", "LFO2 On", P::LFO2, K::CheckBox, FLD(LFO2On), 0, 1, R::Number, 1, N::Default, 0, nullptr, L::None, SF, 0},
    ZoneBinding{115, "tbiLFO2Wave", "Waveform", P::LFO2, K::TrackBar, FLD(LFO2Wave), 0, 64, R::Number, 1, N::Default, 0, "lblLFO2Wave", L::Wave, SF, 0},
    ZoneBinding{116, "tbiLFO2Frq", "Freq", P::LFO2, K::TrackBar, FLD(LFO2Freq), 1, 1000, R::LFORate, 1, N::DefaultPreset, 0, "lblLFO2Freq", L::LFOFreq2, 0, 0},
    ZoneBinding{117, "tbiVolToLFO2", "To Vol", P::LFO2, K::TrackBar, FLD(VolToLFO2), -1000, 1000, R::Amount, 1, N::Fixed, 500, "lblVolLFO2", L::Percent, SF, 0},
    ZoneBinding{118, "tbiPanToLFO2", "To Pan", P::LFO2, K::TrackBar, FLD(PanToLFO2), -1000, 1000, R::Amount, 1, N::Fixed, 0, "lblPanLFO2", L::Percent, SF, 0},
    ZoneBinding{119, "tbiPitchToLFO2", "To Pitch", P::LFO2, K::TrackBar, FLD(PitchToLFO2), -kCents, kCents, R::Semitones, 1, N::Fixed, 0, "lblPitchLFO2", L::PitchDepth, 0, MODE(LFO2PitchMode)},
    ZoneBinding{189, "tbiLFO2Amp", "LFO Amp", P::LFO2, K::TrackBar, FLD(LFO2Amp), -1000, 1000, R::Semitones, 1, N::Fixed, 100, "lblLFO2Amp", L::Plain2, SF, 0},
    ZoneBinding{226, "tbiEnv1LFO2", "Env1->Amp", P::LFO2, K::TrackBar, FLD(Env1LFO2), -1000, 1000, R::Amount, 1, N::Fixed, 0, "lblEnv1LFO2", L::Percent, SF, 0},
    ZoneBinding{227, "tbiEnv2LFO2", "Env2->Amp", P::LFO2, K::TrackBar, FLD(Env2LFO2), -1000, 1000, R::Amount, 1, N::Fixed, 0, "lblEnv2LFO2", L::Percent, SF, 0},
    ZoneBinding{231, "tbiLFO2Hold", "Wait", P::LFO2, K::TrackBar, FLD(LFO2Hold), kTcMin, kTcMax, R::Time, 1, N::Default, 0, "lblLFO2Wait", L::Time, 0, 0},
    ZoneBinding{105, "cbxLFO2Reset", "Reset LFO2 for new note", P::LFO2, K::CheckBox, FLD(LFO2Reset), 0, 1, R::Number, 1, N::Default, 0, nullptr, L::None, SF, 0},
    ZoneBinding{234, "cmbxLFO2PitchMode", "To Pitch Mode", P::LFO2, K::Combo, FLD(LFO2PitchMode), 0, 1, R::Number, 1, N::Default, 0, nullptr, L::None, SF, 0},
    // LFO3
    ZoneBinding{111, "cbxLFO3On", "LFO3 On", P::LFO3, K::CheckBox, FLD(LFO3On), 0, 1, R::Number, 1, N::Default, 0, nullptr, L::None, 0, 0},
    ZoneBinding{135, "tbiLFO3Wave", "Waveform", P::LFO3, K::TrackBar, FLD(LFO3Wave), 0, 64, R::Number, 1, N::Default, 0, "lblLFO3Wave", L::Wave, 0, 0},
    ZoneBinding{136, "tbiLFO3Frq", "Freq", P::LFO3, K::TrackBar, FLD(LFO3Freq), 1, 1000, R::LFORate, 1, N::DefaultPreset, 0, "lblLFO3Freq", L::LFOFreq2, 0, 0},
    ZoneBinding{137, "tbiVolToLFO3", "To Vol", P::LFO3, K::TrackBar, FLD(VolToLFO3), -1000, 1000, R::Amount, 1, N::Fixed, 500, "lblVolLFO3", L::PercentTight, 0, 0},
    ZoneBinding{138, "tbiPanToLFO3", "To Pan", P::LFO3, K::TrackBar, FLD(PanToLFO3), -1000, 1000, R::Amount, 1, N::Fixed, 0, "lblPanLFO3", L::PercentTight, 0, 0},
    ZoneBinding{139, "tbiPitchToLFO3", "To Pitch", P::LFO3, K::TrackBar, FLD(PitchToLFO3), -kCents, kCents, R::Semitones, 1, N::Fixed, 0, "lblPitchLFO3", L::PitchDepth, 0, MODE(LFO3PitchMode)},
    ZoneBinding{190, "tbiLFO3Amp", "LFO Amp", P::LFO3, K::TrackBar, FLD(LFO3Amp), -1000, 1000, R::Semitones, 1, N::Fixed, 100, "lblLFO3Amp", L::Plain2, 0, 0},
    ZoneBinding{228, "tbiEnv1LFO3", "Env1->Amp", P::LFO3, K::TrackBar, FLD(Env1LFO3), -1000, 1000, R::Amount, 1, N::Fixed, 0, "lblEnv1LFO3", L::PercentTight, 0, 0},
    ZoneBinding{229, "tbiEnv2LFO3", "Env2->Amp", P::LFO3, K::TrackBar, FLD(Env2LFO3), -1000, 1000, R::Amount, 1, N::Fixed, 0, "lblEnv2LFO3", L::PercentTight, 0, 0},
    ZoneBinding{232, "tbiLFO3Hold", "Wait", P::LFO3, K::TrackBar, FLD(LFO3Hold), kTcMin, kTcMax, R::Time, 1, N::Default, 0, "lblLFO3Wait", L::Time, 0, 0},
    ZoneBinding{164, "cbxLFO3Reset", "Reset LFO3 for new note", P::LFO3, K::CheckBox, FLD(LFO3Reset), 0, 1, R::Number, 1, N::Default, 0, nullptr, L::None, 0, 0},
    ZoneBinding{235, "cmbxLFO3PitchMode", "To Pitch Mode", P::LFO3, K::Combo, FLD(LFO3PitchMode), 0, 1, R::Number, 1, N::Default, 0, nullptr, L::None, 0, 0},
    // Shape
    ZoneBinding{108, "cbxShape1On", "Shaper1 On", P::Shape, K::CheckBox, FLD(Shape1On), 0, 1, R::Number, 1, N::Default, 0, nullptr, L::None, 0, 0},
    ZoneBinding{129, "tbiShape1Amt", "Shape", P::Shape, K::TrackBar, FLD(Shape1Amount), 0, 1000, R::Centred, 1, N::Fixed, 0, "lblShape1Amt", L::WholePercent, 0, 0},
    ZoneBinding{158, "tbiShape1Type", "Type", P::Shape, K::TrackBar, FLD(Shape1Type), 0, 50, R::Number, 1, N::Default, 0, "lblShape1Type", L::ShaperType, 0, 0},
    ZoneBinding{109, "cbxShape2On", "Shaper2 On", P::Shape, K::CheckBox, FLD(Shape2On), 0, 1, R::Number, 1, N::Default, 0, nullptr, L::None, 0, 0},
    ZoneBinding{130, "tbiShape2Amt", "Shape", P::Shape, K::TrackBar, FLD(Shape2Amount), 0, 1000, R::Centred, 1, N::Fixed, 0, "lblShape2Amt", L::WholePercent, 0, 0},
    ZoneBinding{131, "tbiShape2Type", "Type", P::Shape, K::TrackBar, FLD(Shape2Type), 0, 50, R::Number, 1, N::Default, 0, "lblShape2Type", L::ShaperType, 0, 0},
    // Dist
    ZoneBinding{107, "cbxDistOn", "Distortion On", P::Dist, K::CheckBox, FLD(DistOn), 0, 1, R::Number, 1, N::Default, 0, nullptr, L::None, 0, 0},
    ZoneBinding{124, "tbiDistAmt", "Amount", P::Dist, K::TrackBar, FLD(DistAmount), 0, 1000, R::Centred, 1, N::Fixed, 0, "lblDistAmt", L::WholePercent, 0, 0},
    ZoneBinding{125, "tbiDistPosThresh", "Pos Threshold", P::Dist, K::TrackBar, FLD(DistPosThresh), -3000, 3000, R::Amount, 1, N::Fixed, 0, "lblDistPosThresh", L::Plain2, 0, 0},
    ZoneBinding{126, "tbiDistNegThresh", "Neg Threshold", P::Dist, K::TrackBar, FLD(DistNegThresh), -3000, 3000, R::Amount, 1, N::Fixed, 0, "lblDistNegThresh", L::Plain2, 0, 0},
    ZoneBinding{127, "tbiDistPosClamp", "Pos Clamp", P::Dist, K::TrackBar, FLD(DistPosClamp), -3000, 3000, R::Amount, 1, N::Fixed, 0, "lblDistPosClamp", L::Plain2, 0, 0},
    ZoneBinding{128, "tbiDistNegClamp", "Neg Clamp", P::Dist, K::TrackBar, FLD(DistNegClamp), -3000, 3000, R::Amount, 1, N::Fixed, 0, "lblDistNegClamp", L::Plain2, 0, 0},
    // Pitch
    ZoneBinding{179, "cbxPAttOn", "Pitch Attack", P::Pitch, K::CheckBox, FLD(PitchAttackOn), 0, 1, R::Number, 1, N::Default, 0, nullptr, L::None, 0, 0},
    ZoneBinding{180, "tbiPAttStart", "Start", P::Pitch, K::TrackBar, FLD(PitchAttackStart), -kCents, kCents, R::Semitones, 1, N::Fixed, 0, "lblPattStart", L::Plain2, 0, 0},
    ZoneBinding{181, "tbiPAttEnd", "End", P::Pitch, K::TrackBar, FLD(PitchAttackEnd), -kCents, kCents, R::Semitones, 1, N::Fixed, 0, "lblPATTEnd", L::Plain2, 0, 0},
    ZoneBinding{182, "tbiPAttLength", "Length", P::Pitch, K::TrackBar, FLD(PitchAttackLength), kTcMin, kTcMax, R::Time, 1, N::Default, 0, "lblPAttLength", L::Time, 0, 0},
    ZoneBinding{183, "cbxPRelOn", "Pitch Release", P::Pitch, K::CheckBox, FLD(PitchReleaseOn), 0, 1, R::Number, 1, N::Default, 0, nullptr, L::None, 0, 0},
    ZoneBinding{184, "tbiPRelEnd", "End", P::Pitch, K::TrackBar, FLD(PitchReleaseEnd), -kCents, kCents, R::Semitones, 1, N::Fixed, 0, "lblPRelEnd", L::Plain2, 0, 0},
    ZoneBinding{185, "tbiPRelLength", "Length", P::Pitch, K::TrackBar, FLD(PitchReleaseLength), kTcMin, kTcMax, R::Time, 1, N::Default, 0, "lblPRelLength", L::Time, 0, 0},
    ZoneBinding{186, "cbxPGlideOn", "Pitch Glide", P::Pitch, K::CheckBox, FLD(PitchGlideOn), 0, 1, R::Number, 1, N::Default, 0, nullptr, L::None, 0, 0},
    ZoneBinding{187, "tbiPGlideLength", "Length", P::Pitch, K::TrackBar, FLD(PitchGlideLength), kTcMin, kTcMax, R::Time, 1, N::Default, 0, "lblPGlideLEngth", L::Time, 0, 0},
};
// clang-format on
static_assert(kBindings.size() == 137);

#undef FLD
#undef NOFLD
#undef MODE

// Indexed by the numeric value of ZonePage, so the order must follow that enumeration. Too many
// entries fail to compile, but too few do not: the remaining ones become null pointers, so raising
// kZonePageCount means adding a string here and in kPageNames.
constexpr std::array<const char*, kZonePageCount> kPageCaptions = {"Main", "Env1", "Env2",  "Flt1", "Flt2", "LFO1",
                                                                   "LFO2", "LFO3", "Shape", "Dist", "Pitch"};
// Runs parallel to kPageCaptions: the same index must mean the same page in both.
constexpr std::array<const char*, kZonePageCount> kPageNames = {"TabSheet5",    "PG_ADSR", "PG_ENV2", "PG_Filter1",
                                                                "PG_Filter2",   "PG_LFO1", "PG_LFO2", "PG_LFO3",
                                                                "PG_Fuzz1And2", "PG_Dist", "PG_Pitch"};

// Timecents shown for a time of 0 ms or less.
constexpr int32_t kZeroTimeCents = -13160;
// A preset's cutoff shift spans this many cents either way (a factor of about 100).
constexpr double kCutoffCents = 7973;
// LFO rates: the instrument scale in Hz and the preset scale (the rate as a factor of 8.176 Hz).
constexpr double kLFOHz = 100.0, kLFOPresetHz = 817.6, kLFOBaseHz = 8.176;
// The floor of the decibel display. It equals 20 * log10(0.001), so the text does not jump where
// LevelText switches over to it.
constexpr double kNoDecibels = -60;

// Rounds by the current floating-point mode, which by default sends halves to the even neighbour:
// 2.5 gives 2 and 3.5 gives 4. The cast is only defined for finite results that fit 32 bits, so
// callers keep infinities out, as the zero test for times in PositionOf does.
int32_t RoundEven(double x) { return int32_t(std::nearbyint(x)); }

// Fetches a field by byte offset. T must be the type that the row's tag stands for, since nothing
// here checks it against the record.
template <class T> T ReadAs(const TSBZoneParams& p, uint16_t offset)
{
    T v;
    // Copying bytes avoids reading through a cast pointer, which would break the aliasing and
    // alignment rules.
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(&p) + offset, sizeof v);
    return v;
}

// The counterpart of ReadAs: converts the value to the field's type and overwrites exactly
// sizeof(T) bytes. A T wider than the field would spill into its neighbours.
template <class T> void WriteAs(TSBZoneParams& p, uint16_t offset, double value)
{
    T v;
    if constexpr (std::is_floating_point_v<T>) {
        // Real fields keep the fraction and get no limit; only the precision drops to float.
        v = T(value);
    } else {
        // These are the limits of the storage type, not the row's Min and Max, which the store
        // path does not look at. Integers of up to 32 bits fit a double exactly, so the clamped
        // value can be cast back without overflow.
        const double lo = double(std::numeric_limits<T>::min()), hi = double(std::numeric_limits<T>::max());
        // Rounds before clamping, so 99.6 is stored as 100 and not cut to 99. In an unsigned byte
        // 300 becomes 255 and -3 becomes 0, where a bare cast would be undefined.
        v = T(std::clamp(std::nearbyint(value), lo, hi));
    }
    std::memcpy(reinterpret_cast<uint8_t*>(&p) + offset, &v, sizeof v);
}

// Width in bytes for the comparison in ZoneFieldNotSet. It has to agree with the types that
// ZoneFieldValue and StoreZoneControl use for the same tags.
size_t FieldSize(ZoneFieldType t)
{
    switch (t) {
    case ZoneFieldType::Real:
    case ZoneFieldType::Int32:
        return 4;
    case ZoneFieldType::Int16:
        return 2;
    case ZoneFieldType::Byte:
    case ZoneFieldType::SignedByte:
        return 1;
    case ZoneFieldType::None:
        break;
    }
    // A width of 0 means there is no field behind the control, and the caller tests for it.
    return 0;
}

// The position a value shows at, by the rule (no not-set handling).
int32_t PositionOf(const ZoneBinding& b, double v, bool preset)
{
    // Held as a double so that halving and dividing by it below keep their fractions.
    const double max = b.Max;
    switch (b.Rule) {
    // On a preset the middle of the bar is no shift: -1 shows at 0, 0 at 500 and 1 at 1000. An
    // instrument level of 0.5 also shows at 500, but there it is the level itself.
    case R::Level:
        return preset ? RoundEven(v * 500 + 500) : RoundEven(v * 1000);
    case R::Amount:
        return RoundEven(v * (preset ? 500 : 1000));
    // A preset step is twice as coarse, 0.02 against 0.01 semitone, so the same bar reaches 240
    // semitones either way where an instrument reaches 120.
    case R::Semitones:
        return RoundEven(v * (preset ? 50 : 100));
    // The preset centre follows the row's Max. With Max 2000 a shift of 0 shows at 1000; with Max
    // 1000 a shift of 0.5 shows at 750.
    case R::Centred:
        return preset ? RoundEven(v * 500 + max / 2) : RoundEven(v * 1000);
    // Times are in milliseconds and 1000 is position 0, so 500 shows at -1200 and 2000 at 1200.
    // Zero has to be caught first, because its logarithm is minus infinity and could not be
    // rounded to an integer.
    case R::Time:
        return v <= 0 ? kZeroTimeCents : RoundEven(1200 * std::log2(v / 1000));
    // A preset shift in cents from -7973 to 7973 is spread over the whole bar, with 0 in the
    // middle: at Max 22050 that is 11025. An instrument cutoff in hertz is the position itself.
    case R::Cutoff:
        return preset ? RoundEven((v / kCutoffCents + 1) / 2 * max) : RoundEven(v);
    // The field holds a note number, so it goes to hertz first. The square root undoes the
    // squaring in ZoneStoredValue: 25 Hz on an instrument is 0.25 of the 100 Hz scale, its root is
    // 0.5, and the position is 500.
    case R::LFORate:
        return RoundEven(std::sqrt(double(NoteToHz(float(v))) / (preset ? kLFOPresetHz : kLFOHz)) * 1000);
    case R::Plain:
        return RoundEven(v * b.Scale);
    case R::Number:
    case R::Text:
        break;
    }
    return RoundEven(v);
}

// The format must take exactly one double; since it arrives as a pointer, the compiler may not
// check it. The text is cut at 63 characters, which leaves ample room for any float with two or
// three decimals.
std::string Fmt(const char* format, double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

std::string P2(double v) { return Fmt("%.2f", v); }
std::string P3(double v) { return Fmt("%.3f", v); }

// Gives a linear level as a percentage and in decibels: 0.5 reads "50.00% (-6.02 db)" and 1 reads
// "100.00% (0.00 db)".
std::string LevelText(double v)
{
    const double a = std::fabs(v);
    // The magnitude is used because a logarithm needs a positive argument. Anything below 0.001,
    // zero included, takes the floor, so silence reads "0.00% (-60.00 db)" and not minus infinity.
    double db = a < 0.001 ? kNoDecibels : 20 * std::log10(a);
    // The sign taken off for the logarithm is put on the decibels: -0.5 reads "-50.00% (6.02 db)".
    if (v < 0) db = -db;
    return P2(v * 100) + "% (" + P2(db) + " db)";
}

// The labels' modes: 1 is "Scale", 0 "Add".
bool ScaleMode(const ZoneBinding& b, const TSBZoneParams& p) { return ReadAs<uint8_t>(p, b.ModeOffset) == 1; }

} // namespace

// The page is used directly as an index with no range check, so it must be one of the real pages
// and not a count or a cast number. The same goes for ZonePageName.
const char* ZonePageCaption(ZonePage page) { return kPageCaptions[size_t(page)]; }
const char* ZonePageName(ZonePage page) { return kPageNames[size_t(page)]; }

// The view covers a constant table with static storage, so it stays valid for the whole run and
// may be kept. The rows come in table order, grouped by page.
std::span<const ZoneBinding> ZoneBindings() { return kBindings; }

// Reads the raw stored number, before any scaling to a position. Each of the field types fits a
// double without loss, so one return type serves them all.
double ZoneFieldValue(const ZoneBinding& b, const TSBZoneParams& p)
{
    switch (b.Type) {
    case ZoneFieldType::Real:
        return ReadAs<float>(p, b.Offset);
    case ZoneFieldType::Int32:
        return ReadAs<int32_t>(p, b.Offset);
    case ZoneFieldType::Int16:
        return ReadAs<int16_t>(p, b.Offset);
    case ZoneFieldType::Byte:
        return ReadAs<uint8_t>(p, b.Offset);
    case ZoneFieldType::SignedByte:
        return ReadAs<int8_t>(p, b.Offset);
    case ZoneFieldType::None:
        break;
    }
    // Controls without a field read as 0, which callers cannot tell apart from a stored 0 unless
    // they look at the row's type.
    return 0;
}

// A preset field counts as unset while its bytes equal those in PresetZoneDefaults; there is no
// separate flag. Storing a value with that same bit pattern therefore makes the field unset again.
// The function does not know which kind of zone it is given, so callers ask only for presets.
bool ZoneFieldNotSet(const ZoneBinding& b, const TSBZoneParams& p)
{
    const size_t n = FieldSize(b.Type);
    // Has to come before the comparison: with a width of 0, memcmp would report equality and a
    // control without a field would look unset.
    if (n == 0 || b.NotSet == N::Never) return false;
    // Compares bytes and not numbers, so one call serves all field types, and a float marker
    // matches only its exact bit pattern.
    return std::memcmp(reinterpret_cast<const uint8_t*>(&p) + b.Offset,
                       reinterpret_cast<const uint8_t*>(&PresetZoneDefaults) + b.Offset, n) == 0;
}

// The inverse of PositionOf: each rule here must undo the case of the same name there, or a
// control would jump when it is shown again after an edit. The result is still a double; rounding
// to the field's type is left to WriteAs.
double ZoneStoredValue(const ZoneBinding& b, double pos, bool preset)
{
    const double max = b.Max;
    switch (b.Rule) {
    // Position 750 is a level of 0.75 on an instrument but a shift of 0.5 on a preset, whose bar
    // runs from -1 to 1.
    case R::Level:
        return preset ? (pos - 500) / 500 : pos / 1000;
    case R::Amount:
        return pos / (preset ? 500 : 1000);
    // Position 1200 gives 12 on an instrument and 24 on a preset.
    case R::Semitones:
        return pos / (preset ? 50 : 100);
    // With Max 2000, preset position 1500 gives (1500 - 1000) / 500 = 1. With Max 1000 the centre
    // is 500, and 750 gives 0.5.
    case R::Centred:
        return preset ? (pos - max / 2) / 500 : pos / 1000;
    // Both kinds of zone use one formula, but the meaning differs: 1000 is one second on an
    // instrument and a factor of 1 on a preset. The result is a whole number even for a real
    // field. The lowest position, -13160, gives about 0.4997 and rounds to 0, which PositionOf
    // sends back to that same position.
    case R::Time:
        return RoundEven(1000 * std::exp2(pos / 1200));
    // On a preset the middle position gives 0 cents and the top gives 7973. With Max 22050,
    // position 11025 is the neutral one.
    case R::Cutoff:
        return preset ? (pos / max * 2 - 1) * kCutoffCents : pos;
    case R::LFORate: {
        // Squaring gives the slow rates more of the bar: position 500 is 25 Hz on an instrument,
        // not 50. On a preset, position 100 gives 0.01 * 817.6 = 8.176 Hz, the rate that stands
        // for a factor of 1. The table starts these rows at 1, which keeps the rate above zero.
        const double r = pos / 1000;
        return HzToNote(float(r * r * (preset ? kLFOPresetHz : kLFOHz)));
    }
    // The row's own divisor applies to both kinds of zone: fine tune has 100, so position 25 is
    // stored as 0.25.
    case R::Plain:
        return pos / b.Scale;
    case R::Number:
    case R::Text:
        break;
    }
    return pos;
}

// Writes one control's position into the record, changing only that field. The position is not
// checked against the row's range, so the caller keeps it there. On a preset this is also what
// makes an unset field set, as soon as the stored bytes differ from the default.
void StoreZoneControl(const ZoneBinding& b, TSBZoneParams& p, double position, bool preset)
{
    const double v = ZoneStoredValue(b, position, preset);
    // The tag must pick the same type here as in ZoneFieldValue, otherwise a store would touch a
    // different number of bytes than a read.
    switch (b.Type) {
    case ZoneFieldType::Real:
        WriteAs<float>(p, b.Offset, v);
        break;
    case ZoneFieldType::Int32:
        WriteAs<int32_t>(p, b.Offset, v);
        break;
    case ZoneFieldType::Int16:
        WriteAs<int16_t>(p, b.Offset, v);
        break;
    case ZoneFieldType::Byte:
        WriteAs<uint8_t>(p, b.Offset, v);
        break;
    case ZoneFieldType::SignedByte:
        WriteAs<int8_t>(p, b.Offset, v);
        break;
    // The sample name, MIDI bank and MIDI preset number end here and leave the record as it was.
    case ZoneFieldType::None:
        break;
    }
}

ZoneShown ShowZoneControl(const ZoneBinding& b, const TSBZoneParams& p, bool preset)
{
    // Instrument zones skip this test, so their value is shown as stored even if it happens to
    // match the preset marker.
    if (preset && ZoneFieldNotSet(b, p)) {
        switch (b.NotSet) {
        // The row names the place itself, often the neutral one: 500 for volume and 11025 for
        // cutoff are the middle of their bars, where the shift is 0.
        case N::Fixed:
            return {b.NotSetPosition, true};
        // Shows the SoundFont default as an instrument would, on the absolute scale, although the
        // zone is a preset.
        case N::Default:
            return {PositionOf(b, ZoneFieldValue(b, SoundFontZoneDefaults), false), true};
        // The LFO rate rows use this one. Their scale differs by kind of zone, so the default rate
        // is placed on the preset scale, where 8.176 Hz sits at position 100.
        case N::DefaultPreset:
            return {PositionOf(b, ZoneFieldValue(b, SoundFontZoneDefaults), true), true};
        case N::Never:
            break;
        }
    }
    return {PositionOf(b, ZoneFieldValue(b, p), preset), false};
}

// Builds the text beside a control from the stored value and not from the position, so rounding on
// the bar does not show in it. Rows without a label give an empty string.
std::string ZoneLabelText(const ZoneBinding& b, const TSBZoneParams& p, bool preset)
{
    // The bytes of an unset field are only a marker, so they must not be formatted as a number.
    if (preset && ZoneFieldNotSet(b, p)) return "...";
    const double v = ZoneFieldValue(b, p);
    switch (b.LabelKind) {
    case L::None:
        return {};
    case L::Volume:
        // A preset volume is a shift, so a positive one gets a plus sign: 0.5 reads "+50.00%".
        // Negative values bring their own sign, and 0 has none.
        return preset ? (v > 0 ? "+" : "") + P2(v * 100) + "%" : LevelText(v);
    case L::Pan:
        // An instrument stores pan from 0 to 1, shown as -1 to 1 with 0.5 as "0.000". A preset
        // stores a shift that is already centred on 0.
        return P3(preset ? v : v * 2 - 1);
    case L::Percent:
        return P2(v * 100) + " %";
    case L::PercentTight:
        return P2(v * 100) + "%";
    case L::Hundredths:
        return P2(v * 100);
    case L::Thousandths:
        return P2(v * 1000);
    case L::Integer:
        return std::to_string(RoundEven(v));
    case L::Time:
        // The stored 250 reads "0.250 sec" on an instrument and "0.250 X", a factor, on a preset.
        return P3(v * 0.001) + (preset ? " X" : " sec");
    case L::Sustain:
        return preset ? P3(v * 100) + "%" : LevelText(v);
    case L::Cents:
        // The value is in semitones: 12 reads "1200 cents".
        return std::to_string(RoundEven(v * 100)) + " cents";
    case L::TimecentsPerKey:
        return std::to_string(RoundEven(v * 100)) + " timecents/key";
    case L::Cutoff:
        // A preset shift in cents is shown as the factor it makes: 0 reads "1.00 X" and 1200 reads
        // "2.00 X".
        return preset ? P2(std::exp2(v / 1200)) + " X" : P2(v) + " hz";
    case L::FilterType:
        return std::string(FilterTypeShortName(RoundEven(v)));
    case L::CutoffDepth:
        // The same number means two things, depending on the mode byte: 50 is "50.00 %" when
        // scaling and "5000.00 cents" when adding. The label therefore has to be rebuilt when the
        // mode changes, not only when the depth does.
        return ScaleMode(b, p) ? P2(v) + " %" : P2(v * 100) + " cents";
    case L::LFOFreq3:
    case L::LFOFreq2: {
        const double hz = NoteToHz(float(v));
        // Dividing by the base rate turns the note back into a factor, so a preset at 8.176 Hz
        // reads "1.000 X".
        if (preset) return P3(hz / kLFOBaseHz) + " X";
        // The two kinds share everything but the decimals on an instrument: three for LFOFreq3,
        // two for LFOFreq2. The preset text above has three for both.
        return (b.LabelKind == L::LFOFreq3 ? P3(hz) : P2(hz)) + " Hz";
    }
    case L::PitchDepth:
        // In scale mode the depth is shown as a share of 120, the most an instrument's bar can
        // store, so 60 reads "0.50". In add mode it reads "6000.00 cents".
        return ScaleMode(b, p) ? P2(v / 120) : P2(v * 100) + " cents";
    case L::Plain2:
        return P2(v);
    case L::WholePercent:
        return std::to_string(RoundEven(v * 100)) + "%";
    case L::ShaperType:
        return std::string(ShaperTypeName(RoundEven(v)));
    case L::Wave:
        return std::string(WaveListItemName(0, RoundEven(v)));
    }
    // Reached only by a label kind with no case above; the listed kinds return from the switch.
    return {};
}

} // namespace smp
