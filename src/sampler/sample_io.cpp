/*
 * Moves samples between audio files, the wave editor and a sampler bank. Incoming audio is decoded
 * to 16-bit values in a scratch sample by DecodeWave, and TakeWave then hands it to the bank's
 * sample, so a failed decode leaves the bank's values alone. Outgoing audio goes through
 * WriteWave, which builds a whole WAV with its root key, tuning and loop. SplitStereo turns one
 * interleaved sample into two linked mono ones. The import, replace, record and edit commands join
 * these steps, then refresh the bank and call the caller's banksChanged last. Header.Length counts
 * values over all channels, while loop points from DecodeWave count frames.
 */
#include "sampler/sample_io.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "audiofiles/audio_file_info.h"
#include "audiofiles/wave_document.h"
#include "foundation/audio_folder.h"
#include "foundation/conversions.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/settings.h"
#include "foundation/text_conversions.h"
#include "foundation/unique_file.h"
#include "foundation/wave_format.h"
#include "platform/atomic_file.h"
#include "platform/user_interface.h"
#include "sampler/bank_model.h"
#include "sampler/sampler_bank.h"
#include "sampler/sampler_hooks.h"

namespace smp {

namespace {

constexpr size_t kNameChars = 32;
// In bytes, not values: the size of one read from the decoded work file.
constexpr int64_t kReadPiece = 1024;

std::string Cut(const std::string& name) { return name.substr(0, kNameChars); }

// Only the format is set here. The data size is not known from it, so callers fill in DataSize
// afterwards.
void SetWaveHeader(TSBSample& sample, uint16_t channels, uint32_t rate)
{
    TWaveFormatEx fmt;
    MakePCMWaveFormat(channels, rate, 16, fmt);
    TWaveHeader header;
    MakeWaveHeader(fmt, header);
    std::memcpy(&sample.Wave.Header, header.data(), sizeof sample.Wave.Header);
}

// Loop points of the file's first loop, held inside the sample.
void TakeLoop(TSBSampleHeader& h, const TSampleLoop& loop)
{
    // Equal start and end mean no loop, as does a type outside 0 to 2. WriteWave maps the modes
    // back the other way: mode 1 to type 0, 3 to 1 and 2 to 2, so both must change together.
    h.LoopMode = 0;
    if (loop.Start != loop.End) h.LoopMode = loop.Type == 0 ? 1 : loop.Type == 1 ? 3 : loop.Type == 2 ? 2 : 0;
    h.LoopStart = loop.Start;
    h.LoopEnd = loop.End;
    // The order matters, since each test relies on the one before. With Length 100, a loop of 20
    // to 150 becomes 20 to 99, 120 to 150 becomes 0 to 99, and 40 to 30 becomes 40 to 41. With
    // Length 0 both points end at 0.
    if (h.LoopStart > h.Length) h.LoopStart = 0;
    if (h.LoopEnd <= h.LoopStart) h.LoopEnd = h.LoopStart + 1;
    if (h.LoopEnd > h.Length) {
        h.LoopEnd = h.Length == 0 ? 0 : h.Length - 1;
        if (h.LoopStart >= h.LoopEnd) h.LoopStart = h.LoopStart == 0 ? h.LoopEnd : h.LoopStart - 1;
    }
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    // Lowest byte first whatever the machine's own order, as RIFF needs: 0x01020304 goes out as 04
    // 03 02 01.
    for (int k = 0; k < 4; ++k)
        out.push_back(uint8_t(v >> (8 * k)));
}

} // namespace

// Scales the values in place so that the loudest reaches 32767. The count covers all channels,
// which share one factor, so the balance of a stereo sample stays. With a peak of 1000 the factor
// is 32.767 and a value of 100 becomes 3277.
void NormaliseValues(int16_t* values, uint32_t count)
{
    // Widened to 32 bits before the absolute value is taken: 32768, from the lowest value, does
    // not fit 16 bits.
    int32_t m = 0;
    for (uint32_t k = 0; k < count; ++k)
        m = std::max(m, std::abs(int32_t(values[k])));
    // Silence, or a count of 0, has no peak to divide by.
    if (m == 0) return;
    const float factor = 32767.0f / float(m);
    for (uint32_t k = 0; k < count; ++k)
        values[k] = int16_t(std::clamp(RoundF(float(values[k]) * factor), -32768, 32767));
}

// Returns the id the sample ends up with, or -1 when decoding fails; the target sample is then
// unchanged.
int32_t ImportWave(TSBSample& sample, const TSBSamples& samples, const std::string& fileName, bool newId,
                   bool normalise, int32_t id)
{
    TSBSample decoded;
    return DecodeWave(decoded, fileName, normalise) ? TakeWave(sample, decoded, samples, newId, id) : -1;
}

// Fills the scratch sample with values, header, name, loop and tuning, but sets no id; TakeWave
// does that. A late failure can leave the scratch half filled, so pass a temporary and drop it on
// false.
bool DecodeWave(TSBSample& scratch, const std::string& fileName, bool normalise)
{
    if (!std::filesystem::exists(fileName)) {
        ShowInfoMessage(fileName + " does not exist.");
        return false;
    }
    TAudioFileInfo info;
    info.OpenFile(fileName);
    if (!info.Valid) {
        // A reader may exist though the file is not valid; its channel count then picks the more
        // helpful message.
        if (info.Reader && info.Reader->Format().nChannels > 2)
            ShowInfoMessage("Only MONO or STEREO Files can be imported into the sampler!");
        else
            ShowInfoMessage("The file cannot be imported. The program did not understand the format of the file.");
        return false;
    }
    if (info.GetWaveFormat().nChannels > 2) {
        ShowInfoMessage("Only MONO or STEREO Files can be imported into the sampler!");
        return false;
    }
    // Reserved by creating it: another import (or instance) sharing the folder never gets the same name.
    fnd::WorkFile reserved(AudioTempFolderOrSystem(), "temp", ".wav");
    // From here only the name is needed, as DecodeToFile writes to it by name.
    reserved.Close();
    const std::string& work = reserved.Name();
    if (work.empty()) {
        ShowErrorMessage("Cannot create a work file for the import.");
        return false;
    }
    const bool decoded = info.DecodeToFile(work, 16);
    std::error_code ec;
    if (!decoded || !std::filesystem::exists(work, ec)) return false;
    // A channel count of 0 is treated as mono.
    const uint16_t channels = std::max<uint16_t>(info.GetWaveFormat().nChannels, 1);
    SetWaveHeader(scratch, channels, info.GetWaveFormat().nSamplesPerSec);
    const uintmax_t bytes = std::filesystem::file_size(work, ec);
    // Length is a 32-bit count of values, so a longer file is refused before the cast could wrap
    // it.
    if (ec || bytes / 2 > UINT32_MAX - 1024) return false;
    scratch.Wave.Header.DataSize = uint32_t(bytes);
    // The whole work file is taken as 16-bit values, with no header skipped. A stereo file of 400
    // bytes gives Length 200, which is 100 frames and a default LoopEnd of 99.
    scratch.Header.Length = uint32_t(bytes / 2);
    scratch.AllocData(scratch.Header.Length);
    {
        TFileStream f(work, fmOpenRead);
        auto* out = reinterpret_cast<uint8_t*>(scratch.Values());
        const int64_t total = int64_t(scratch.Header.Length) * 2;
        for (int64_t at = 0; at < total;) {
            const int64_t got = f.Read(out + at, std::min(kReadPiece, total - at));
            // A short file or a read error ends the loop; the values not reached stay as AllocData
            // left them.
            if (got <= 0) break;
            at += got;
        }
    }
    if (normalise) NormaliseValues(scratch.Values(), scratch.Header.Length);
    auto& h = scratch.Header;
    // The state of a sample with no partner; SplitStereo later sets 4 on a left half and 2 on a
    // right one.
    h.LinkType = 1;
    h.LinkId = 0;
    scratch.SetName(Cut(FileNameNoExt(fileName)));
    const uint32_t frames = channels == 2 ? h.Length / 2 : h.Length;
    h.LoopMode = 0;
    h.LoopStart = 0;
    h.LoopEnd = frames == 0 ? 0 : frames - 1;
    // Multiplying by this brings 16-bit values into the range -1 to 1.
    h.Scale = 1.0f / 32768.0f;
    h.RootKey = 60;
    h.FineTune = 0;
    // Key and tuning are taken only along with loop information; other files keep key 60 and no
    // fine tuning.
    if (info.HasLoops) {
        h.RootKey = uint8_t(info.SampleInfo.MIDIUnityNote);
        // The low byte is read as signed, which undoes the sign extension in WriteWave: 0xFFFFFFFE
        // comes back as -2.
        h.FineTune = int8_t(uint8_t(info.SampleInfo.MIDIPitchFraction));
        if (!info.Loops.empty()) TakeLoop(h, info.Loops.front());
    }
    return true;
}

// Replaces the sample's whole header, name and loop included, while the object itself stays, so
// zones pointing at it remain valid. The values are swapped, not copied: decoded is left holding
// the old ones and should be dropped.
int32_t TakeWave(TSBSample& sample, TSBSample& decoded, const TSBSamples& samples, bool newId, int32_t id)
{
    // Set before the header is copied, so the copy carries the id. The id argument counts only
    // when newId is false.
    decoded.Header.Id = newId ? samples.NewId() : id;
    sample.Header = decoded.Header;
    sample.Wave.Header = decoded.Wave.Header;
    sample.Wave.Data.swap(decoded.Wave.Data);
    return sample.Header.Id;
}

// Writes the sample from the stream's current position and returns the number of bytes written.
// The stream must allow seeking back, since the sizes in the header are filled in last.
int64_t WriteWave(const TSBSample& sample, TStream& s)
{
    const auto& h = sample.Header;
    const int64_t start = s.Position();
    TSBWaveHeader header = sample.Wave.Header;
    s.WriteBuffer(&header, sizeof header);
    // Length may promise more than the buffer holds; the rest is written as zeros so the data
    // matches the size in the header. Length 100 with 80 values held gives 80 values and 20 zeros.
    const int64_t held = std::min<int64_t>(h.Length, int64_t(sample.Wave.Data.size()));
    s.WriteBuffer(sample.Wave.Data.data(), held * 2);
    static const int16_t kZero = 0;
    for (int64_t k = held; k < int64_t(h.Length); ++k)
        s.WriteBuffer(&kZero, 2);
    // A sample that does not loop writes no loop, whatever span it holds: a reader would loop it.
    const bool loop = h.LoopMode != 0;
    std::vector<uint8_t> smpl = {'s', 'm', 'p', 'l'};
    // The chunk size leaves out its own 8-byte tag and size: nine 32-bit fields make 36, and one
    // loop adds six more, 24 bytes, for 60. A field added below must be counted here.
    Put32(smpl, loop ? 60 : 36);
    for (int k = 0; k < 3; ++k)
        Put32(smpl, 0);
    Put32(smpl, h.RootKey);
    // Widened with its sign, so -2 is stored as 0xFFFFFFFE.
    Put32(smpl, uint32_t(int32_t(h.FineTune)));
    Put32(smpl, 0), Put32(smpl, 0);
    Put32(smpl, loop ? 1 : 0);
    Put32(smpl, 0);
    if (loop) {
        Put32(smpl, 0);
        Put32(smpl, h.LoopMode == 2 ? 2 : h.LoopMode == 3 ? 1 : 0);
        Put32(smpl, h.LoopStart), Put32(smpl, h.LoopEnd);
        Put32(smpl, 0), Put32(smpl, 0);
    }
    s.WriteBuffer(smpl.data(), int64_t(smpl.size()));
    const int64_t end = s.Position();
    header.DataSize = h.Length * 2;
    // The RIFF size leaves out the first 8 bytes, its tag and the size field itself. With a
    // 44-byte header, 100 values and no loop the total is 44 + 200 + 44 = 288, so 280 is stored.
    header.RiffSize = uint32_t(end - start - 8);
    s.SetPosition(start);
    s.WriteBuffer(&header, sizeof header);
    // Back to the end, so a caller can go on writing after the sample.
    s.SetPosition(end);
    return end - start;
}

// The WAV is built in memory first and handed over in one piece, so the seeking in WriteWave never
// touches the target file. Returns 0 when the write fails.
int64_t SaveWave(const TSBSample& sample, const std::string& path)
{
    TMemoryStream m;
    const int64_t n = WriteWave(sample, m);
    const auto& b = m.Bytes();
    if (!plat::WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(b.data()), b.size()))) {
        ShowErrorMessage("Cannot write " + path);
        return 0;
    }
    return n;
}

// With the dialog, path is ignored and the sample's name is offered instead; without it, path is
// used as given. False means cancelled, no path or a failed write.
bool ExportWave(const TSBSample& sample, bool dialog, const std::string& path)
{
    std::string target = path;
    if (dialog) {
        plat::FileDialogOptions o;
        o.title = "Export Sample As ...";
        o.defaultExt = "wav";
        o.filter = "wav|*.wav";
        o.overwritePrompt = true;
        o.initialDir = IniReadStr("PATHS", "WAVE", WavesFolder);
        target = fnd::TrimBlanks(CutAtNul(sample.Name()));
        if (!plat::CurrentUserInterface().ChooseSaveFile(o, target)) return false;
        // The import dialogs start from this same setting, so exporting also moves where they
        // open.
        IniWriteStr("PATHS", "WAVE", std::filesystem::path(target).parent_path().string());
    }
    if (target.empty()) return false;
    return SaveWave(sample, target) > 0;
}

// An id that no sample has gives false, with no message.
bool ExportById(const TSBSamples& samples, int32_t id, bool dialog, const std::string& path)
{
    const TSBSample* sample = samples.FindById(id);
    return sample && ExportWave(*sample, dialog, path);
}

std::vector<TSBSample*> SelectSamples(const TSBSamples& samples, int32_t preselect, const std::string& caption)
{
    const auto& select = Hooks().SelectSamples;
    if (!select || samples.Count() == 0) return {};
    std::vector<std::string> names;
    // Empty slots are listed with a blank name, so an index from the picker is also the index in
    // the bank. Picking such a slot adds nothing to the result.
    for (int32_t i = 0; i < samples.Count(); ++i)
        names.push_back(samples.Get(i) ? samples.Get(i)->Name() : "");
    std::vector<TSBSample*> chosen;
    for (int32_t i : select(caption, names, preselect))
        if (TSBSample* sample = samples.Get(i)) chosen.push_back(sample);
    return chosen;
}

bool ExportSamples(const TSBSamples& samples, int32_t preselect)
{
    bool any = false;
    for (const TSBSample* sample : SelectSamples(samples, preselect, "Export Sample/s")) {
        // The first cancelled or failed export ends the whole run; files already written stay and
        // still make the result true.
        if (!ExportById(samples, sample->Header.Id, true, {})) break;
        any = true;
    }
    return any;
}

void SetScaleForAll(TSBSamples& samples, const std::function<void(const std::function<void()>&)>& locked)
{
    std::string text = "1";
    if (!AskText("Value", "Between 1000 and 32768", text) || text.empty()) return;
    const float value = SafeStrToFloat(text);
    // Written as a negated test so that NaN, which fails both comparisons, is refused too.
    if (!(value >= 1000.0f && value < 32768.0f)) return;
    // Captures locals by reference, so locked must run it before returning and not keep it for
    // later.
    const auto write = [&] {
        for (int32_t i = 0; i < samples.Count(); ++i)
            if (TSBSample* s = samples.Get(i)) s->Header.Scale = 1.0f / value;
    };
    if (locked)
        locked(write);
    else
        write();
}

void SplitStereoZone(TSBInstrument& instrument, TSBSample* left, TSBSample* right)
{
    auto& zones = instrument.Items();
    // Collected first, because the loop below inserts into the list it would be walking. The
    // pointers stay good as zones are held by unique_ptr and only the owners move.
    std::vector<TSBInstrumentZone*> playing;
    for (const auto& z : zones)
        if (z && z->Sample() == left) playing.push_back(z.get());
    for (TSBInstrumentZone* z : playing) {
        z->SetName(CutAtNul(left->Name()));
        // A new zone of the bank's defaults, moved to just after the zone it pairs with.
        TSBInstrumentZone* r = instrument.AddZone();
        // Relies on AddZone putting the new zone last. Taking its owner out keeps r alive until it
        // is inserted again.
        auto made = std::move(zones.back());
        zones.pop_back();
        r->SetSample(right);
        r->SetName(CutAtNul(right->Name()));
        // A centred pair is spread fully left and right; otherwise the right zone mirrors the
        // left, so a pan of 0.25 gives 0.75.
        if (z->Params.Pan != 0.5f) {
            r->Params.Pan = 1.0f - z->Params.Pan;
        } else {
            z->Params.Pan = 0.0f;
            r->Params.Pan = 1.0f;
        }
        // Looked up again for each zone, since adding and inserting can move the list's storage
        // and shift positions.
        const auto at = std::find_if(zones.begin(), zones.end(), [&](const auto& p) { return p.get() == z; });
        zones.insert(at + 1, std::move(made));
    }
}

// The given sample becomes the left half in place and a new one takes the right half. A null or
// mono sample gives false and changes nothing.
bool SplitStereo(TSamplerBank& bank, TSBSample* s, bool makeZones)
{
    if (!s || s->Channels() < 2) return false;
    TSBSample* r = bank.Samples.AddSample();
    const uint32_t rate = s->Wave.Header.SampleRate;
    const uint32_t frames = s->Header.Length / 2;
    SetWaveHeader(*r, 1, rate);
    r->Header.Length = frames;
    r->AllocData(frames);
    int16_t* v = s->Values();
    int16_t* rv = r->Values();
    // Limits the loop to whole frames really in the buffer, should Length claim more.
    const uint32_t held = uint32_t(std::min<size_t>(frames, s->Wave.Data.size() / 2));
    // Going upwards is what makes this work in place: slot j is written only after it has been
    // read, as 2 * j is never below j. L0 R0 L1 R1 leaves L0 L1 at the front of v and R0 R1 in rv.
    // The old buffer keeps its size; Length says how much of it counts.
    for (uint32_t j = 0; j < held; ++j) {
        rv[j] = v[2 * j + 1];
        v[j] = v[2 * j];
    }
    s->Wave.Header = r->Wave.Header;
    s->Wave.Header.DataSize = frames * 2;
    r->Wave.Header.DataSize = frames * 2;
    s->Header.Length = frames;
    auto& rh = r->Header;
    // Loop points count frames, so they hold for either half without being halved.
    rh.LoopStart = s->Header.LoopStart;
    rh.LoopEnd = s->Header.LoopEnd;
    rh.Scale = s->Header.Scale;
    rh.RootKey = s->Header.RootKey;
    rh.LoopMode = s->Header.LoopMode;
    rh.FineTune = s->Header.FineTune;
    rh.Id = bank.Samples.NewId();
    // Kept before either rename, as both names are built from it: Piano gives Piano(L) and
    // Piano(R).
    const std::string name = CutAtNul(s->Name());
    r->SetName(Cut(name + "(R)"));
    s->SetName(Cut(name + "(L)"));
    s->Header.LinkType = 4;
    // Each half holds the other's id: with left 7 and right 8, the left links to 8 and the right
    // to 7.
    s->Header.LinkId = uint16_t(rh.Id);
    rh.LinkType = 2;
    rh.LinkId = uint16_t(s->Header.Id);
    // Zones that played the stereo sample now play its left half; without makeZones no zone plays
    // the right one.
    if (makeZones)
        for (int32_t i = 0; i < bank.Instruments.Count(); ++i)
            if (TSBInstrument* instrument = bank.Instruments.Get(i)) SplitStereoZone(*instrument, s, r);
    bank.Refresh();
    return true;
}

void SplitAllStereo(TSamplerBank& bank, bool makeZones)
{
    // The split adds samples: only those present before are looked at.
    const int32_t n = bank.Samples.Count();
    for (int32_t i = 0; i < n; ++i) {
        TSBSample* s = bank.Samples.Get(i);
        // Halves from an earlier split are mono and are passed over, so a second run does not
        // split them again.
        if (s && s->Channels() > 1) SplitStereo(bank, s, makeZones);
    }
}

namespace {

// The audio file the user picks, from the wave folder setting; empty when cancelled.
std::string ChooseAudioFile(const std::string& title)
{
    plat::FileDialogOptions o;
    o.title = title;
    o.filter = "Audio files|*.wav;*.aif;*.aiff;*.flac;*.ogg;*.mp3|All|*.*";
    o.mustExist = true;
    o.initialDir = IniReadStr("PATHS", "WAVE", WavesFolder);
    std::string chosen;
    if (!plat::CurrentUserInterface().ChooseOpenFile(o, chosen)) return {};
    IniWriteStr("PATHS", "WAVE", std::filesystem::path(chosen).parent_path().string());
    return chosen;
}

// The audio files the user picks for an import, with a preview, from the wave folder setting;
// none when cancelled.
std::vector<std::string> ChooseAudioFiles(const std::string& title)
{
    // Without the hook the plain dialog stands in and gives at most one file; it stores the folder
    // setting itself.
    const auto& choose = Hooks().ChooseSampleFiles;
    if (!choose) {
        std::string file = ChooseAudioFile(title);
        return file.empty() ? std::vector<std::string>{} : std::vector<std::string>{file};
    }
    std::vector<std::string> files = choose(title, IniReadStr("PATHS", "WAVE", WavesFolder));
    if (!files.empty()) IniWriteStr("PATHS", "WAVE", std::filesystem::path(files.front()).parent_path().string());
    return files;
}

} // namespace

bool ImportSamples(TSamplerBank& bank, const std::function<void()>& banksChanged)
{
    const std::vector<std::string> files = ChooseAudioFiles("Select a wave file ...");
    if (files.empty()) return false;
    const bool normalise =
        ShowMessageDialog("Normalize sample/s on import?\nThis makes the sample/s have maximum amplitude "
                          "(preferred).\nIt will not affect the original sample/s ...",
                          mtConfirmation, mbYesNo) == mrYes;
    // Decoded before anything changes in the bank: a file that fails leaves it as it was.
    std::vector<std::unique_ptr<TSBSample>> decoded;
    // A file that fails is skipped and the others still go in. The result is false only when the
    // user cancels or none could be decoded.
    for (const std::string& file : files) {
        auto sample = std::make_unique<TSBSample>();
        if (DecodeWave(*sample, file, normalise)) decoded.push_back(std::move(sample));
    }
    const bool any = !decoded.empty();
    if (any) {
        for (const auto& sample : decoded)
            TakeWave(*bank.Samples.AddSample(), *sample, bank.Samples, true, 0);
        // A bank of this kind gets its stereo samples split into linked mono pairs, older ones
        // included, with no new zones.
        if (bank.FileKind() == 1) SplitAllStereo(bank, false);
    }
    bank.Refresh();
    // Called after the split and the refresh, so the listener sees the finished bank.
    if (any && banksChanged) banksChanged();
    return any;
}

bool ReplaceSample(TSamplerBank& bank, TSBSample& sample, const std::function<void()>& banksChanged)
{
    const std::string file = ChooseAudioFile("Replacing Sample...");
    if (file.empty()) return false;
    const bool normalise = ShowMessageDialog("Normalize sample?\n", mtConfirmation, mbYesNo) == mrYes;
    TSBSample decoded;
    const bool ok = DecodeWave(decoded, file, normalise);
    if (ok) {
        // The old id is kept, so references by id still find the sample; name, loop and key come
        // from the new file.
        TakeWave(sample, decoded, bank.Samples, false, sample.Header.Id);
        if (bank.FileKind() == 1) SplitAllStereo(bank, false);
    }
    bank.Refresh();
    if (ok && banksChanged) banksChanged();
    return ok;
}

namespace {

// A document that frees itself (and its work copy) when it goes.
struct EditedSound {
    TWaveFile Document;
    ~EditedSound() { Document.CloseFile(); }
};

// The sound's file once the editor closed with OK; empty on Cancel.
std::string EditInWaveEditor(TWaveFile& document)
{
    if (!document.EditModal()) return {};
    return document.Filename();
}

} // namespace

bool RecordSample(TSamplerBank& bank, const std::function<void()>& banksChanged)
{
    // Outlives the block below, which closes the document before the file is decoded.
    std::string file;
    {
        EditedSound sound;
        TWaveFormatEx mono{};
        MakePCMWaveFormat(1, 44100, 16, mono);
        if (!sound.Document.NewFile(&mono)) return false;
        file = EditInWaveEditor(sound.Document);
    }
    if (file.empty()) return false;
    TSBSample decoded;
    const bool ok = DecodeWave(decoded, file, false);
    if (ok) {
        TakeWave(*bank.Samples.AddSample(), decoded, bank.Samples, true, 0);
        // The editor may hand back stereo although it started from mono; here the split does not
        // depend on the bank's kind.
        SplitAllStereo(bank, false);
    }
    bank.Refresh();
    if (ok && banksChanged) banksChanged();
    return ok;
}

// Takes a sample through a work file: export, edit, decode and put back under the same id. Cancel,
// or a file that cannot be read, leaves the sample as it was and returns false.
bool EditSample(TSamplerBank& bank, int32_t index, const std::function<void()>& banksChanged)
{
    TSBSample* sample = bank.Samples.Get(index);
    if (!sample) return false;
    const std::string folder = AudioTempFolderOrSystem();
    // The name comes from a bank file: it names a file in the work folder and nowhere else.
    std::string name = SafeFileName(fnd::TrimBlanks(sample->Name()));
    if (name.empty() || name == "." || name == "..") name = "Sample";
    std::filesystem::path work = std::filesystem::path(folder) / (name + ".wav");
    // Never writes over a file already there: Kick.wav, then Kick1.wav, Kick2.wav and so on.
    for (int n = 1; std::filesystem::exists(work); ++n)
        work = std::filesystem::path(folder) / (name + std::to_string(n) + ".wav");
    if (!ExportWave(*sample, false, work.string())) return false;
    std::string file;
    {
        EditedSound sound;
        // If the document does not open, file stays empty and the code falls through to the
        // clean-up.
        if (sound.Document.OpenFile(work.string())) file = EditInWaveEditor(sound.Document);
    }
    bool ok = false;
    if (!file.empty()) {
        TAudioFileInfo info;
        info.OpenFile(file);
        // Tested here first, so a format that is not understood ends the edit without the message
        // DecodeWave would show.
        const bool understood = info.Valid;
        // Lets go of the reader before the file is opened again for decoding and removed at the
        // end.
        info.FreeReader();
        TSBSample decoded;
        if (understood && DecodeWave(decoded, file, false)) {
            ok = TakeWave(*sample, decoded, bank.Samples, false, sample->Header.Id) == sample->Header.Id;
        }
    }
    if (ok) {
        bool stereo = false;
        for (int32_t i = 0; i < bank.Samples.Count(); ++i)
            stereo = stereo || bank.Samples.Get(i)->Channels() > 1;
        // The question comes only when there is something to split; yes also gives the right
        // halves zones of their own.
        if (bank.FileKind() == 1 && stereo)
            SplitAllStereo(bank, ConfirmYesNo("Create new right channel instrument zones for edited stereo sample?"));
        bank.SetModified(true);
        bank.Refresh();
        if (banksChanged) banksChanged();
    }
    // Runs after a cancel too. Both names may be the same file, in which case the exists test
    // skips the second removal.
    for (const std::string& left : {work.string(), file})
        if (!left.empty() && std::filesystem::exists(left)) std::filesystem::remove(left);
    return ok;
}

} // namespace smp
