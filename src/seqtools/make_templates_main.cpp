// Writes the song templates shipped with the program into a folder, through the program's own
// rack and project writer, so that they always read back in the current format.
#include <cstdio>
#include <string>

#include "foundation/file_utils.h"
#include "rack/card_registry.h"
#include "rack/synth.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/sequencer_tracks.h"
#include "song/track_master.h"
#include "song/track_tree.h"

namespace {

constexpr int kMidiTracks = 16;
constexpr int kAudioTracks = 8;

TSequencerTrack* AddTrack(TSequencer& seq, const std::string& name, TTrackType type)
{
    auto* t = new TSequencerTrack(&seq.Tracks(), &seq);
    t->SetParent(&seq.Root());
    t->Name = name;
    t->TrackType = type;
    return t;
}

// Sixteen MIDI tracks, one per channel of the first output.
bool MidiTracks(TSequencer& seq, TSynth&)
{
    for (int c = 0; c < kMidiTracks; ++c)
        AddTrack(seq, "Track " + std::to_string(c + 1), ttMidi)->MIDIChannel = int16_t(c);
    return true;
}

// An audio card wired to the master and eight audio tracks that play through it.
bool AudioTracks(TSequencer& seq, TSynth& rack)
{
    if (!rack.CreateCard(std::string(rack::kAudioCardLibraryName), 40, true, rack.NextFreeCardId(), 40)) return false;
    TRizudUdivRecord* card = rack.LastAdded;
    rack.ConnectToMaster(&card->View);
    for (int t = 0; t < kAudioTracks; ++t) {
        TSequencerTrack* track = AddTrack(seq, "Audio " + std::to_string(t + 1), ttSynth);
        track->Port = int16_t(card->Card()->PortNumber);
        track->ResolveOutput();
    }
    return true;
}

template <class Fill> bool Write(const std::string& folder, const std::string& name, Fill fill)
{
    TSynth rack;
    rack.NewRack();
    TSequencer seq(&rack);
    TTrackMaster master(seq);
    return fill(seq, rack) && seq.WriteProjectFile(folder + name + ".cmc", true);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_templates <folder>\n");
        return 2;
    }
    const std::string folder = fnd::IncludeSlash(argv[1]);
    if (!fnd::ForceFolders(folder)) {
        std::fprintf(stderr, "make_templates: cannot make %s\n", folder.c_str());
        return 1;
    }
    if (!Write(folder, "MIDI Tracks", MidiTracks) || !Write(folder, "Audio Tracks", AudioTracks)) {
        std::fprintf(stderr, "make_templates: a template could not be written to %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
