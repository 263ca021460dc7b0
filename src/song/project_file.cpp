#include "song/project_file.h"

#include "song/freeze_hooks.h"

#include <zlib.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

#include <sys/stat.h>

#include "foundation/application.h"
#include "foundation/chunked_compression.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/settings.h"
#include "foundation/stream_helpers.h"
#include "platform/atomic_file.h"
#include "platform/lock_file.h"
#include "platform/path_lookup.h"
#include "platform/log.h"
#include "platform/user_interface.h"
#include "soundengine/engine_client_calls.h"
#include "song/audio_pattern.h"
#include "song/load_swap.h"
#include "song/project_legacy.h"
#include "song/offline_tracks.h"
#include "song/rack_interface.h"
#include "song/sampler_section.h"
#include "song/seq_waves.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/song_autosave.h"
#include "song/soundfont_list.h"
#include "song/track_clip.h"
#include "song/track_master.h"

struct TSequencer::ProjectParts {
    TSoundFonts SoundFonts;
    TSamplerSectionList SamplerBanks;
    TSamplerSection* Linked = nullptr;
    // The song's file as this song last read or wrote it; a save over a file that changed
    // since asks first.
    song::DiskStamp Stamp;
    std::string StampFile;
    // The lock on the song's file, held while the song has it (see HoldFileLock).
    std::string FileLockName;
    // The file came from a newer version: its first save goes to a name the user picks.
    bool FromNewerVersion = false;
    // Made at the song's first autosave.
    std::unique_ptr<song::AutosaveSlot> Autosave;
    // The rebuilds and the writes under way (see song::SongRebuild).
    int32_t Rebuilds = 0;
    int32_t Writes = 0;
    // The user let this save store a card that does not answer with its last stored state.
    bool WithoutAnswer = false;
};

namespace song {
SongRebuild::SongRebuild(TSequencer& Song) : song_(Song) { ++song_.FProjectParts->Rebuilds; }
SongRebuild::~SongRebuild() { --song_.FProjectParts->Rebuilds; }
bool BeingRebuilt(const TSequencer& Song) { return Song.FProjectParts->Rebuilds > 0; }
bool BeingWritten(const TSequencer& Song) { return Song.FProjectParts->Writes > 0; }
} // namespace song

namespace {
void ReleaseFileLock(const std::string& name);
}

void TSequencer::ProjectPartsDeleter::operator()(ProjectParts* parts) const
{
    if (parts && !parts->FileLockName.empty()) ReleaseFileLock(parts->FileLockName);
    delete parts;
}
TSequencer::ProjectParts* TSequencer::NewProjectParts() { return new ProjectParts; }
TSoundFonts& TSequencer::SoundFonts() { return FProjectParts->SoundFonts; }
TSamplerSection& TSequencer::SamplerBanks()
{
    return FProjectParts->Linked ? *FProjectParts->Linked : FProjectParts->SamplerBanks;
}
void TSequencer::LinkSamplerSection(TSamplerSection* section) { FProjectParts->Linked = section; }

namespace {

constexpr size_t kMagicSize = 8;
constexpr size_t kVersionSize = 4;
constexpr size_t kInflateStep = size_t(1) << 20;
// The 1899-12-30 epoch is this many days before the Unix one.
constexpr double kUnixEpochDays = 25569.0;
constexpr double kSecondsPerDay = 86400.0;
size_t gInflateCap = song::kMaxInflatedProject;
constexpr char kTooLarge[] = "the song would unpack to more than the reader accepts";
// The inflated song's first bytes: the magic as a short string.
constexpr std::string_view kInnerHead{"\x08ZQRVSONG", 9};

// The oldest versions whose sections the reader tells apart.
constexpr std::string_view kV101 = "1.01";
constexpr std::string_view kV111 = "1.11";
constexpr std::string_view kV173 = "1.73";
constexpr std::string_view kV178 = "1.78";
constexpr std::string_view kV200 = "2.00";
constexpr std::string_view kV202 = "2.02";

constexpr char kInvalidProject[] = "This is not a valid project file !";
constexpr char kMissingAudio[] =
    "Some Audio Files that the project used are missing or not on the path. The clips that used them will be "
    "empty. Put the files back and re-open to repair this.";

// What the application asks for at a new or loaded song; its defaults without an application.
const fnd::MirelSettings& AppSettings()
{
    static const fnd::MirelSettings defaults;
    return TheApplication ? TheApplication->Settings : defaults;
}

// Opening by name works in the song's folder, as relative paths of the song expect.
void EnterSongFolder(const std::string& fileName)
{
    const std::string folder = fnd::ExtractFilePath(fileName);
    std::error_code ec;
    if (!folder.empty() && std::filesystem::is_directory(folder, ec)) std::filesystem::current_path(folder, ec);
}

std::string Pre202Text()
{
    return "LOADING PRE VERSION 2.02 PROJECT - PLEASE CONFIRM\r\n\r\n"
           "To make the song more compatible with this version, the volume and pan controller mappings must be "
           "adjusted.\r\n\r\nClick YES if you are not sure.\r\n\r\nClick NO if you specifically used these "
           "controllers for something else.\r\n\r\nThe conversion should make no difference. If it does then "
           "re-open the song without saving and try the other option. Try to always click YES for this and just "
           "adjust any levels if there is a difference.";
}

std::string WithCmcExtension(const std::string& name)
{
    const std::string trimmed = fnd::TrimBlanks(name);
    if (trimmed.size() >= 4 && fnd::EqualNoCase(trimmed.substr(trimmed.size() - 4), ".cmw"))
        return trimmed.substr(0, trimmed.size() - 4) + ".cmc";
    return name;
}

bool IsBundle(const std::string& name)
{
    return name.size() >= 4 && fnd::EqualNoCase(name.substr(name.size() - 4), ".cmw");
}

double ReadDouble(const uint8_t* p)
{
    double v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void StoreDouble(uint8_t* p, double v) { std::memcpy(p, &v, sizeof v); }

TTrackMaster* MasterOf(TSequencer& s) { return dynamic_cast<TTrackMaster*>(s.Master()); }


// ---- the container's checks, done before the song is touched ----

enum class ReadOutcome { Refused, Damaged, Read };

std::string ReadFileText(const std::string& fileName, bool& ok)
{
    std::string bytes;
    ok = plat::FileExists(fileName) && fnd::ReadWholeFile(fileName, bytes);
    return bytes;
}

// What the checks found out about the file before its sections are read.
struct SectionRead {
    const std::string& fileName;
    const std::string& version;
    bool transposeNotes;
};

// Every section in front of the rack's, into the song, which must be empty. The live read also
// tidies up after them and reports missing audio; a dry run only reads.
void ReadSongSections(TSequencer& seq, TMemoryStream& s, const SectionRead& read, bool live)
{
    TTrackMaster& master = *MasterOf(seq);
    const std::string& version = read.version;
    const uint8_t* hdr = s.Memory();
    plat::CurrentUserInterface().Progress(38, "Reading Headers");
    seq.SetTicksPerQuarter(int16_t(LoadLE16(hdr + song::kHdrTpqn)));
    seq.LoopEnd = int32_t(LoadLE32(hdr + song::kHdrLoopEnd));
    seq.LoopStart = int32_t(LoadLE32(hdr + song::kHdrLoopStart));
    seq.SetTempoPercent(int16_t(LoadLE16(hdr + song::kHdrTempoPercent)));
    seq.SetLoopEnabled(hdr[song::kHdrLoopEnabled] != 0);
    seq.FileName = read.fileName;
    seq.EditTime = ReadDouble(hdr + song::kHdrEditTime);
    seq.Created = ReadDouble(hdr + song::kHdrCreated);
    seq.LastSaved = ReadDouble(hdr + song::kHdrSaved);
    seq.EditStart = TSequencer::NowDays();
    seq.LoadedVersion = version;
    seq.SetVelocityPercent(int16_t(LoadLE16(hdr + song::kHdrVelocity)));
    seq.ExcludeDrums = hdr[song::kHdrExcludeDrums] != 0;
    seq.SetGlobalTranspose(int16_t(LoadLE16(hdr + song::kHdrTranspose)));
    for (std::string& text : seq.SongInfo.Strings)
        text = ReadStr16(s);
    ReadCharArray(s, seq.SongInfo.Notes);
    ReadProjectSettings(s, seq.ProjectSettings);
    if (version < kV111) {
        TProjectSettings& p = seq.ProjectSettings;
        p.SetByte(30, 0);
        p.SetByte(31, 3);
        p.SetInt32(32, 0);
        p.SetByte(40, 2);
        p.SetInt16(38, 0);
        for (int offset : {41, 42, 43})
            p.SetByte(offset, 0);
        p.SetInt16(52, 16);
    }
    plat::CurrentUserInterface().Progress(45, "Got settings");
    if (version >= kV178) {
        TOfflineTracks& frozen = *master.OfflineTracks();
        song::ChangeFrozenTracks(frozen, [&] {
            frozen.Clear();
            frozen.Read(s);
            // Frozen clips whose files are gone are dropped now, not at play time.
            if (live) frozen.RemoveMissing();
        });
    } else if (version <= kV173) {
        song::legacy::ReadLegacyAudioBlock(seq, s);
    }
    if (version > kV173) {
        song::SetMissingAudio(false);
        const bool untitled = seq.Untitled;
        seq.Untitled = false;
        try {
            seq.AudioPool()->Read(s);
        } catch (...) {
            seq.Untitled = untitled;
            throw;
        }
        seq.Untitled = untitled;
        seq.Root().BeginUpdate();
        try {
            master.LoadFromStream(s);
        } catch (...) {
            seq.Root().EndUpdate();
            throw;
        }
        seq.Root().EndUpdate();
        seq.SysXBanks().LoadFromStream(s);
        song::AssignClipIds(seq, version < kV200);
        if (live && (song::MissingAudio() || !seq.AudioPool()->MissingFiles.empty() ||
                     !master.OfflineTracks()->MissingFiles.empty()))
            ShowMessageDialog(kMissingAudio, mtInformation, mbOK);
    } else {
        seq.Root().BeginUpdate();
        try {
            song::legacy::ReadLegacyTracks(seq, master, s, version, read.transposeNotes);
        } catch (...) {
            seq.Root().EndUpdate();
            throw;
        }
        seq.Root().EndUpdate();
    }
    if (live) master.PurgeOfflineTracks();
    plat::CurrentUserInterface().Progress(62, "Got tracks");
    if (version <= kV173) song::legacy::ReadLegacyLists(seq, s);
    plat::CurrentUserInterface().Progress(85, "Loading sampler soundfonts");
    if (IsBundle(read.fileName))
        seq.SamplerBanks().ReadEmbedded(s);
    else
        seq.SamplerBanks().Read(s);
}

// Kept: the open song is still there.
void ReportUnreadable(const std::string& fileName, const std::string& what, bool kept)
{
    ShowErrorMessage("The project file " + fileName + " could not be read to its end: " + what +
                     (kept ? ". Nothing was loaded." : ""));
}

// Answers every question on its cancel side and shows nothing.
class QuietUserInterface : public plat::HeadlessUserInterface {
public:
    TModalResult MessageDialog(const std::string&, TMsgDlgType, TMsgDlgButtons buttons, int32_t) override
    {
        return plat::CancelSideResult(buttons);
    }
    bool AskText(const std::string&, const std::string&, std::string&) override { return false; }
};

// Reads the song's sections into a song of its own, out of the user's sight, so a damaged one
// is found before the open song is touched. The position of the rack's section, or nothing
// after the damage was reported.
std::optional<int64_t> DryRun(TTrackMaster& live, TMemoryStream& s, const SectionRead& read)
{
    std::optional<std::string> damage;
    int64_t rackAt = 0;
    // Reading sets two program-wide values too: the record source (in the track master's
    // chunk) and the missing-audio flag. Both are put back after the dry run.
    TMemoryStream programWide;
    live.SaveUndoImage(programWide);
    const bool missingAudio = song::MissingAudio();
    {
        QuietUserInterface quiet;
        plat::UserInterface* user = plat::InstallUserInterface(&quiet);
        struct Restore {
            plat::UserInterface* user;
            ~Restore() { plat::InstallUserInterface(user); }
        } restore{user};
        TSequencer scratch;
        scratch.KeepEditParams = false;
        ++scratch.LoadNesting;
        TTrackMaster master(scratch);
        try {
            s.SetPosition(song::kProjectHeaderSize);
            ReadSongSections(scratch, s, read, false);
            rackAt = s.Position();
        } catch (const EStreamError& e) {
            damage = e.what();
        }
        // Its entries name the song's own recordings: they go without a purge.
        scratch.AudioPool()->Clear();
        programWide.SetPosition(0);
        master.LoadUndoImage(programWide);
        song::SetMissingAudio(missingAudio);
    }
    if (!damage) return rackAt;
    ReportUnreadable(read.fileName, *damage, true);
    return std::nullopt;
}

// The rack as it was before a read that turned out damaged after its section.
void RestoreRack(TSequencer& seq, TCustomSynthMaster& rack, TMemoryStream& before)
{
    before.SetPosition(0);
    try {
        rack.ReadRackSection(before);
    } catch (const EStreamError&) {
        // Its own section as just written: nothing to do but keep what the rack holds.
    }
    seq.Tracks().ResolveOutputs();
}

// Empties the song for a read; the rack's reset is the caller's.
void ClearSongParts(TSequencer& seq)
{
    seq.ClearSongData();
    seq.SoundFonts().Clear();
    if (AppSettings().ClearWTOnNewSong) seq.SamplerBanks().Clear();
}

// The file is read, inflated and checked, and its song sections read aside, before Swap holds
// the engine client off for the rack's and the song's own change.
ReadOutcome ReadProject(TSequencer& seq, const std::string& fileName, song::LoadSwap& swap)
{
    plat::ProgressStep progress(0, "Loading", "READING PROJECT FILE");
    ++seq.LoadNesting;
    struct Lower {
        TSequencer& s;
        ~Lower() { --s.LoadNesting; }
    } lower{seq};

    bool readOk = false;
    const std::string file = ReadFileText(fileName, readOk);
    if (!readOk) {
        ShowErrorMessage("The project file " + fileName + " could not be read.");
        return ReadOutcome::Refused;
    }
    if (file.size() < kMagicSize || file.compare(0, kMagicSize, song::kProjectMagic) != 0) {
        ShowMessageDialog(fileName + " is an invalid cm* file", mtError, mbOK);
        return ReadOutcome::Refused;
    }
    const std::string version = file.size() >= kMagicSize + kVersionSize ? file.substr(kMagicSize, kVersionSize) : "";
    if (version > std::string_view(song::kProjectVersion) &&
        !ConfirmYesNo("The file you are trying to load is from version " + version + "\r\nThis is version " +
                      song::kProjectVersion + "\r\nThe file might not load correctly , do you want to try anyway ?"))
        return ReadOutcome::Refused;

    song::OpenedContainer opened;
    std::string error;
    if (!song::OpenContainer(file, gInflateCap, opened, error)) {
        ShowErrorMessage("The project file " + fileName + " is damaged: " + error + ". Nothing was loaded.");
        return ReadOutcome::Refused;
    }
    const std::vector<uint8_t>& inner = opened.inner;
    if (inner.size() < song::kProjectHeaderSize || inner[0] != kMagicSize ||
        std::memcmp(inner.data() + 1, song::kProjectMagic, kMagicSize) != 0) {
        ShowMessageDialog(kInvalidProject, mtError, mbOK);
        return ReadOutcome::Refused;
    }
    const uint8_t* hdr = inner.data();
    const int16_t transpose = int16_t(LoadLE16(hdr + song::kHdrTranspose));
    if (transpose < -128 || transpose > 127) {
        ShowErrorMessage("Range check error: the project's global transpose " + std::to_string(transpose) +
                         " is outside -128..127. Nothing was loaded.");
        return ReadOutcome::Refused;
    }
    const bool transposeNotes =
        version <= kV101 &&
        ShowMessageDialog("This project was made by an old version. The note pitches of its synth tracks will be "
                          "transposed by 12 semitones; Cancel leaves them as they are. Make a backup of the file "
                          "first.",
                          mtInformation, mbOKCancel) == mrOk;

    TTrackMaster* master = MasterOf(seq);
    if (!master) {
        ShowErrorMessage("The song has no track master to read " + fileName + " into.");
        return ReadOutcome::Refused;
    }

    const SectionRead read{fileName, version, transposeNotes};
    TMemoryStream s(std::move(opened.inner));
    const std::optional<int64_t> rackAt = DryRun(*master, s, read);
    if (!rackAt) return ReadOutcome::Refused;
    swap.Begin();

    // The rack reads its section whole before it changes; the list after it is checked before
    // the song is replaced, and a damaged one brings the rack back as it was.
    TCustomSynthMaster* rack = seq.Rack();
    TMemoryStream rackBefore;
    const bool rackModified = rack && rack->RackModified();
    bool rackRead = false;
    int64_t fontsAt = 0;
    try {
        s.SetPosition(*rackAt);
        if (rack) {
            rack->WriteRackSection(rackBefore);
            rack->ReadRackSection(s);
            rackRead = true;
        }
        plat::CurrentUserInterface().Progress(90, "Read Synth");
        fontsAt = s.Position();
        TSoundFonts fonts;
        fonts.ReadFromStream(s);
    } catch (const EStreamError& e) {
        if (rack) {
            if (rackRead) RestoreRack(seq, *rack, rackBefore);
            rack->SetRackModified(rackModified);
        }
        ReportUnreadable(fileName, e.what(), true);
        return ReadOutcome::Refused;
    }

    // From here on the song is replaced; the rack already holds the file's.
    ClearSongParts(seq);
    seq.FProjectParts->FromNewerVersion = version > std::string_view(song::kProjectVersion);
    try {
        s.SetPosition(song::kProjectHeaderSize);
        ReadSongSections(seq, s, read, true);
        s.SetPosition(fontsAt);
        seq.SoundFonts().ReadFromStream(s);
        seq.AudioFiles.CheckFiles();
        plat::CurrentUserInterface().Progress(98, "Read Soundfonts and audio");
    } catch (const EStreamError& e) {
        // The same bytes read whole a moment ago: only a changed disk gets here.
        ReportUnreadable(fileName, e.what(), false);
        return ReadOutcome::Damaged;
    }
    if (version < kV202) seq.AskPre202Conversion();
    return ReadOutcome::Read;
}

// The locks on the songs' files, one per file for the whole process, so that another studio
// opening one hears of it; songs of this process on one file are told apart by the disk stamp.
std::map<std::string, std::pair<std::unique_ptr<plat::NamedMutex>, int>>& FileLocks()
{
    // Never destroyed: songs may still go from exit handlers; the kernel drops the locks.
    static auto& locks = *new std::map<std::string, std::pair<std::unique_ptr<plat::NamedMutex>, int>>;
    return locks;
}

void HoldFileLock(const std::string& name)
{
    auto& held = FileLocks()[name];
    if (!held.first) {
        held.first = std::make_unique<plat::NamedMutex>(name);
        held.first->Create();
    }
    ++held.second;
}

void ReleaseFileLock(const std::string& name)
{
    auto it = FileLocks().find(name);
    if (it != FileLocks().end() && --it->second.second <= 0) FileLocks().erase(it);
}

// The song now has the file: its look on disk is remembered and its lock held.
void TakeFile(TSequencer& seq, const std::string& fileName)
{
    TSequencer::ProjectParts& parts = *seq.FProjectParts;
    if (parts.Autosave) parts.Autosave->Clear();
    parts.Stamp = song::StampOf(fileName);
    parts.StampFile = fileName;
    const std::string name = song::ProjectLockName(fileName);
    if (parts.FileLockName == name) return;
    if (!parts.FileLockName.empty()) ReleaseFileLock(parts.FileLockName);
    HoldFileLock(name);
    parts.FileLockName = name;
}

void LetGoOfFile(TSequencer& seq)
{
    TSequencer::ProjectParts& parts = *seq.FProjectParts;
    if (parts.Autosave) parts.Autosave->Clear();
    parts.Stamp = {};
    parts.StampFile.clear();
    if (!parts.FileLockName.empty()) ReleaseFileLock(parts.FileLockName);
    parts.FileLockName.clear();
    parts.FromNewerVersion = false;
}

// Two studios on one file replace each other's work on save: the one opening it hears of the other.
void WarnWhenOpenElsewhere(const std::string& fileName)
{
    const std::string name = song::ProjectLockName(fileName);
    if (FileLocks().count(name) || !plat::NamedMutex::Exists(name)) return;
    ShowMessageDialog(fileName + " is open in another Tolvane. A save in one replaces what the other saved; "
                                 "the second save asks first.",
                      mtWarning, mbOK);
}

// A song's own file read into it; the song has the file unless the read was refused.
ReadOutcome OpenSongFile(TSequencer& seq, const std::string& fileName, song::LoadSwap& swap)
{
    WarnWhenOpenElsewhere(fileName);
    const ReadOutcome outcome = ReadProject(seq, fileName, swap);
    if (outcome != ReadOutcome::Refused) TakeFile(seq, fileName);
    return outcome;
}

enum class SaveCheck { Write, SaveAs, Cancel };

// Before the song's file is replaced: a read-only file is refused and a file that changed on
// disk since this song read or wrote it is replaced only when the user says so.
SaveCheck CheckSaveTarget(TSequencer& seq, const std::string& name)
{
    if (plat::IsReadOnlyFile(name))
        return ShowMessageDialog(name + " is read-only.\r\nSave the project under another name?", mtWarning, mbYesNo) ==
                       mrYes
                   ? SaveCheck::SaveAs
                   : SaveCheck::Cancel;
    // Only the file the song read or wrote has a look to compare; the chooser asked for others.
    const TSequencer::ProjectParts& parts = *seq.FProjectParts;
    if (name != parts.StampFile) return SaveCheck::Write;
    const song::DiskStamp now = song::StampOf(name);
    if (now.Size < 0 || parts.Stamp.Size < 0 || now == parts.Stamp) return SaveCheck::Write;
    switch (ShowMessageDialog(name + " was changed on disk since this song opened or saved it (perhaps by "
                                     "another Tolvane).\r\nYes: overwrite it. No: Save As, keeping both. Cancel: "
                                     "save nothing.",
                              mtWarning, mbYesNoCancel)) {
    case mrYes:
        return SaveCheck::Write;
    case mrNo:
        return SaveCheck::SaveAs;
    default:
        return SaveCheck::Cancel;
    }
}

// The project header of the song as it is saved now.
std::vector<uint8_t> BuildHeader(TSequencer& seq, double editTime, double now)
{
    std::vector<uint8_t> h(song::kProjectHeaderSize, 0);
    h[0] = kMagicSize;
    std::memcpy(h.data() + 1, song::kProjectMagic, kMagicSize);
    StoreLE16(h.data() + song::kHdrTpqn, uint16_t(seq.TicksPerQuarterValue()));
    StoreLE32(h.data() + song::kHdrLoopStart, uint32_t(seq.LoopStart));
    StoreLE32(h.data() + song::kHdrLoopEnd, uint32_t(seq.LoopEnd));
    StoreDouble(h.data() + song::kHdrEditTime, editTime);
    StoreDouble(h.data() + song::kHdrCreated, seq.Created);
    StoreDouble(h.data() + song::kHdrSaved, now);
    std::memcpy(h.data() + song::kHdrVersion, song::kProjectVersion, kVersionSize);
    StoreLE16(h.data() + song::kHdrTempoPercent, uint16_t(seq.TempoPercent));
    h[song::kHdrLoopEnabled] = seq.LoopEnabled ? 1 : 0;
    // The transpose is an int8, so it never leaves -128..127.
    StoreLE16(h.data() + song::kHdrTranspose, uint16_t(int16_t(seq.GlobalTranspose.load())));
    h[song::kHdrExcludeDrums] = seq.ExcludeDrums ? 1 : 0;
    StoreLE16(h.data() + song::kHdrVelocity, uint16_t(seq.VelocityPercent));
    return h;
}

} // namespace

// ---- container ----

double TSequencer::NowDays()
{
    using namespace std::chrono;
    const double seconds = duration<double>(system_clock::now().time_since_epoch()).count();
    return kUnixEpochDays + seconds / kSecondsPerDay;
}

void song::SetInflateCap(size_t cap) { gInflateCap = cap; }

song::DiskStamp song::StampOf(const std::string& fileName)
{
    struct stat st {};
    if (stat(fileName.c_str(), &st) != 0) return {};
    return {int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, int64_t(st.st_size), uint64_t(st.st_ino)};
}

std::string song::ProjectLockName(const std::string& fileName)
{
    std::error_code e;
    std::filesystem::path path = std::filesystem::weakly_canonical(std::filesystem::absolute(fileName, e), e);
    // FNV-1a: a short name of the same length for any path.
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : path.string())
        hash = (hash ^ c) * 1099511628211ull;
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return std::string("Tolvane song ") + text;
}

bool song::CheckOpenablePath(const std::string& fileName)
{
    std::error_code e;
    const auto status = std::filesystem::status(fileName, e);
    if (status.type() == std::filesystem::file_type::directory) {
        ShowErrorMessage(fileName + " is a folder, not a file. Nothing was opened.");
        return false;
    }
    if (status.type() == std::filesystem::file_type::not_found || e) {
        ShowErrorMessage(fileName + " does not exist (was it moved or deleted?). Nothing was opened.");
        return false;
    }
    return true;
}

bool song::InflateProjectData(const uint8_t* data, size_t size, size_t cap, std::vector<uint8_t>& out,
                              std::string& error, std::string_view head)
{
    out.clear();
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        error = "the decompressor could not start";
        return false;
    }
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = uInt(std::min<size_t>(size, UINT32_MAX));
    int rc = Z_OK;
    while (rc == Z_OK) {
        if (out.size() >= cap) {
            error = kTooLarge;
            break;
        }
        // The head comes first: anything else is refused before it inflates further.
        if (!head.empty() && out.size() >= head.size() && std::memcmp(out.data(), head.data(), head.size()) != 0) {
            error = "it does not hold a song";
            break;
        }
        const size_t have = out.size();
        out.resize(std::min(cap, have + kInflateStep));
        z.next_out = out.data() + have;
        z.avail_out = uInt(out.size() - have);
        rc = inflate(&z, Z_NO_FLUSH);
        out.resize(out.size() - z.avail_out);
        if (rc == Z_BUF_ERROR && z.avail_in == 0) {
            error = "the compressed data ends early";
            break;
        }
        if (rc == Z_BUF_ERROR) rc = Z_OK;
    }
    const bool complete = rc == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    if (complete) return true;
    if (error.empty())
        error = rc == Z_STREAM_END ? "bytes follow the compressed data" : "the compressed data is corrupt";
    out.clear();
    return false;
}

bool song::OpenContainer(std::string_view file, size_t cap, OpenedContainer& out, std::string& error)
{
    if (file.size() < kMagicSize || file.compare(0, kMagicSize, kProjectMagic) != 0) {
        error = "it is not a project file";
        return false;
    }
    if (file.size() < kProjectHeadSize) {
        error = "the file ends inside its head";
        return false;
    }
    out.version = std::string(file.substr(kMagicSize, kVersionSize));
    const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
    const int32_t n = int32_t(LoadLE32(bytes + 13));
    if (n < 0 || size_t(n) > file.size() - kProjectHeadSize) {
        error = "the compressed data is longer than the file";
        return false;
    }
    const size_t bound = size_t(InflationCap(n, int64_t(std::min<size_t>(cap, INT64_MAX))));
    if (!InflateProjectData(bytes + kProjectHeadSize, size_t(n), bound, out.inner, error, kInnerHead)) {
        if (bound < cap && error == kTooLarge)
            error = "it would unpack to more than " + std::to_string(kInflationRatio) +
                    " times its compressed size, which no saved song does";
        return false;
    }
    return true;
}

bool song::BuildContainer(const std::vector<uint8_t>& inner, std::string& file)
{
    uLongf packed = compressBound(uLong(inner.size()));
    file.assign(kProjectHeadSize + packed, '\0');
    auto* out = reinterpret_cast<Bytef*>(file.data());
    if (compress2(out + kProjectHeadSize, &packed, inner.data(), uLong(inner.size()), kProjectCompressLevel) != Z_OK ||
        packed > uLongf(INT32_MAX))
        return false;
    file.resize(kProjectHeadSize + packed);
    std::memcpy(out, kProjectMagic, kMagicSize);
    std::memcpy(out + kMagicSize, kProjectVersion, kVersionSize);
    out[12] = 1;
    StoreLE32(out + 13, uint32_t(packed));
    return true;
}

// ---- the sequencer's operations ----

namespace {

enum class RackForSave { Answers, WithoutCard, Refused };

// A card that does not answer costs the save its current state only: an autosave (Ask false)
// stores its last stored one, as the user may choose for a save.
RackForSave RackAnswersSave(TCustomSynthMaster& Rack, const std::string& FileName, bool Ask)
{
    std::string why;
    if (Rack.RackAnswers(why)) return RackForSave::Answers;
    const std::string card = Rack.CardNotAnswering();
    const std::string refused = "The project was not saved to " + FileName + ": " + why;
    if (!card.empty()) {
        if (!Ask) {
            plat::LogLine("Autosaved to " + FileName + " with the last stored state of " + card + ": " + why);
            return RackForSave::WithoutCard;
        }
        return ConfirmYesNo(refused + ".\r\n\r\nSave without the current state of " + card + "?")
                   ? RackForSave::WithoutCard
                   : RackForSave::Refused;
    }
    ShowErrorMessage(refused + ". The file that was there is unchanged.");
    return RackForSave::Refused;
}

} // namespace

bool TSequencer::WriteProjectFile(const std::string& fileName, bool updateStamps)
{
    ++FProjectParts->Writes;
    struct Written {
        TSequencer& s;
        ~Written() { --s.FProjectParts->Writes; }
    } written{*this};
    plat::ProgressStep progress(0, "Saving", "SAVING PROJECT FILE");
    TTrackMaster* master = MasterOf(*this);
    if (!master) {
        ShowErrorMessage("The song has no track master; " + fileName + " was not saved.");
        return false;
    }
    RackForSave rack = RackForSave::Answers;
    if (FRack)
        rack =
            FProjectParts->WithoutAnswer ? RackForSave::WithoutCard : RackAnswersSave(*FRack, fileName, updateStamps);
    if (rack == RackForSave::Refused) return false;
    // A block works out a pending meter change when it asks for the bar; settled here, under
    // the lock for that moment only, the block merely reads the list while it is written. No
    // block runs while a card does not answer.
    if (rack == RackForSave::Answers) LockSequencer();
    FMeterKeys.FlushChange();
    if (rack == RackForSave::Answers) UnlockSequencer();
    const double now = NowDays();
    const double editTime = now - EditStart + EditTime;
    TMemoryStream s;
    std::vector<uint8_t> header = BuildHeader(*this, editTime, now);
    s.WriteBuffer(header.data(), int64_t(header.size()));
    for (const std::string& text : SongInfo.Strings)
        WriteTrimmedStr16(s, text);
    WriteCharArray(s, SongInfo.Notes);
    WriteProjectSettings(s, ProjectSettings);
    plat::CurrentUserInterface().Progress(5, "Save Header");
    master->OfflineTracks()->Write(s);
    AudioPool()->Write(s);
    plat::CurrentUserInterface().Progress(30, "Saving sequence and clips");
    master->SaveToStream(s);
    FSysXBanks.SaveToStream(s);
    SamplerBanks().Write(s);
    plat::CurrentUserInterface().Progress(45, "Saved Sampler");
    if (FRack && rack == RackForSave::WithoutCard)
        FRack->WriteRackSectionWithout(s);
    else if (FRack)
        FRack->WriteRackSection(s);
    SoundFonts().WriteToStream(s);
    plat::CurrentUserInterface().Progress(85, "Compressing Data");

    std::string file, error;
    bool ok = song::BuildContainer(s.Bytes(), file);
    if (ok) {
        plat::CurrentUserInterface().Progress(95, "Saving To Disk");
        fnd::ForceFolders(fnd::ExtractFilePath(fileName));
        ok = plat::WriteFileAtomically(fileName, file, error);
    } else {
        error = "the song could not be compressed";
    }
    if (!ok) {
        ShowErrorMessage("The project could not be saved to " + fileName + ": " + error +
                         ". The file that was there is unchanged; save it somewhere else.");
        return false;
    }
    // The song's own stamps change only when its file really holds them.
    if (updateStamps) {
        EditTime = editTime;
        EditStart = now;
        LastSaved = now;
        FileName = fileName;
        TakeFile(*this, fileName);
        FProjectParts->FromNewerVersion = false;
    }
    plat::CurrentUserInterface().Progress(100, "Done");
    return true;
}

bool TSequencer::RackAnswersCommand() { return !FRack || FRack->AnswersCommand(); }

bool TSequencer::ReadProjectFile(const std::string& fileName, song::LoadSwap* swap)
{
    if (!RackAnswersCommand()) return false;
    // The play clock reads the song's lists in every block: none runs while they are refilled.
    song::LoadSwap own(EngineClient);
    const song::SongRebuild rebuilding(*this);
    return song::CheckOpenablePath(fileName) && OpenSongFile(*this, fileName, swap ? *swap : own) == ReadOutcome::Read;
}

bool TSequencer::LoadProject(const std::string& fileName)
{
    // Asked before the question to save: a hung card would refuse that save too.
    if (!CheckStoppedEditAllowed(*this) || !RackAnswersCommand() || !QuerySave()) return false;
    if (!song::CheckOpenablePath(fileName)) return false;
    const song::SongRebuild rebuilding(*this);
    EnterSongFolder(fileName);
    // Held until AfterLoad has resolved every track: between the rack section and that, a
    // track can still point at a card the rack no longer has, so no block may play.
    song::LoadSwap swap(EngineClient, this);
    // A file refused before anything was cleared leaves the song as it was.
    if (OpenSongFile(*this, fileName, swap) != ReadOutcome::Refused) AfterLoad();
    return true;
}

bool TSequencer::OpenProjectDialog()
{
    if (!CheckStoppedEditAllowed(*this) || !RackAnswersCommand()) return false;
    plat::FileDialogOptions options;
    options.title = "Open Project";
    options.filter = "Tolvane Files|*.cmc|Legacy Bundles(*.cmw)|*.cmw";
    options.initialDir = IniReadStr("PATHS", "PROJECTS", ProjectsFolder);
    options.mustExist = true;
    std::string name = "*.cm*";
    if (!plat::CurrentUserInterface().ChooseOpenFile(options, name) || !QuerySave()) return false;
    IniWriteStr("PATHS", "PROJECTS", fnd::ExtractFilePath(name));
    struct DiskOperation {
        DiskOperation()
        {
            if (TheApplication) TheApplication->SuspendAudioForDiskOp();
        }
        ~DiskOperation()
        {
            if (TheApplication) TheApplication->ResumeAudioAfterDiskOp();
        }
    } disk;
    const song::SongRebuild rebuilding(*this);
    song::LoadSwap swap(EngineClient, this);
    const ReadOutcome outcome = OpenSongFile(*this, name, swap);
    if (outcome != ReadOutcome::Refused) AfterLoad();
    return outcome == ReadOutcome::Read;
}

void TSequencer::PurgeForLoad()
{
    AudioPool()->PurgeGarbage(true, true);
    if (TTrackMaster* master = MasterOf(*this)) master->PurgeOfflineTracks();
}

bool TSequencer::SaveProject(bool saveAs)
{
    const bool wasUntitled = Untitled;
    std::string name = WithCmcExtension(FileName);
    // Saved back as this version, a newer version's file would lose what this one cannot read.
    saveAs = saveAs || FProjectParts->FromNewerVersion;
    if (saveAs) {
        plat::FileDialogOptions options;
        options.title = "Save As ...";
        options.filter = "Tolvane Song(*.cmc)|*.cmc";
        options.defaultExt = "cmc";
        options.overwritePrompt = true;
        options.initialDir = IniReadStr("PATHS", "PROJECTS", ProjectsFolder);
        name = FileName;
        if (!plat::CurrentUserInterface().ChooseSaveFile(options, name)) return false;
        name = WithCmcExtension(name);
        IniWriteStr("PATHS", "PROJECTS", fnd::ExtractFilePath(name));
    }
    switch (CheckSaveTarget(*this, name)) {
    case SaveCheck::SaveAs:
        return SaveProject(true);
    case SaveCheck::Cancel:
        return false;
    case SaveCheck::Write:
        break;
    }
    const RackForSave rack = FRack ? RackAnswersSave(*FRack, name, true) : RackForSave::Answers;
    if (rack == RackForSave::Refused) return false;
    struct Without {
        ProjectParts& Parts;
        ~Without() { Parts.WithoutAnswer = false; }
    } without{*FProjectParts};
    without.Parts.WithoutAnswer = rack == RackForSave::WithoutCard;
    // The song plays on while it is written: the save reads it on this thread, where every edit
    // is made, and the few lists a block changes are settled first (WriteProjectFile).
    if (!WriteProjectFile(name, true)) return false;
    Modified = false;
    Untitled = false;
    if (FRack) FRack->SetRackModified(false);
    if (OnSaved) OnSaved(this, wasUntitled);
    return true;
}

bool TSequencer::HasUnsavedChanges()
{
    return Modified || (FRack && FRack->RackModified()) || SamplerBanks().IsModified() || AudioPool()->AnyModified();
}

bool TSequencer::QuerySave()
{
    if (!HasUnsavedChanges()) return true;
    switch (ShowMessageDialog("Save changes to project - \"" + FileName + "\" ?", mtConfirmation, mbYesNoCancel)) {
    case mrYes: {
        if (!SamplerBanks().QuerySaveBanks()) return false;
        if (AudioPool()->AnyModified() && !AudioPool()->SaveAll()) return false;
        const bool saved = SaveProject(Untitled);
        if (saved) Modified = false;
        return saved;
    }
    case mrNo:
        Untitled = false;
        Modified = false;
        return true;
    default:
        return false;
    }
}

bool TSequencer::NewSong(bool askTemplate)
{
    if (!RackAnswersCommand() || !QuerySave()) return false;
    std::string name = "fUntitled";
    if (askTemplate && (!OnNewProjectDialog || !OnNewProjectDialog(*this, name))) return false;
    const song::SongRebuild rebuilding(*this);
    if (name == "fUntitled") {
        ClearSong();
    } else {
        TemplateLoading = true;
        // The user's template of the name before the one shipped with the program.
        std::string path = fnd::DataPath("Templates/" + name);
        if (!plat::FileExists(path)) path = fnd::ShippedDataPath("Templates/" + name);
        {
            song::LoadSwap swap(EngineClient);
            const bool read = plat::FileExists(path) && ReadProject(*this, path, swap) == ReadOutcome::Read;
            // Still raised while the windows hear of the song: the template is no song of the
            // user's to reopen.
            if (read) AfterLoad();
            TemplateLoading = false;
            if (!read) return false;
        }
        FileName = "Untitled";
        LetGoOfFile(*this);
        Untitled = true;
        EditTime = 0;
        EditStart = Created = LastSaved = NowDays();
    }
    if (OnNewSong) OnNewSong(this);
    return true;
}

void TSequencer::ClearSong()
{
    // The clock reads the meter and tempo lists in every block: not while they are emptied and
    // filled again.
    const engine::ClientSuspension suspended(EngineClient);
    ClearGroove();
    AudioPool()->PurgeGarbage(true, true);
    TTrackMaster* master = MasterOf(*this);
    if (master) master->PurgeOfflineTracks();
    ClearForLoad();
    FTicksPerQuarter = song::kDefaultTicksPerQuarter;
    FMeterKeys.AddMeterKey(new TMeterKeyEntry{});
    FTempoList.Normalize();
    FileName = "Untitled";
    LetGoOfFile(*this);
    ResetTransport();
    EditStart = Created = LastSaved = NowDays();
    EditTime = 0;
    Modified = false;
    Untitled = true;
    SoundFonts().LoadDefaults(TSoundFonts::DefaultsFile());
    LoadDefaultAuthor(AuthorFile());
    LoadDefaultProjectSettings(ProjectSettings, ProjectSettingsFile());
    NotifyStateChanged();
    RebuildTempoMap();
}

void TSequencer::ClearForLoad()
{
    ClearSongParts(*this);
    if (AppSettings().ClearSynthOnNewSong && FRack) FRack->ResetRack();
}

void TSequencer::ResetTransport()
{
    PlayTick = 0;
    MidiOutTick = 0;
    LoopStart = 0;
    LoopEnd = 4 * FTicksPerQuarter - 1;
    SetTempoPercent(100);
    SetLoopEnabled(false);
    SetGlobalTranspose(0);
    ExcludeDrums = true;
    SetVelocityPercent(100);
}

void TSequencer::AfterLoad()
{
    Modified = false;
    Untitled = false;
    if (FRack) FRack->SetRackModified(false);
    if (TTrackMaster* master = MasterOf(*this)) master->Patterns().RemoveUnusedPatterns();
    RebuildTempoMap();
    FTracks->ResolveOutputs();
    if (FRack) FRack->AudioFilesChanged();
    NotifyStateChanged();
    PostToViews(song::kViewSongReset);
    if (OnLoaded) OnLoaded(this);
}

bool TSequencer::Autosave(bool secondCopy)
{
    std::unique_ptr<song::AutosaveSlot>& slot = FProjectParts->Autosave;
    // A half-made song is no one's work: the slot keeps the last whole one.
    if (song::BeingRebuilt(*this)) return false;
    // Nothing unsaved: the song's file holds it all, and there is nothing to offer after a crash.
    if (!HasUnsavedChanges()) {
        if (slot) slot->Clear();
        return true;
    }
    if (!slot) slot = std::make_unique<song::AutosaveSlot>();
    bool ok = slot->Write(*this);
    if (!secondCopy) return ok;
    const std::string second =
        Untitled ? fnd::DataPath("Autosave/Autosave Untitled.cmc")
                 : fnd::IncludeSlash(fnd::ExtractFilePath(FileName)) + "Autosave " + fnd::ExtractFileName(FileName);
    return WriteProjectFile(second, false) && ok;
}

bool TSequencer::KeepRecoveryCopy()
{
    // Ended in the middle of an open or an import: what the slot holds is the last whole song,
    // and the file being read is still on disk.
    if (song::BeingRebuilt(*this)) {
        if (FProjectParts->Autosave && plat::FileExists(FProjectParts->Autosave->Copy()))
            FProjectParts->Autosave->Keep();
        return true;
    }
    if (!HasUnsavedChanges()) return true;
    if (!Autosave(false)) return false;
    FProjectParts->Autosave->Keep();
    return true;
}

bool TSequencer::RestoreFromAutosave(const std::string& copy, const std::string& songFile, bool untitled)
{
    const song::SongRebuild rebuilding(*this);
    song::LoadSwap swap(EngineClient, this);
    const ReadOutcome outcome = ReadProject(*this, copy, swap);
    if (outcome == ReadOutcome::Refused) return false;
    LetGoOfFile(*this);
    FileName = songFile.empty() ? std::string("Untitled") : songFile;
    if (!untitled && !songFile.empty() && plat::FileExists(songFile)) {
        WarnWhenOpenElsewhere(songFile);
        TakeFile(*this, songFile);
    }
    AfterLoad();
    // The work is not in the song's file yet.
    Untitled = untitled || songFile.empty();
    Modified = true;
    NotifyStateChanged();
    return outcome == ReadOutcome::Read;
}

void TSequencer::TakeOverAutosave(const song::LeftAutosave& Left)
{
    std::unique_ptr<song::AutosaveSlot>& slot = FProjectParts->Autosave;
    if (!slot) slot = std::make_unique<song::AutosaveSlot>();
    slot->TakeOver(Left);
}

void TSequencer::AskPre202Conversion()
{
    if (ConfirmYesNo(Pre202Text()) && FRack) FRack->ConvertVolumePanToTracks(*this);
}

namespace {
bool StepUndo(TSequencer& seq, bool undo)
{
    TTrackMaster* master = MasterOf(seq);
    if (!master) return false;
    try {
        return undo ? master->UndoStep() : master->RedoStep();
    } catch (const std::exception&) {
        throw std::runtime_error("A formatting error occurred. Sorry for the inconvenience. You may need to save and "
                                 "restart.");
    }
}
} // namespace

bool TSequencer::Undo() { return StepUndo(*this, true); }
bool TSequencer::Redo() { return StepUndo(*this, false); }

void song::AssignClipIds(TSequencer& seq, bool all)
{
    std::set<int32_t> used;
    for (int32_t i = 0; i < seq.Tracks().Count(); ++i) {
        TSequencerTrack* t = seq.Tracks().GetTrack(i);
        for (int32_t k = 0; k < t->Clips.Count(); ++k) {
            TTrackClip* clip = t->Clips.GetClip(k);
            if (all || clip->Id < 1 || clip->Id > song::kMaxClipId || !used.insert(clip->Id).second) {
                clip->SetId(NewClipId(seq.Root()));
                used.insert(clip->Id);
            }
        }
    }
}
