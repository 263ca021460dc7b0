/*
 * Describes the plain data and numeric codes that host and plug-in exchange. The entry point
 * receives the host callback and returns an AEffect; from then on the host calls through its
 * function pointers with eff codes, and the plug-in calls back with audioMaster codes. Both sides
 * are compiled separately, so field order, widths and natural padding are the contract, and the
 * assertions at the end stop the build if one of the checked values shifts.
 */
#pragma once

// The VST 2 binary interface on LP64 Linux, written from its public description: records,
// dispatcher and host-callback codes. Shared by the host and the song model; every size
// and offset the plug-ins rely on is checked below.

#include <cstddef>
#include <cstdint>

// Declared ahead because the function types below take a pointer to the record that itself stores
// them.
struct AEffect;

using VstDispatcherProc = intptr_t (*)(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                       float opt);
using VstHostCallback = intptr_t (*)(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                     float opt);
using VstProcessProc = void (*)(AEffect* effect, float** inputs, float** outputs, int32_t sampleFrames);
using VstProcessDoubleProc = void (*)(AEffect* effect, double** inputs, double** outputs, int32_t sampleFrames);
using VstSetParameterProc = void (*)(AEffect* effect, int32_t index, float value);
using VstGetParameterProc = float (*)(AEffect* effect, int32_t index);
// The library's entry point, "VSTPluginMain" or "main".
using VstEntryProc = AEffect* (*)(VstHostCallback host);

// The plug-in's handle, passed back as the first argument of each call. Four bytes of padding
// follow magic and flags, because an 8-byte member comes next.
struct AEffect {
    int32_t magic;
    VstDispatcherProc dispatcher;
    VstProcessProc process; // accumulating, deprecated since 2.4
    VstSetParameterProc setParameter;
    VstGetParameterProc getParameter;
    int32_t numPrograms;
    int32_t numParams;
    int32_t numInputs;
    int32_t numOutputs;
    int32_t flags;
    intptr_t resvd1;
    intptr_t resvd2;
    int32_t initialDelay;
    int32_t realQualities;
    int32_t offQualities;
    float ioRatio;
    void* object;
    void* user;
    int32_t uniqueID;
    int32_t version;
    VstProcessProc processReplacing;
    VstProcessDoubleProc processDoubleReplacing;
    // Fills the record from byte 136 to its full 192; a new field would have to be taken out of
    // this space.
    char future[56];
};

// Common shape of all events: type says which record it really is. The first 16 bytes match
// VstMidiEvent, so a pointer to either can be stored in VstEvents.
struct VstEvent {
    int32_t type;
    int32_t byteSize;
    int32_t deltaFrames;
    int32_t flags;
    char data[16];
};

// Allocate for the real count: the pointers start at byte 16, so five events need 16 + 5 x 8 = 56
// bytes, while sizeof covers only two.
struct VstEvents {
    int32_t numEvents;
    intptr_t reserved;
    VstEvent* events[2]; // variable length
};

struct VstMidiEvent {
    int32_t type;
    int32_t byteSize;
    int32_t deltaFrames;
    int32_t flags;
    int32_t noteLength;
    int32_t noteOffset;
    char midiData[4];
    char detune;
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};

// The Valid bits in flags tell which of the position, tempo, bar and time signature fields hold
// usable values; test the bit before reading the field.
struct VstTimeInfo {
    double samplePos;
    double sampleRate;
    double nanoSeconds;
    double ppqPos;
    double tempo;
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    int32_t timeSigNumerator;
    int32_t timeSigDenominator;
    int32_t smpteOffset;
    int32_t smpteFrameRate;
    int32_t samplesToNextClock;
    int32_t flags;
};

// Top comes before left, which matters for brace initialisation. The plug-in hands out a pointer
// to its own rectangle, and SizeTo takes right - left and bottom - top as the size.
struct ERect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

struct VstSpeakerProperties {
    float azimuth;
    float elevation;
    float radius;
    float reserved;
    char name[64];
    int32_t type;
    char future[28];
};

// Also variable in length: an 8-byte head, then 112 bytes per speaker, so stereo uses 8 + 2 x 112
// = 232 bytes.
struct VstSpeakerArrangement {
    int32_t type;
    int32_t numChannels;
    VstSpeakerProperties speakers[8]; // variable length
};

struct MidiKeyName {
    int32_t thisProgramIndex;
    int32_t thisKeyNumber;
    char keyName[64];
    int32_t reserved;
    int32_t flags;
};

// Equals 0x56737450. It is compared as a number; in little-endian memory the bytes lie in reverse
// order.
inline constexpr int32_t kEffectMagic = int32_t('V') << 24 | int32_t('s') << 16 | int32_t('t') << 8 | int32_t('P');

// Bits to be tested with &, not compared whole: a synth with an editor and replacing output has
// 256 + 16 + 1 = 273.
enum : int32_t {
    effFlagsHasEditor = 1 << 0,
    effFlagsCanReplacing = 1 << 4,
    effFlagsProgramChunks = 1 << 5,
    effFlagsIsSynth = 1 << 8,
    effFlagsNoSoundInStop = 1 << 9,
    effFlagsCanDoubleReplacing = 1 << 12,
};

// Host to plug-in. The values are written out because the numbering has gaps; an entry without one
// would take its neighbour's value plus one.
enum : int32_t {
    effOpen = 0,
    effClose = 1,
    effSetProgram = 2,
    effGetProgram = 3,
    effSetProgramName = 4,
    effGetProgramName = 5,
    effGetParamLabel = 6,
    effGetParamDisplay = 7,
    effGetParamName = 8,
    effSetSampleRate = 10,
    effSetBlockSize = 11,
    effMainsChanged = 12,
    effEditGetRect = 13,
    effEditOpen = 14,
    effEditClose = 15,
    effEditIdle = 19,
    effGetChunk = 23,
    effSetChunk = 24,
    effProcessEvents = 25,
    effCanBeAutomated = 26,
    effGetProgramNameIndexed = 29,
    effCopyProgram = 30,
    effGetPlugCategory = 35,
    effGetEffectName = 45,
    effGetVendorString = 47,
    effGetProductString = 48,
    effGetVendorVersion = 49,
    effCanDo = 51,
    effGetVstVersion = 58,
    effGetMidiKeyName = 66,
    effBeginSetProgram = 67,
    effEndSetProgram = 68,
    effStartProcess = 71,
    effStopProcess = 72,
};

// Plug-in to host, numbered independently: 6 is audioMasterWantMidi here but effGetParamLabel
// above. Both kinds travel as int32_t, so the compiler does not catch a mix-up.
enum : int32_t {
    audioMasterAutomate = 0,
    audioMasterVersion = 1,
    audioMasterCurrentId = 2,
    audioMasterIdle = 3,
    audioMasterWantMidi = 6,
    audioMasterGetTime = 7,
    audioMasterProcessEvents = 8,
    audioMasterGetParameterQuantization = 12,
    audioMasterIOChanged = 13,
    audioMasterNeedIdle = 14,
    audioMasterSizeWindow = 15,
    audioMasterGetSampleRate = 16,
    audioMasterGetBlockSize = 17,
    audioMasterGetOutputSpeakerArrangement = 31,
    audioMasterGetVendorString = 32,
    audioMasterGetProductString = 33,
    audioMasterGetVendorVersion = 34,
    audioMasterCanDo = 37,
    audioMasterGetLanguage = 38,
    audioMasterUpdateDisplay = 42,
    audioMasterBeginEdit = 43,
    audioMasterEndEdit = 44,
};

// Values for different fields: an event type, bits of VstTimeInfo::flags, and speaker types.
// Several equal 1, so the field decides the meaning.
enum : int32_t {
    kVstMidiType = 1,
    kVstTransportPlaying = 1 << 1,
    kVstPpqPosValid = 1 << 9,
    kVstTempoValid = 1 << 10,
    kVstBarsValid = 1 << 11,
    kVstTimeSigValid = 1 << 13,
    kSpeakerArrStereo = 1,
    kSpeakerL = 1,
    kSpeakerR = 2,
};

// Checked first because the offsets below assume 8-byte pointers.
static_assert(sizeof(void*) == 8, "the declarations are for LP64");
static_assert(sizeof(AEffect) == 192);
static_assert(offsetof(AEffect, dispatcher) == 8);
static_assert(offsetof(AEffect, numPrograms) == 40);
static_assert(offsetof(AEffect, flags) == 56);
static_assert(offsetof(AEffect, resvd1) == 64);
static_assert(offsetof(AEffect, initialDelay) == 80);
static_assert(offsetof(AEffect, object) == 96);
static_assert(offsetof(AEffect, user) == 104);
static_assert(offsetof(AEffect, uniqueID) == 112);
static_assert(offsetof(AEffect, processReplacing) == 120);
static_assert(offsetof(AEffect, processDoubleReplacing) == 128);
static_assert(offsetof(VstEvents, events) == 16);
static_assert(sizeof(VstEvent) == 32);
static_assert(sizeof(VstMidiEvent) == 32);
static_assert(offsetof(VstMidiEvent, midiData) == 24);
// Eight doubles and six 32-bit integers: 64 + 24 = 88, with flags last at 84.
static_assert(sizeof(VstTimeInfo) == 88);
static_assert(offsetof(VstTimeInfo, tempo) == 32);
static_assert(offsetof(VstTimeInfo, flags) == 84);
static_assert(sizeof(ERect) == 8);
static_assert(sizeof(VstSpeakerProperties) == 112);
static_assert(offsetof(VstSpeakerArrangement, speakers) == 8);
// 4 + 4 + 64 + 4 + 4 = 80, with no padding.
static_assert(sizeof(MidiKeyName) == 80);
static_assert(offsetof(MidiKeyName, keyName) == 8);
