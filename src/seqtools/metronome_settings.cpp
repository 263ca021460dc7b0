/*
 * Lets a dialog edit a private copy of the metronome, Shown, and moves settings between it and the
 * live one. Apply and Ok write the copy back under the song list lock and then update the synth.
 * PutDefaults works the other way: it resets the live metronome at once and refreshes the copy
 * from it.
 */
#include "seqtools/metronome_settings.h"

#include <cstdio>

#include "foundation/file_utils.h"
#include "song/song_list_lock.h"

namespace tools {

void CopyMetronomeSettings(const TMetronome& from, TMetronome& to)
{
    to.WaveFile = from.WaveFile;
    to.CountInRecordBeats = from.CountInRecordBeats;
    to.CountInPlayBeats = from.CountInPlayBeats;
    to.AccentEvery = from.AccentEvery;
    to.Duration = from.Duration;
    to.WaveSpeed = from.WaveSpeed;
    to.WaveVolume = from.WaveVolume;
    to.Note = from.Note;
    to.Channel = from.Channel;
    to.Port = from.Port;
    to.Velocity = from.Velocity;
    to.UseMidiNote = from.UseMidiNote;
    to.OnForRecording = from.OnForRecording;
    to.OnForPlayback = from.OnForPlayback;
    to.Accent = from.Accent;
    to.CountInForPlayback = from.CountInForPlayback;
    to.CountInForRecording = from.CountInForRecording;
    to.OnWhenNotPlaying = from.OnWhenNotPlaying;
}

MetronomeDialogModel::MetronomeDialogModel(TMetronome& metronome) : Shown(metronome.Owner()), metronome_(metronome)
{
    CopyMetronomeSettings(metronome_, Shown);
}

void MetronomeDialogModel::PutDefaults()
{
    {
        // The clock ticks the metronome in every block.
        const song::SongListLock lock;
        metronome_.SetDefaults();
    }
    CopyMetronomeSettings(metronome_, Shown);
    // Remembered until the next Apply, which passes it on as the reload request.
    SoundChanged = true;
}

void MetronomeDialogModel::SetWaveFile(const std::string& fileName)
{
    Shown.WaveFile = fileName;
    SoundChanged = true;
}

void MetronomeDialogModel::Store()
{
    const song::SongListLock lock;
    CopyMetronomeSettings(Shown, metronome_);
    // Only the stored name loses its outer blanks; Shown keeps the text as typed.
    metronome_.WaveFile = fnd::TrimBlanks(Shown.WaveFile);
}

void MetronomeDialogModel::Apply()
{
    Store();
    // Store has returned by now, so its lock is released before the synth is updated.
    metronome_.UpdateSynth(SoundChanged);
    SoundChanged = false;
}

void MetronomeDialogModel::Ok()
{
    Store();
    metronome_.UpdateSynth(true);
}

std::string HundredthsText(int position)
{
    char text[16];
    // The longest int result, "-21474836.48", takes 13 bytes with its terminator and fits the
    // buffer.
    std::snprintf(text, sizeof text, "%.2f", position * 0.01);
    return text;
}

} // namespace tools
