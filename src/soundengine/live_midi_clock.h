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

// Whether an event sent at Sent sounds in the block being rendered: its frame has come, or the
// event is untimed, or the two clocks have nothing to do with each other (more than a second apart).
bool LiveMidiDue(int64_t Sent);

// MIDI input thread: the server frame of the message being delivered, kNoFrame when untimed.
int64_t DeliveringMidiFrame();
void SetDeliveringMidiFrame(int64_t Frame);

} // namespace engine
