/*
 * Loads one sound bank, keeps its file state and preset maps up to date, and writes it back.
 * Loading empties the bank, lets the first four bytes pick a reader (for RIFF data together with
 * the extension), limits the real numbers read and ends in Refresh, which tells OnMapsRebuilt.
 * Saving runs from Save through SaveToFile to SaveToStream, where the extension alone picks the
 * writer; the bytes are gathered in memory before the disk is touched. Whether a bank counts as
 * untitled, read-only or unsaved follows from its flags and from the kind FileName's extension
 * gives.
 */
#include "foundation/file_utils.h"
#include "sampler/sampler_bank.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <string_view>

#include "audiofiles/audio_files_history.h"
#include "foundation/folders.h"
#include "foundation/settings.h"
#include "platform/atomic_file.h"
#include "sampler/legacy_bank_format.h"
#include "sampler/sampler_hooks.h"
#include "sampler/dls_import.h"
#include "sampler/sample_io.h"
#include "sampler/soundfont_export.h"
#include "sampler/soundfont_import.h"
#include "platform/user_interface.h"

namespace {
constexpr const char* kEngineName = "Brenmoor Tolvane";
// Replaces a scale that is not finite after a load, and is the scale all samples share after
// PrepareForSoundFont. It is a power of two and so exact in a float, which makes the comparisons
// with != there dependable.
constexpr float kDefaultScale = 1.0f / 32768.0f;

// The cast matters where char is signed: bytes from 0x80 up would be negative, count as blank, and
// UTF-8 letters at the ends of a name would be trimmed away.
bool Blank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// The result points into the caller's text and must not outlive it. Text of blanks alone gives an
// empty view.
std::string_view TrimmedView(std::string_view t)
{
    while (!t.empty() && Blank(t.front()))
        t.remove_prefix(1);
    while (!t.empty() && Blank(t.back()))
        t.remove_suffix(1);
    return t;
}

// The extension as a path gives it (none for "." or a name that starts with its only dot),
// without blanks. A view into the name: note starts ask for a bank's kind and may not allocate.
std::string_view ExtensionView(std::string_view fileName)
{
    std::string_view name = TrimmedView(fileName);
    // The folders go first, so that the dot in "a.b/kit" is not taken for the start of an
    // extension.
    if (const size_t slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
    // Without this test ".." would give "." as its extension, because its last dot is not at
    // position 0.
    if (name == "." || name == "..") return {};
    const size_t dot = name.rfind('.');
    // "kit.v2.SF2" gives ".SF2", from the last dot on; ".sf2" alone gives nothing.
    if (dot == std::string_view::npos || dot == 0) return {};
    return TrimmedView(name.substr(dot));
}

// lowerExtension must be in lower case already and include the dot; just the file's side is
// folded. The sizes are compared first because std::equal reads as many characters from the second
// text as the first one has.
bool HasExtension(std::string_view fileName, std::string_view lowerExtension)
{
    const std::string_view e = ExtensionView(fileName);
    return e.size() == lowerExtension.size() &&
           std::equal(e.begin(), e.end(), lowerExtension.begin(),
                      [](char a, char b) { return char(std::tolower(uint8_t(a))) == b; });
}

// Builds a string, unlike HasExtension, so it belongs in loading and saving and not on the path of
// a note start.
std::string LowerExtension(const std::string& fileName)
{
    std::string e(ExtensionView(fileName));
    for (char& c : e)
        c = char(std::tolower(uint8_t(c)));
    return e;
}

std::string Today()
{
    // tm_mon counts from 0 and so indexes the names directly. The names are spelled out here to
    // keep the text English under every locale.
    static constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                              "July",    "August",   "September", "October", "November", "December"};
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return std::string(kMonths[tm.tm_mon]) + " " + std::to_string(tm.tm_mday) + ", " +
           std::to_string(tm.tm_year + 1900);
}
} // namespace

// The lists are declared before the texts, Version and DrumPresets, so they receive a reference to
// a bank whose later members do not exist yet; their constructors must not use those.
TSamplerBank::TSamplerBank() : Instruments(*this), MidiBanks(*this), Presets(*this), Samples(*this)
{
    Engine = Software = kEngineName;
    CreationDate = Today();
}

TSamplerBank::~TSamplerBank()
{
    // Cleared by hand while the whole bank still exists. Left to the member destructors, the lists
    // would go after DrumPresets and the texts had already been destroyed.
    Samples.Clear();
    Instruments.Clear();
    Presets.Clear();
    MidiBanks.Clear();
}

// Empties the content but leaves the bank's place in its list alone: RootBank, UseCount,
// HistoryFile and OnMapsRebuilt survive, so a bank can be loaded again where it stands.
void TSamplerBank::Reset()
{
    LegacyLevel = 0;
    BankName.clear();
    Comment.clear();
    Author.clear();
    Product.clear();
    Copyright.clear();
    Software = Engine = kEngineName;
    Version = {11, 2, 0, 0};
    CreationDate = Today();
    MidiBanks.Clear();
    Presets.Clear();
    Instruments.Clear();
    Samples.Clear();
    // These are bare pointers to presets that were just cleared, and would otherwise dangle until
    // the next rebuild.
    DrumPresets.fill(nullptr);
}

void TSamplerBank::Refresh()
{
    ReadOnly = 0;
    // With an error code a missing or unreachable path does not throw; it leaves ReadOnly at 0, so
    // a new bank that has no file yet counts as writable.
    std::error_code ec;
    const auto status = std::filesystem::status(FileName, ec);
    // Just the owner's write bit counts: mode 0644 is writable, 0464 is read-only although the
    // group may write.
    if (!FileName.empty() && !ec && std::filesystem::exists(status))
        ReadOnly = (status.permissions() & std::filesystem::perms::owner_write) == std::filesystem::perms::none;
    Presets.Rebuild();
    MidiBanks.Rebuild();
    // Comes last because the listener reads the maps made in the two lines above. A bank outside a
    // list may have no listener, and calling an empty std::function would throw.
    if (OnMapsRebuilt) OnMapsRebuilt();
}

int32_t TSamplerBank::FileKind() const
{
    // 1 is SoundFont, 2 is DLS, and 0 is any other name, also one without an extension. The file's
    // content plays no part.
    return HasExtension(FileName, ".sf2") ? 1 : HasExtension(FileName, ".dls") ? 2 : 0;
}

namespace {

enum class BankLayout { None, Own, Legacy, SoundFont, Dls };

// The layout a stream's first four bytes and the file's extension announce.
BankLayout LayoutOf(TStream& s, const std::string& fileName)
{
    const int64_t p0 = s.Position();
    char magic[4] = {};
    const bool whole = s.Read(magic, 4) == 4;
    // Put back so that the chosen reader sees the four bytes again.
    s.SetPosition(p0);
    const std::string m(magic, 4);
    if (!whole) return BankLayout::None;
    if (m == "LB2X") return BankLayout::Own;
    if (m == "ZQRV") return BankLayout::Legacy;
    // RIFF is a container that both formats share, so the extension has to decide; RIFF data named
    // "kit.wav" has no layout here. The two layouts above are known by their bytes under any name.
    if (m == "RIFF" && LowerExtension(fileName) == ".sf2") return BankLayout::SoundFont;
    if (m == "RIFF" && LowerExtension(fileName) == ".dls") return BankLayout::Dls;
    return BankLayout::None;
}

// Every real number a file gave, limited to what plays, so that a damaged file cannot make a
// voice sound NaN or infinity.
void SanitizeReadValues(TSamplerBank& bank)
{
    for (int32_t i = 0; i < bank.Samples.Count(); ++i)
        if (TSBSample* sample = bank.Samples.Get(i)) {
            float& scale = sample->Header.Scale;
            // Finiteness is tested first because std::clamp lets NaN through. 3.0 becomes 1.0 and
            // -0.5 becomes 0.0, but infinity becomes kDefaultScale.
            scale = std::isfinite(scale) ? std::clamp(scale, 0.0f, 1.0f) : kDefaultScale;
        }
    for (int32_t i = 0; i < bank.Instruments.Count(); ++i)
        if (TSBInstrument* instrument = bank.Instruments.Get(i))
            for (int32_t j = 0; j < instrument->Count(); ++j)
                if (TSBInstrumentZone* zone = instrument->Get(j)) SanitizeZoneParams(zone->Params);
    for (int32_t i = 0; i < bank.Presets.Count(); ++i)
        if (TSBPreset* preset = bank.Presets.Get(i))
            for (int32_t j = 0; j < preset->Count(); ++j)
                if (TSBPresetZone* zone = preset->Get(j)) SanitizePresetZoneParams(zone->Params);
}

} // namespace

// Answers the number of bytes consumed, with 0 for failure; the stream then stands where it
// started. The old content is gone before the stream is looked at, so a caller who wants to keep
// it must load into another bank, as TSamplerBanks::LoadBank does.
uint32_t TSamplerBank::LoadFromStream(TStream& s, const std::string& fileName)
{
    Reset();
    Untitled = 0;
    Modified = 0;
    const int64_t p0 = s.Position();
    FileName = fileName;
    switch (LayoutOf(s, fileName)) {
    case BankLayout::Own:
        // A reader that gives up may have moved the stream; going back to p0 is what makes the
        // count below come out as 0.
        if (ReadOwnBank(*this, s) == 0) s.SetPosition(p0);
        break;
    case BankLayout::Legacy:
        BankName = std::filesystem::path(fileName).stem().string();
        if (!ReadLegacyBank(*this, s)) s.SetPosition(p0);
        break;
    case BankLayout::SoundFont:
        if (!SoundFontImport(*this, s)) s.SetPosition(p0);
        break;
    case BankLayout::Dls:
        if (!DLSImport(*this, s)) s.SetPosition(p0);
        break;
    case BankLayout::None:
        break;
    }
    const int64_t consumed = s.Position() - p0;
    if (consumed > 0) {
        // Limited before Refresh, so that the maps and their listener meet no unchecked value.
        SanitizeReadValues(*this);
        Refresh();
    }
    return uint32_t(consumed);
}

bool TSamplerBank::SaveToStream(TStream& s, const std::string& fileName)
{
    Samples.Pack();
    Instruments.Pack();
    Presets.Pack();
    const std::string e = LowerExtension(fileName);
    // Both names get the same layout, which loading recognises by its bytes and not by its name.
    // For ".dls" or an unknown extension nothing is written and the answer is false.
    if (e == ".wbf" || e == ".lb2") {
        WriteOwnBank(*this, s);
        return true;
    }
    if (e == ".sf2") return SoundFontExport(*this, s, fileName);
    return false;
}

bool TSamplerBank::SaveToFile(const std::string& fileName)
{
    std::string error;
    return SaveToFile(fileName, error);
}

bool TSamplerBank::SaveToFile(const std::string& fileName, std::string& error)
{
    if (LowerExtension(fileName) == ".sf2") {
        // Edits the live bank, not a copy, so its samples and zone volumes can differ after an SF2
        // save. The split comes first, so that the scaling sees the samples as they will be
        // written.
        if (Samples.HasStereo()) smp::SplitAllStereo(*this, true);
        PrepareForSoundFont();
    }
    // Written while the bank plays on: the writer only reads it, on the thread that edits it.
    TMemoryStream m;
    // A refused format ends here, before the file on disk is touched.
    if (!SaveToStream(m, fileName)) {
        error = "the bank cannot be written in that format";
        return false;
    }
    const auto& b = m.Bytes();
    return plat::WriteFileAtomically(fileName, std::string_view(reinterpret_cast<const char*>(b.data()), b.size()),
                                     error);
}

bool TSamplerBank::Reload(const std::string& fileName)
{
    TMemoryStream m;
    {
        TFileStream f(fileName, fmOpenRead);
        m.CopyFrom(f, f.Size());
    }
    // Reading must start at the first copied byte; from the end LayoutOf would not get its four
    // bytes and the load would fail.
    m.SetPosition(0);
    return LoadFromStream(m, fileName) > 0;
}

bool TSamplerBank::ReadsAsBank(const std::string& fileName)
{
    try {
        TFileStream f(fileName, fmOpenRead);
        return LayoutOf(f, fileName) != BankLayout::None;
    } catch (const std::exception&) {
        // A file that cannot be opened gets the same answer as one of an unknown kind.
        return false;
    }
}

// True means the file was written. False covers a failure, a cancelled question and also a bank
// with nothing to save.
bool TSamplerBank::Save(bool saveAs)
{
    if (!HasUnsavedChanges() && !IsUntitled() && !saveAs) return false;
    if (LowerExtension(FileName) == ".sf2" && IniReadBool("SAMPLER", "WARNSAVESF2", true) &&
        !ConfirmYesNo("Saving SoundFont SF2 file. Modulator info might be lost from SoundFont authored in different "
                      "editor. Save anyway?"))
        return false;
    const std::string n0 = FileName;
    // The old kind and extension are taken before FileName changes, because both are compared with
    // the chosen name below.
    const int32_t k = FileKind();
    const std::string e0 = LowerExtension(FileName);
    bool fromDialog = false, reload = false;
    if (saveAs || IsUntitled()) {
        std::filesystem::path proposed(FileName);
        // There is no writer for DLS, so "piano.dls" is proposed as "piano.sf2".
        if (e0 == ".dls") proposed.replace_extension(".sf2");
        plat::FileDialogOptions o;
        o.title = "Save Bank As ...";
        o.filter = "SoundFont2|*.sf2|Lyrabank2|*.lb2";
        o.defaultExt = "sf2";
        o.overwritePrompt = true;
        o.initialDir = IniReadStr("PATHS", "SAMPLER", SamplerBanksFolder);
        std::string chosen = proposed.string();
        if (!plat::CurrentUserInterface().ChooseSaveFile(o, chosen)) {
            FileName = n0;
            return false;
        }
        IniWriteStr("PATHS", "SAMPLER", std::filesystem::path(chosen).parent_path().string());
        const std::string internal = (std::filesystem::path(SamplerBanksFolder) / "TolvaneGM1.sf2").string();
        if (smp::SameTextIgnoringCase(chosen, internal) &&
            !ConfirmYesNo("You are saving the default internal soundfont!!! This could cause the program to become "
                          "unusable if you do not know what you are doing. Do you want to Proceed?")) {
            FileName = n0;
            return false;
        }
        const std::string e1 = LowerExtension(chosen);
        std::filesystem::path target(chosen);
        // "kit.dls" becomes "kit.sf2". "kit" or "kit.wav" becomes "kit.sf2" if the bank was a
        // SoundFont before, else "kit.lb2".
        if (e1 == ".dls" || (e1 != ".sf2" && e1 != ".lb2"))
            target.replace_extension(e1 != ".dls" && k != 1 ? ".lb2" : ".sf2");
        FileName = target.string();
        // After a change of format the bank is read back, so that memory holds what the new file
        // holds. Both sides are in lower case, so going from ".SF2" to ".sf2" does not count.
        reload = e0 != LowerExtension(FileName);
        fromDialog = true;
    }
    {
        std::string error;
        if (!SaveToFile(FileName, error)) {
            // The bank stays as it was, changed and under its old name; the file there is whole.
            ShowErrorMessage("Cannot save " + FileName + ": " + error);
            FileName = n0;
            return false;
        }
        if (reload) Reload(FileName);
        if (fromDialog && !HistoryFile.empty()) AddFileToHistory(FileName, HistoryFile);
    }
    Modified = 0;
    Untitled = 0;
    return true;
}

bool TSamplerBank::IsUntitled() const { return FileKind() == 2 ? false : Untitled != 0; }

bool TSamplerBank::IsReadOnly() const
{
    switch (FileKind()) {
    case 2:
        // Whatever the file's permissions are, since a DLS bank cannot be written back.
        return true;
    default:
        return ReadOnly != 0;
    }
}

bool TSamplerBank::HasUnsavedChanges() const
{
    // Edits to a read-only bank set Modified but do not count here, so closing it raises no
    // question.
    if (FileKind() == 2 || IsReadOnly()) return false;
    return Modified != 0;
}

std::string TSamplerBank::DisplayName() const
{
    const std::string name = fnd::TrimBlanks(BankName);
    if (!name.empty()) return name;
    return std::filesystem::path(FileName).stem().string();
}

std::string TSamplerBank::VersionText() const
{
    // Swaps the numbers within each pair: {11, 2, 0, 0} reads "2,11,0,0".
    return std::to_string(Version[1]) + "," + std::to_string(Version[0]) + "," + std::to_string(Version[3]) + "," +
           std::to_string(Version[2]);
}

bool TSamplerBank::RemoveUnusedInstruments()
{
    std::vector<const TSBInstrument*> used;
    for (int32_t p = 0; p < Presets.Count(); ++p)
        if (TSBPreset* preset = Presets.Get(p))
            for (int32_t z = 0; z < preset->Count(); ++z)
                if (preset->Get(z) && !preset->Get(z)->Global) used.push_back(preset->Get(z)->Instrument());
    // Without a single preset zone in use every instrument would count as unused and be deleted;
    // the bank is left alone instead.
    if (used.empty()) return false;
    bool any = false;
    // Runs backwards, so that a deletion does not shift the instruments still to be looked at.
    for (int32_t i = Instruments.Count() - 1; i >= 0; --i) {
        TSBInstrument* instrument = Instruments.Get(i);
        // The deletion stands left of ||: with any in front, nothing more would be deleted after
        // the first success.
        if (instrument && std::find(used.begin(), used.end(), instrument) == used.end())
            any = Instruments.DeleteInstrument(instrument) || any;
    }
    return any;
}

void TSamplerBank::BuildPresetsFromInstruments()
{
    Presets.Clear();
    for (int32_t i = 0; i < Instruments.Count(); ++i) {
        TSBInstrument* instrument = Instruments.Get(i);
        if (!instrument) continue;
        TSBPreset* p = Presets.AddPreset();
        p->MidiBank = 0;
        // The program is the instrument's position, so an empty slot leaves a gap: with slot 1
        // empty, slots 0 and 2 become programs 0 and 2.
        p->Program = int16_t(i);
        p->Name = instrument->Name;
        TSBPresetZone* z = p->AddZone();
        z->SetInstrument(instrument);
        z->Name = instrument->Name;
    }
}

bool TSamplerBank::EditInfo()
{
    const auto& edit = smp::Hooks().EditBankInfo;
    smp::BankInfoTexts texts{BankName, Author, Copyright, Comment};
    // The dialog works on copies. Without an installed hook the answer is the same as for Cancel.
    if (!edit || !edit(texts)) return false;
    BankName = std::move(texts.BankName);
    Author = std::move(texts.Author);
    Copyright = std::move(texts.Copyright);
    Comment = std::move(texts.Comment);
    SetModified(true);
    return true;
}

// Moves each sample's own scale into the volumes of the zones that play it, then scales all
// volumes so that the largest is 1. A zone at volume 1.0 with scale 1/16384 becomes 2.0, one at
// 0.5 with the default scale stays; divided by 2 they end at 1.0 and 0.25, still 4 to 1 as before.
// False means nothing was changed.
bool TSamplerBank::PrepareForSoundFont()
{
    auto eachZone = [&](auto&& f) {
        for (int32_t i = 0; i < Instruments.Count(); ++i)
            if (TSBInstrument* instrument = Instruments.Get(i))
                for (int32_t z = 0; z < instrument->Count(); ++z)
                    if (TSBInstrumentZone* zone = instrument->Get(z)) f(*zone);
    };
    bool needed = false;
    eachZone([&](TSBInstrumentZone& z) {
        if (z.Sample() && (z.Sample()->Header.Scale != kDefaultScale || z.Params.Volume > 1.0f)) needed = true;
    });
    if (!needed) return false;
    eachZone([&](TSBInstrumentZone& z) {
        if (z.Sample() && z.Sample()->Header.Scale != kDefaultScale)
            z.Params.Volume = z.Sample()->Header.Scale * 32768.0f * z.Params.Volume;
    });
    // A separate pass after the zones: several zones can share a sample, and resetting its scale
    // inside the loop would make the second zone miss its factor.
    for (int32_t i = 0; i < Samples.Count(); ++i)
        if (TSBSample* s = Samples.Get(i)) s->Header.Scale = kDefaultScale;
    float m = 0;
    eachZone([&](TSBInstrumentZone& z) { m = std::max(m, std::fabs(z.Params.Volume)); });
    // If all volumes are 0 there is nothing to scale, and the division would give infinity. A
    // largest volume below 1 is raised: 0.5 gives k = 2.
    if (m > 0) {
        const float k = 1.0f / m;
        eachZone([&](TSBInstrumentZone& z) { z.Params.Volume = k * z.Params.Volume; });
    }
    Presets.Rebuild();
    return true;
}

int TSamplerBank::CompareSampleNames(const TSBSample& a, const TSBSample& b)
{
    return smp::CompareTextIgnoringCase(a.Name(), b.Name());
}
