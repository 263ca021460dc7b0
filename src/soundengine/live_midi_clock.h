#pragma once

#include <cstdint>

// Live MIDI is timed on the JACK server's frame clock: an event keeps the frame it was sent at
// and sounds a fixed latency later, whatever the threads between did meanwhile. The JACK audio
// driver tells, for every render request, the server frame its first frame is heard at; other
// drivers leave the clock unknown and timed events then play at once.
namespace engine {

inline constexpr int64_t kNoFrame = -1;

// Render thread: the request about to be rendered starts at that server frame (kNoFrame: none).
void BeginRenderRequest(int64_t FirstFrame);
// Render thread: block Index of the request, of Frames frames each, is about to be rendered.
void BeginRenderBlock(int32_t Index, int32_t Frames);
// The server frame of the block being rendered; kNoFrame when the output is not on the clock.
int64_t RenderBlockFrame();

// Frames from the frame an event was sent at to the frame it sounds at; set by the JACK driver.
void SetLiveMidiLatency(int32_t Frames);
int32_t LiveMidiLatency();

// Where an event sent at Sent sounds in the block being rendered: the frames from the block's
// first frame to the one it is due at; 0 when it is late, untimed, or of a clock that has nothing
// to do with the server's (more than a second apart); -1 while it is due after this block.
int32_t LiveMidiOffset(int64_t Sent);
// Frames of the block being rendered.
int32_t RenderBlockFrames();

// MIDI input thread: the server frame of the message being delivered, kNoFrame when untimed.
int64_t DeliveringMidiFrame();
void SetDeliveringMidiFrame(int64_t Frame);
// MIDI input thread: whether the cycle listener already played the message being delivered.
bool DeliveredInCycle();
void SetDeliveredInCycle(bool Taken);

// Optional listener (the studio's live route; the wave editor plays no live MIDI): takes timed
// live MIDI on the thread that reads it in the audio's own cycle, before that cycle renders, so
// that a note plays at its frame one period after it was sent. Take answers whether it played
// the message; nothing it calls may wait or allocate.
struct CycleMidiListener {
    bool (*Take)(void* Data, uint32_t Message, int32_t Port, int64_t SentFrame) = nullptr;
    void* Data = nullptr;
};
// Null removes the listener; returns once no call of the old one runs.
void SetCycleMidiListener(const CycleMidiListener* Listener);
// MIDI reading thread: hands the message to the listener; false when there is none.
bool TakeMidiInCycle(uint32_t Message, int32_t Port, int64_t SentFrame);

} // namespace engine
