#pragma once

// The main window's project commands: new, open, reopen, save, import and export, and the files
// handed over by the file service and the command line.

#include <string>
#include <vector>

class TAForm_Main;

namespace app {

class ProjectCommands {
public:
    explicit ProjectCommands(TAForm_Main& Window) : W(Window) {}
    void New();
    void Open();
    void Reopen(const std::string& Name);
    void Save();
    void SaveAs();
    void NewAudioFile();
    void ImportAudio();
    void ExportAudio();
    void ImportMidi();
    void ExportMidi();
    // The sampler window, and its open command for the first free bank slot.
    void LoadSoundFont();
    void OpenDesign(const std::string& Name);
    // A file by its kind: a song, a MIDI file, an audio file, a sampler bank or a design.
    void OpenFileByExt(const std::string& Name);
    // A command of the file service. One handed over while the song is being rebuilt or written
    // waits for OpenWaiting.
    void HandOver(const std::string& Command);
    // The oldest waiting hand-over, once the song is no longer in hand.
    void OpenWaiting(bool SongInHand);

private:
    TAForm_Main& W;
    // Files handed over while the song was being rebuilt or written, oldest first.
    std::vector<std::string> FWaitingHandOvers;
};

} // namespace app
