#pragma once

#include <cstdint>

#include "foundation/wave_format.h"

class TSPSoundEngine;

// Request record of the engine protocol. Value1 carries procedure pointers, so it is as wide
// as a pointer.
struct TSoundEngineClient;
struct TSoundEngineMessage {
    TSoundEngineClient* Client;
    int32_t Code;
    intptr_t Value1;
    int32_t Value2;
    int32_t Value3;
    void* UserData;
};

// Kept for its callers: a request record emptied before it is filled.
inline void ClearEngineMessage(TSoundEngineMessage& msg) { msg = TSoundEngineMessage{}; }
inline TSoundEngineMessage MakeEngineMessage(TSoundEngineClient* sender, int32_t code, intptr_t value1,
                                             int32_t value2, int32_t value3)
{
    return {sender, code, value1, value2, value3, nullptr};
}
inline void MakeEngineMessage(TSoundEngineClient* sender, int32_t code, intptr_t value1, int32_t value2,
                              int32_t value3, TSoundEngineMessage& msg)
{
    msg = MakeEngineMessage(sender, code, value1, value2, value3);
}

// Kind 0 is a short message: status in the low byte, then data 1, then data 2.
struct TSPMidiOutMessage {
    int32_t Kind;
    int32_t Port;
    uint32_t Message;
};

struct TSPPortInfo {
    uint8_t Name[256]; // short string: length byte and up to 255 bytes
    uint32_t DriverVersion;
    uint32_t Handle;
};

struct TSPPortTable {
    int32_t Count = 0;
    TSPPortInfo* Ports = nullptr;
    TWaveFormatEx* Format = nullptr;
    int32_t BufferCount = 0;
    int32_t BufferSize = 0;
    int32_t LatencyBuffers = 1;
};

struct TSoundEnginePorts {
    TSPPortTable* AudioIn;
    TSPPortTable* AudioOut;
    TSPPortTable* MidiIn;
    TSPPortTable* MidiOut;
};

using TSoundEngineRequestEntry = int32_t (*)(TSoundEngineMessage* Message);
using TSoundEngineMidiOutEntry = int32_t (*)(TSPMidiOutMessage* Message);
// The result of a notification procedure is ignored.
using TSoundEngineNotify = int32_t (*)(TSoundEngineMessage* Message);

struct TSoundEngineClient {
    int32_t Id;
    TSPSoundEngine* Engine;
    TSoundEnginePorts* Ports;
    TSoundEngineRequestEntry Request;
    TSoundEngineMidiOutEntry MidiOut;
};

// What every engine callback receives a pointer to.
struct TSPCallbackArg {
    void* UserData;
    void* Argument;
};
using TSPCallbackProc = void (*)(TSPCallbackArg* Arg);

// Current argument of the audio sources: Buffer holds BlockCount x SamplesPerBlock floats,
// stereo interleaved; SamplesPerBlock counts both channels (88 at 44.1 kHz).
struct TSPAudioBlockRequest {
    float* Buffer;
    int32_t SamplesPerBlock;
    int32_t BlockCount;
    TWaveFormatEx* Format;
};

// One block of received audio, in the input list's format.
struct TSPAudioInputBlock {
    void* Buffer;
    int32_t SampleCount;
    int32_t ByteCount;
    TWaveFormatEx* Format;
    int32_t PortIndex;
};

struct TMMTimerTick {
    uint32_t Elapsed;
    uint32_t Total;
};

// Request codes.
inline constexpr int32_t SE_SHOWSETUP = 1537;
inline constexpr int32_t SE_GETOUTPUTLATENCY = 1540;
inline constexpr int32_t SE_ADDTIMERCALLBACK = 1541;
inline constexpr int32_t SE_REMOVETIMERCALLBACK = 1542;
inline constexpr int32_t SE_GETINPUTLATENCY = 1543;
inline constexpr int32_t SE_ADDAUDIOSOURCE = 1544;
inline constexpr int32_t SE_REMOVEAUDIOSOURCE = 1545;
inline constexpr int32_t SE_DISABLECLIENT = 1546;
inline constexpr int32_t SE_ENABLECLIENT = 1547;
inline constexpr int32_t SE_BEGINUPDATE = 1548;
inline constexpr int32_t SE_ENDUPDATE = 1549;
inline constexpr int32_t SE_ADDAUDIODESTINATION = 1553;
inline constexpr int32_t SE_REMOVEAUDIODESTINATION = 1554;
inline constexpr int32_t SE_ISINPUTIDLE = 1555;
inline constexpr int32_t SE_ADDMIDIDESTINATION = 1558;
inline constexpr int32_t SE_REMOVEMIDIDESTINATION = 1559;
inline constexpr int32_t SE_SETOUTPUTLATENCY = 1578;
inline constexpr int32_t SE_SETOUTPUTSAMPLERATE = 1579;
inline constexpr int32_t SE_GETDRIVERINDEX = 1580;
inline constexpr int32_t SE_SETDRIVERINDEX = 1581;
inline constexpr int32_t SE_SETINPUTLATENCY = 1582;
inline constexpr int32_t SE_SETINPUTSAMPLERATE = 1583;
// Which wanted directions have no device: the kMissing bits below, 0 when all play.
inline constexpr int32_t SE_GETMISSINGDEVICES = 1584;
inline constexpr int32_t kMissingOutput = 1; // output runs on the null device, heard nowhere
inline constexpr int32_t kMissingInput = 2;  // input is wanted but no input device opened

// Notification codes.
inline constexpr int32_t SE_MIDIPORTSCHANGED = 1538;
inline constexpr int32_t SE_AUDIOSETTINGSCHANGED = 1550;
inline constexpr int32_t SE_STOPPED = 1551;
inline constexpr int32_t SE_RESTARTED = 1552;
inline constexpr int32_t SE_DRIVERCHANGED = 1557;

// Driver indexes: a stored index keeps its meaning.
inline constexpr uint8_t kDriverDefaultSound = 0; // the system's default device
inline constexpr uint8_t kDriverDeviceList = 1;   // the list of ALSA devices
inline constexpr uint8_t kDriverJack = 2;
