#pragma once

// A song with a track master on a rack whose section of the project file is one
// recognisable value, in a temporary data folder; and a filler that gives every section of
// the project file something to hold.

#include <cstring>
#include <string>
#include <vector>

#include "foundation/folders.h"
#include "foundation/stream_helpers.h"
#include "song/markers.h"
#include "song/project_file.h"
#include "song/sampler_section.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/soundfont_list.h"
#include "song/track_master.h"
#include "fake_rack.h"
#include "test_files.h"

namespace song_test {

// The stand-in section the song keeps while no sampler is linked.
inline TSamplerSectionList& SectionList(TSequencer& seq)
{
    return static_cast<TSamplerSectionList&>(seq.SamplerBanks());
}

class SectionRack : public FakeRack {
public:
    void WriteRackSection(TStream& s) override
    {
        WriteTag(s, "RAKK");
        WriteInt32(s, state);
    }
    void ReadRackSection(TStream& s) override
    {
        if (!ReadTagIf(s, "RAKK")) throw EReadError("no rack section");
        state = ReadInt32(s);
    }
    bool RackModified() const override { return modified; }
    void SetRackModified(bool value) override { modified = value; }
    int32_t state = 0;
    bool modified = false;
};

// The packed integer of old project files: a width byte and the value.
inline void WritePacked(TStream& s, int32_t v)
{
    if (v == 0) {
        WriteByte(s, 0);
    } else if (v >= -128 && v <= 127) {
        WriteByte(s, 1);
        WriteByte(s, uint8_t(int8_t(v)));
    } else if (v >= INT16_MIN && v <= INT16_MAX) {
        WriteByte(s, 2);
        WriteInt16(s, int16_t(v));
    } else {
        WriteByte(s, 4);
        WriteInt32(s, v);
    }
}

// The start of an old project: the header (120 ticks a quarter, loop end 479), the song
// texts with the title, no notes and the default project settings.
inline void WriteLegacyStart(TStream& s, const std::string& title)
{
    std::vector<uint8_t> h(song::kProjectHeaderSize, 0);
    h[0] = 8;
    std::memcpy(h.data() + 1, "ZQRVSONG", 8);
    StoreLE16(h.data() + song::kHdrTpqn, 120);
    StoreLE32(h.data() + song::kHdrLoopEnd, 479);
    StoreLE16(h.data() + song::kHdrTempoPercent, 100);
    StoreLE16(h.data() + song::kHdrVelocity, 100);
    s.WriteBuffer(h.data(), int64_t(h.size()));
    for (int i = 0; i < song::kSongInfoStrings; ++i)
        WriteTrimmedStr16(s, i == 0 ? title : "");
    WriteInt32(s, 0);
    TProjectSettings settings;
    InitProjectSettings(settings);
    WriteProjectSettings(s, settings);
}

// The data and configuration folders point into a temporary folder for the lifetime.
struct DataFolderScope {
    tlv_test::FakeHome home;
    std::string savedData = DataFolder, savedConfig = ConfigFolder;
    DataFolderScope()
    {
        DataFolder = home.Path() + "/data/";
        ConfigFolder = DataFolder;
    }
    ~DataFolderScope()
    {
        DataFolder = savedData;
        ConfigFolder = savedConfig;
    }
};

struct ProjectSong {
    SectionRack rack;
    TSequencer seq{&rack};
    TTrackMaster master{seq};

    TSequencerTrack* AddTrack(const std::string& name, TTrackType type, int32_t position,
                              std::initializer_list<std::pair<int32_t, int32_t>> notes)
    {
        auto* t = new TSequencerTrack(&seq.Tracks(), &seq);
        t->SetParent(&seq.Root());
        t->Name = name;
        t->TrackType = type;
        TPattern* p = master.Patterns().AddPattern(-1);
        for (auto [time, key] : notes) {
            TEventRecord* e = NewEventRecord();
            e->Kind = fnd::kKindNoteOn;
            e->Time = time;
            e->Data1 = key;
            e->Data2 = 100;
            e->Duration = 60;
            p->Add(e);
        }
        p->RebuildNoteOffs();
        TTrackClip* c = t->AddClip();
        c->BeginUpdate();
        c->SetPattern(p);
        c->SetPosition(position);
        c->SetDuration(-1);
        c->EndUpdate();
        return t;
    }

    // Something in every section.
    void Fill()
    {
        seq.SongInfo.Strings[0] = "Night Drive";
        seq.SongInfo.Strings[2] = "A. Composer";
        const std::string notes = "first line,second line";
        seq.SongInfo.Notes.assign(notes.begin(), notes.end());
        seq.ProjectSettings.SetByte(kPsMidiThru, 1);
        seq.LoopStart = 480;
        seq.LoopEnd = 1919;
        seq.SetLoopEnabled(true);
        seq.SetTempoPercent(150);
        seq.SetGlobalTranspose(-5);
        seq.ExcludeDrums = false;
        seq.SetVelocityPercent(80);
        AddTrack("Bass", ttSynth, 0, {{0, 36}, {240, 38}});
        AddTrack("Lead", ttMidi, 960, {{0, 60}, {120, 64}, {240, 67}});
        TEventRecord* tempo = NewEventRecord();
        tempo->Kind = fnd::kKindTempo;
        tempo->Time = 960;
        tempo->Data1 = 9000;
        seq.TempoList().Add(tempo);
        seq.TempoList().Sort();
        seq.RebuildTempoMap();
        AddMarker(480, "Verse", seq.Markers());
        auto* bank = new TSysXBank;
        bank->Name = "Reset";
        bank->Id = 3;
        bank->Bytes = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
        seq.SysXBanks().Add(bank);
        auto sf = std::make_unique<TSoundFontBank>(int16_t(3));
        sf->FileName = "/banks/strings.sf2";
        sf->BankName = "Strings";
        sf->RiffSize = 123456;
        seq.SoundFonts().PutBank(std::move(sf));
        SectionList(seq).Banks = {{0, "/banks/gm.sf2"}, {5, "/banks/drums.sf2"}};
        rack.state = 4242;
    }

    // What a refused open must leave as it was.
    std::string Fingerprint()
    {
        return seq.FileName + "|" + std::to_string(seq.Tracks().Count()) + "|" + std::to_string(seq.TotalEventCount()) +
               "|" + seq.SongInfo.Strings[0] + "|" + std::to_string(seq.LoopEnd) + "|" + std::to_string(rack.state) +
               "|" + std::to_string(seq.SoundFonts().Count()) + "|" + std::to_string(seq.Markers().Count()) + "|" +
               std::to_string(seq.Modified);
    }
};

} // namespace song_test
