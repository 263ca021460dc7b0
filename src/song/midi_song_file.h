#pragma once

// MIDI file import into a new song and export of the song as a Standard MIDI File. The
// dialogs are reached through hooks that the windows fill; the song stays free of them.

#include <cstdint>
#include <functional>
#include <string>

class TMidiData;
class TSequencer;

namespace song {

class LoadSwap;

// "Export to MIDI": EXPORT_TRACKS_TYPE of section MIDIEXPORT.
enum class MidiExportMode : int32_t { PerChannel = 0, AsTheyAre = 1 };

struct MidiExportOptions {
    MidiExportMode Mode = MidiExportMode::AsTheyAre;
};

// "Convert Midi File".
enum class MidiConvertMode : int32_t { MultiChannelCard = 0, SamplerPerTrack = 1, ExternalDevice = 2 };

struct MidiConvertOptions {
    MidiConvertMode Mode = MidiConvertMode::MultiChannelCard;
    std::string BankFile;
    int32_t PercussionChannel = 10;
    bool IncludeEmptyTracks = false;
    bool ConnectToMaster = true;
    bool ClearRack = false;
    bool OnlyLoadBankWhenNone = false;
    bool ReuseMultiChannelCard = false;
    bool RemoveSystemControllers = true;
};

struct MidiFileHooks {
    // The options dialogs; false on cancel.
    std::function<bool(MidiExportOptions&)> ExportOptions;
    std::function<bool(MidiConvertOptions&)> ConvertOptions;
    // The card conversion after a confirmed "Convert Midi File"; empty until the sampler
    // cards are there, when nothing is converted.
    std::function<void(TSequencer&, const MidiConvertOptions&)> ConvertTracks;
};
MidiFileHooks& MidiHooks();

// "Import Midi File": refused while playing; the song may be saved first; then ImportMidiSong.
// True when a file was imported.
bool ImportMidiDialog(TSequencer& seq);
// The named file as the song, the way every import goes (the dialog, a file handed to the
// program or named on its command line): ImportMidiFile, the card conversion the user is
// offered, then the song as loaded, untitled and modified. False, with the error shown, when
// the file cannot be read.
bool ImportMidiSong(TSequencer& seq, const std::string& fileName);
// "Export Midi File": the save dialog, then ExportMidiFile.
bool ExportMidiDialog(TSequencer& seq);
// Replaces the song by the file's content. False with the message when the file cannot be
// read; the song is then as it was.
bool ImportMidiFile(TSequencer& seq, const std::string& fileName, std::string& error);
// The same, with the caller's hold begun once the file is read, before the song's first change.
bool ImportMidiFile(TSequencer& seq, const std::string& fileName, std::string& error, LoadSwap& swap);
// The convert dialog and, when confirmed with a card mode, the conversion hook.
bool ConvertTracksToCards(TSequencer& seq);
// The song as a MIDI file in memory.
void BuildMidiExport(TSequencer& seq, MidiExportMode mode, TMidiData& out);
// The options dialog (when its hook is set) and the export, written atomically. False on
// cancel or failure (error then says why; an old file stays).
bool ExportMidiFile(TSequencer& seq, const std::string& fileName, std::string& error);
// Every note-on of every clip gets the duration up to its note-off.
void SetNoteDurationsFromNoteOffs(TSequencer& seq);

} // namespace song
