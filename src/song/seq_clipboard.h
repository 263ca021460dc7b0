#pragma once

// The sequencer's clipboard: a time range of the arrangement (the selected clips cut to the
// range, the patterns they play, optionally tempo and markers) as a stream that outlasts the
// song, so it pastes into another project too.

#include <cstdint>
#include <functional>
#include <string>

class TEventRecord;
class TStream;
class TTrackClip;
class TTrackMaster;

namespace song {

inline constexpr short kUndoCut = 9;

// None passes everything; with a filter the list switches decide about the extra sections.
struct ClipboardFilter {
    std::function<bool(const TEventRecord&)> Passes;
    bool Tempo = true;
    bool MeterKeys = true;
    bool Markers = true;
};

struct CopyOptions {
    int32_t Start = 0;
    int32_t End = 0;
    const ClipboardFilter* Filter = nullptr;
    std::string Caption; // empty: "Cut"
    bool CopyExtras = false;
    bool DeleteSpace = false;
    bool DeleteClipSections = false;
    bool DeleteEvents = false;
};

enum class RepeatType : int32_t { SnapToNearest, FixedSpacing, NearestBar, NearestBarWithOffset, AlignToBar, NextBar };

struct PasteOptions {
    int32_t TargetTrack = 1; // 1-based
    TTrackClip* TargetClip = nullptr;
    const ClipboardFilter* Filter = nullptr;
    bool RemoveOffsets = false;
    bool Unlink = false;
    bool OneTrack = false;
    bool Overwrite = false;
    RepeatType Repeat = RepeatType::FixedSpacing;
    int32_t Spacing = 0;
    int32_t Repetitions = 1;
    int32_t Position = 0;
};

// Writes at the stream's position; the bytes written. Cutting is one undo step.
int64_t CopyRange(TTrackMaster& master, TStream& s, const CopyOptions& options);

// Reads from the stream's position; the bytes of one pass, or -1 when the stream is damaged,
// in which case the song is as it was.
int64_t PasteRange(TTrackMaster& master, TStream& s, const PasteOptions& options);

// The master's clipboard file in the user's data folder, shared by the user's projects and
// written whole or not at all.
bool CopyToClipboard(TTrackMaster& master, const CopyOptions& options);
// False with a message when there is no clipboard or it is damaged.
bool PasteFromClipboard(TTrackMaster& master, const PasteOptions& options);

} // namespace song
