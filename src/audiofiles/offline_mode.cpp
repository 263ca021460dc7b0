// Offline edit mode: switching a document to a work copy of other bits, and its title.
#include <unistd.h>

#include "foundation/unique_file.h"
#include "audiofiles/wave_document.h"
#include "audiofiles/wave_options.h"
#include "foundation/audio_folder.h"
#include "foundation/file_utils.h"
#include "platform/path_lookup.h"
#include "platform/user_interface.h"

// Works in two ways. A document already on a work copy has that copy converted to the new sample
// type; a document in direct edit is opened again with direct editing off. False means that
// nothing was switched, also when the format is already the wanted one.
bool TWaveFile::GoOffline(int32_t bits)
{
    if (!FInfo->DirectEdit) {
        TWaveFormatEx target;
        // This is a reference to the live format, so it stops describing the old one once
        // WaveFormat is assigned below.
        const TWaveFormatEx& work = FInfo->WaveFormat;
        if (bits == 32)
            MakeWaveFormatEx(WAVE_FORMAT_IEEE_FLOAT, work.nChannels, work.nSamplesPerSec, target, 32);
        else
            MakePCMWaveFormat(work.nChannels, work.nSamplesPerSec, 16, target);
        if (SameWaveFormat(target, work)) return false;
        files::UpdateBracket bracket(*this);
        // The work file is read by name during the conversion; the stream is opened again below
        // whether or not that succeeds.
        CloseStream();
        bool ok = false;
        std::string next;
        {
            plat::ProgressStep step(0, "", "Converting", "Converting", 1000);
            try {
                next = fnd::CreateUniqueFile(AudioTempFolder, "tempWaveXFile", ".wav", 1);
                // Headerless in and out: the work copy is raw samples.
                ok = ConvertWaveFile(FWorkFileName, next, 0, FileSizeOf(FWorkFileName), work, target, false, true);
            } catch (const EStreamError&) {
                ok = false;
            }
        }
        // The old copy is deleted only after a complete conversion. After a failure the new file
        // goes instead and the document keeps its old data.
        if (ok) {
            ::unlink(FWorkFileName.c_str());
            FWorkFileName = next;
            FInfo->WaveFormat = target;
        } else if (!next.empty()) {
            ::unlink(next.c_str());
        }
        OpenStream(true);
        RefreshAfterEdit();
        NotifyManager();
        Repaint();
        return ok;
    }
    if (!QuerySave()) return false;
    FOfflineBits = bits < 0 ? files::WaveOptions().OfflineBits : bits;
    // Both switches are off just for this OpenFile call and are put back whatever it returns.
    const bool direct = files::WaveOptions().PCMDirect, force = FForceDirect;
    files::WaveOptions().PCMDirect = false;
    FForceDirect = false;
    const bool ok = OpenFile(FFilename);
    InvalidatePeaks();
    files::WaveOptions().PCMDirect = direct;
    FForceDirect = force;
    Repaint();
    return ok;
}

std::string TWaveFile::GetTitle() const
{
    // In direct edit no bits are named; otherwise they are those of the work copy, which may
    // differ from the source's.
    if (FInfo->DirectEdit) return FFilename + " ( Destructive Edit )";
    const TWaveFormatEx& f = FInfo->WaveFormat;
    return FFilename + " ( Offline Edit " + std::to_string(f.wBitsPerSample) + "bit " +
           (f.wFormatTag == WAVE_FORMAT_IEEE_FLOAT ? " float )" : " int )");
}
