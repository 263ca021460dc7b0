/*
 * Lets the song's lists run without a real sequencer or MIDI port. The classes answer the song's
 * interfaces from plain fields, which a test sets to steer an answer or reads to see what was
 * called. Two of them hook into state outside themselves and undo it in their destructors:
 * TestClip enters its pattern's Clips list, and TestMidiSink becomes the global SysEx output. Ev
 * builds single event records, and ByteWriter chains calls to lay out a stream byte by byte for
 * the loaders.
 */
#pragma once

// Small stand-ins for the sequencer, clips, tracks and the MIDI output that the song lists
// talk to, and helpers for building records and streams.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/streams.h"
#include "song/event_list.h"
#include "song/meter_keys.h"
#include "song/pattern.h"
#include "song/sequencer_link.h"
#include "song/sysx_banks.h"
#include "song/track_tree.h"

namespace song_test {

class TestSequencer : public song::SequencerLink {
public:
    int32_t TicksPerQuarter() const override { return tpq; }
    float TempoFactor() const override { return factor; }
    int32_t CurrentTempo() const override { return tempo; }
    void SetCurrentTempo(int32_t t) override { tempo = t; }
    TMeterKeys* MeterKeys() override { return map; }

    int32_t tpq = 120;
    float factor = 1.0f;
    int32_t tempo = 12000;
    // Borrowed, not owned. It is set after construction because a map may itself be built on this
    // sequencer.
    TMeterKeys* map = nullptr;
};

class TestClip : public song::LinkedClip {
public:
    TestClip(TPattern* p, int32_t position, int32_t offset, int32_t duration)
        : pattern(p), position_(position), offset_(offset), duration_(duration)
    {
        // A null pattern is allowed and leaves the clip unlinked.
        if (pattern) pattern->Clips.AddUnique(this);
    }
    // Takes the clip out of the pattern's list so that no dangling pointer stays there. The
    // pattern must still exist here unless UnlinkPattern ran earlier, which leaves null and makes
    // this call do nothing.
    ~TestClip() override { UnlinkPattern(); }
    int32_t Position() const override { return position_; }
    void SetPosition(int32_t v) override { position_ = v; }
    int32_t StartOffset() const override { return offset_; }
    void SetStartOffset(int32_t v) override { offset_ = v; }
    int32_t Duration() const override { return duration_; }
    void BeginUpdate() override { ++updates; }
    void EndUpdate() override { --updates; }
    void UnlinkPattern() override
    {
        if (pattern) pattern->Clips.RemoveItem(this);
        pattern = nullptr;
    }
    void PatternChanged() override { ++changes; }

    TPattern* pattern;
    // Depth of open updates, back at 0 when each BeginUpdate had its EndUpdate.
    int32_t updates = 0;
    int32_t changes = 0;

private:
    int32_t position_;
    int32_t offset_;
    int32_t duration_;
};

// A leaf of the tree, as the sequencer track passes its marks on.
class TestTrack : public TTrackObject {
public:
    using TTrackObject::TTrackObject;
    void ProcessChanges() override
    {
        for (auto m : {song::TrackMark::Name, song::TrackMark::Mute, song::TrackMark::Enabled, song::TrackMark::Solo,
                       song::TrackMark::RecordArm, song::TrackMark::ClipList, song::TrackMark::ClipExtents})
            PassMarkToParent(m);
    }
    void SetTrackNumber(int32_t n) override { number = n; }
    bool IsClipIdFree(int32_t id) const override
    {
        for (int32_t c : clipIds)
            if (c == id) return false;
        return true;
    }
    void CollectClipIds(std::unordered_set<int32_t>& ids) const override { ids.insert(clipIds.begin(), clipIds.end()); }
    int32_t number = 0;
    std::vector<int32_t> clipIds;
};

inline TTrackObject* MakeTestTrack(TSequencerTracks* tracks, song::SequencerLink* s)
{
    return new TestTrack(tracks, s);
}

// The tree's root keeps whether any track plays solo.
class TestMaster : public TTrackFolder {
public:
    using TTrackFolder::TTrackFolder;
    bool AnySolo = false;

protected:
    // Asks the whole tree afresh instead of keeping a count, so repeated notifications cannot make
    // the answer drift.
    void SoloChanged() override { AnySolo = AnySoloInTree(); }
};

struct SentSysEx {
    int32_t port;
    std::vector<uint8_t> bytes;
};

class TestMidiSink : public song::SysExOutput {
public:
    // Use one sink at a time: the constructor replaces the global output, and the destructor sets
    // it to null, not to an earlier sink.
    explicit TestMidiSink(int32_t ports) : ports_(ports) { song::SetSysExOutput(this); }
    ~TestMidiSink() override { song::SetSysExOutput(nullptr); }
    int32_t PortCount() override { return ports_; }
    int32_t SendLong(int32_t port, const uint8_t* bytes, uint32_t count) override
    {
        // Copies the bytes, so the log does not depend on the caller's buffer. A send that reports
        // an error is logged as well.
        sent.push_back({port, std::vector<uint8_t>(bytes, bytes + count)});
        return error;
    }
    std::vector<SentSysEx> sent;
    int32_t error = 0;

private:
    int32_t ports_;
};

// Stores the values as given, without range checks. The record is a raw pointer that the caller
// hands on, usually to a list's Add.
inline TEventRecord* Ev(uint8_t kind, int32_t time, int32_t d1 = 0, int32_t d2 = 0, int32_t duration = 0,
                        int16_t channel = 0)
{
    TEventRecord* r = NewEventRecord();
    r->Kind = kind;
    r->Time = time;
    r->Data1 = d1;
    r->Data2 = d2;
    r->Duration = duration;
    r->Channel = channel;
    return r;
}

inline std::vector<uint8_t> Bytes(TMemoryStream& s) { return s.Bytes(); }

// Little-endian byte builder for hand-made fixtures.
struct ByteWriter {
    std::vector<uint8_t> b;
    // Reads exactly four characters, so t must hold at least that many; no terminator is written.
    ByteWriter& Tag(const char* t)
    {
        for (int i = 0; i < 4; ++i)
            b.push_back(uint8_t(t[i]));
        return *this;
    }
    ByteWriter& U8(uint8_t v)
    {
        b.push_back(v);
        return *this;
    }
    // Keeps the low 16 bits, low byte first: 1 becomes 01 00 and -2 becomes FE FF.
    ByteWriter& I16(int32_t v)
    {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(uint32_t(v) >> 8));
        return *this;
    }
    ByteWriter& I32(int32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
        return *this;
    }
    // The length in bytes comes first as 32 bits, then the characters without a terminator: "ab"
    // becomes 02 00 00 00 61 62.
    ByteWriter& Str(const std::string& s)
    {
        I32(int32_t(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    ByteWriter& Raw(std::vector<uint8_t> v)
    {
        b.insert(b.end(), v.begin(), v.end());
        return *this;
    }
};

} // namespace song_test
