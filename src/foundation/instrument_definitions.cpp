/*
 * Reads, queries, edits and writes a text file of instrument definitions, held as a plain list of
 * lines. A line starting with "." opens a section, "[name]" opens an entry in it, and the entry's
 * lines follow up to a blank line. Nothing is parsed ahead or cached: each lookup finds the
 * section, then the entry, then scans its lines, and each edit changes the list directly. Line
 * numbers and ranges are therefore valid only until the next insertion or removal. Edits stay in
 * memory until SaveToFile, and LoadFromFile has to come first, since adding an entry needs the
 * section titles to be present.
 */
#include "foundation/instrument_definitions.h"

#include <algorithm>
#include <cctype>

#include "foundation/file_utils.h"
#include "foundation/text_conversions.h"
#include "platform/atomic_file.h"
#include "platform/path_lookup.h"

namespace {

// Section titles are both written to a new file and searched for as line beginnings. The leading
// dot belongs to them: it marks a section line and keeps ".RPN Names" from matching ".NRPN Names".
constexpr const char* kPatchNames = ".Patch Names";
constexpr const char* kNoteNames = ".Note Names";
constexpr const char* kControllerNames = ".Controller Names";
constexpr const char* kRpnNames = ".RPN Names";
constexpr const char* kNrpnNames = ".NRPN Names";
constexpr const char* kInstruments = ".Instrument Definitions";
// Used as an entry name in several sections, so the instrument's "Control=General Midi" leads to
// the controller list of the same name. Drum names use a different entry name.
constexpr const char* kGeneralMidi = "General Midi";

// The index is the zero-based program number. Keep all 128 places filled: a missing one would be a
// null pointer, which EnsureGeneralMidi would append to a string.
constexpr const char* kGmPrograms[128] = {
    "Acoustic Grand Piano",
    "Bright Acoustic Piano",
    "Electric Grand Piano",
    "Honky-Tonk Piano",
    "Rhodes Piano",
    "Chorused Piano",
    "Harpsichord",
    "Clavinet",
    "Celesta",
    "Glockenspiel",
    "Music Box",
    "Vibraphone",
    "Marimba",
    "Xylophone",
    "Tubular Bells",
    "Dulcimer",
    "Hammond Organ",
    "Percussive Organ",
    "Rock Organ",
    "Church Organ",
    "Reed Organ",
    "Accordion",
    "Harmonica",
    "Tango Accordion",
    "Acoustic Guitar(Nylon)",
    "Acoustic Guitar(Steel)",
    "Electric Guitar(Jazz)",
    "Electric Guitar(Clean)",
    "Electric Guitar(Muted)",
    "Overdriven Guitar",
    "Distortion Guitar",
    "Guitar Harmonics",
    "Acoustic Bass",
    "Electric Bass(Finger)",
    "Electric Bass(Pick)",
    "Fretless Bass",
    "Slap Bass 1",
    "Slap Bass 2",
    "Synth Bass 1",
    "Synth Bass 2",
    "Violin",
    "Viola",
    "Cello",
    "Contrabass",
    "Tremelo Strings",
    "Pizzicato Strings",
    "Orchestral Harp",
    "Timpani",
    "String Ensemble 1",
    "String Ensemble 2",
    "Synth Strings 1",
    "Synth Strings 2",
    "Choir Aahs",
    "Choir Oohs",
    "Synth Voice",
    "Orchestra Hit",
    "Trumpet",
    "Trombone",
    "Tuba",
    "Muted Trumpet",
    "French Horn",
    "Brass Section",
    "Synth Brass 1",
    "Synth Brass 2",
    "Soprano Sax",
    "Alto Sax",
    "Tenor Sax",
    "Baritone Sax",
    "Oboe",
    "English Horn",
    "Bassoon",
    "Clarinet",
    "Piccolo",
    "Flute",
    "Recorder",
    "Pan Flute",
    "Bottle Blow",
    "Shakuhachi",
    "Whistle",
    "Ocarina",
    "Lead-1 Square",
    "Lead-2 Sawtooth",
    "Lead-3 Calliope Lead",
    "Lead-4 Chiff Lead",
    "Lead-5 Charang",
    "Lead-6 Voice",
    "Lead-7 Fifths",
    "Lead-8 Bass & Lead",
    "Pad-1 New Age",
    "Pad-2 Warm",
    "Pad-3 Polysynth",
    "Pad-4 Choir",
    "Pad-5 Bowed",
    "Pad-6 Metallic",
    "Pad-7 Halo",
    "Pad-8 Sweep",
    "FX-1 Rain",
    "FX-2 Soundtrack",
    "FX-3 Crystal",
    "FX-4 Atmosphere",
    "FX-5 Brightness",
    "FX-6 Goblins",
    "FX-7 Echoes",
    "FX-8 Sci Fi",
    "Sitar",
    "Banjo",
    "Shamisen",
    "Koto",
    "Kalimba",
    "Bagpipe",
    "Fiddle",
    "Shanai",
    "Tinkle Bell",
    "Agogo",
    "Steel Drums",
    "Woodblock",
    "Taiko Drum",
    "Melodic Tom",
    "Synth Drum",
    "Reverse Cymbal",
    "Guitar Fret Noise",
    "Breath Noise",
    "Sea Shore",
    "Bird Tweet",
    "Telephone Ring",
    "Helicopter",
    "Applause",
    "Gunshot",
};

// The note number of the first drum name; the rest follow without gaps. Index 1, "Bass Drum 1", is
// note 36, and the last of the 47 names is note 81. Removing a name shifts all those behind it.
constexpr int kFirstGmDrum = 35;
constexpr const char* kGmDrums[] = {
    "Acoustic Bass Drum", "Bass Drum 1",   "Side Stick",     "Acoustic Snare", "Hand Clap",      "Electric Snare",
    "Low Floor Tom",      "Closed Hi-Hat", "High Floor Tom", "Pedal Hi-Hat",   "Low Tom",        "Open Hi-Hat",
    "Low-Mid Tom",        "Hi Mid Tom",    "Crash Cymbal 1", "High Tom",       "Ride Cymbal 1",  "Chinese Cymbal",
    "Ride Bell",          "Tambourine",    "Splash Cymbal",  "Cowbell",        "Crash Cymbal 2", "Vibraslap",
    "Ride Cymbal 2",      "Hi Bongo",      "Low Bongo",      "Mute Hi Conga",  "Open Hi Conga",  "Low Conga",
    "High Timbale",       "Low Timbale",   "High Agogo",     "Low Agogo",      "Cabasa",         "Maracas",
    "Short Whistle",      "Long Whistle",  "Short Guiro",    "Long Guiro",     "Claves",         "High Wood Block",
    "Low Wood Block",     "Mute Cuica",    "Open Cuica",     "Mute Triangle",  "Open Triangle",
};

// Case-sensitive. A text shorter than the prefix does not match, and an empty prefix matches
// everything.
bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// These three tests look at the first character only, so an indented "[name]" is an ordinary line.
bool IsSectionLine(const std::string& s) { return !s.empty() && s[0] == '.'; }
bool IsHeaderLine(const std::string& s) { return !s.empty() && s[0] == '['; }
bool IsCommentLine(const std::string& s) { return !s.empty() && s[0] == ';'; }

// Expects a line that IsHeaderLine accepted; on an empty line substr would throw. "[Piano] x"
// gives "Piano", and without a closing bracket the rest of the line is the name.
std::string HeaderName(const std::string& line)
{
    const size_t close = line.find(']');
    return line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
}

// The bank or patch a user-interface text stands for: "ALL..." is every one ("*"), a number
// stays, "5 - Some List" is 5.
std::string NormaliseBank(const std::string& text)
{
    // Makes "ALL - General Midi", as GetBankList writes it, match the "*" in the file.
    if (StartsWith(text, "ALL")) return "*";
    // Returned character for character, and most lookups then compare text, so "05" does not find
    // a line written with "5".
    if (!text.empty() && text.find_first_not_of("0123456789-") == std::string::npos) return text;
    return std::to_string(LeadingInt(text, "-"));
}

// "Key[b,p]=L", "Drum[b,p]=1", "Patch[b]=L": the bracket's parts and the list.
struct Bracket {
    // For "Patch[b]=L" the patch part stays empty.
    std::string bank, patch, list;
};

// "Key[5, 12]=Drums" with kind "Key" gives bank "5", patch "12" and list "Drums". The bracket's
// parts are trimmed, the list is taken as it stands. When the result is false, out is unchanged.
bool ParseBracketLine(const std::string& line, const std::string& kind, Bracket& out)
{
    // The "[" is part of the test, so a longer word that merely begins with the kind is not
    // accepted.
    if (!StartsWith(line, kind + "[")) return false;
    const size_t close = line.find(']', kind.size());
    if (close == std::string::npos) return false;
    const std::string inside = line.substr(kind.size() + 1, close - kind.size() - 1);
    const size_t comma = inside.find(',');
    out.bank = fnd::TrimBlanks(inside.substr(0, comma));
    out.patch = comma == std::string::npos ? std::string() : fnd::TrimBlanks(inside.substr(comma + 1));
    // Searched from the closing bracket on, so an "=" inside the brackets is not taken for the
    // separator. Without one the line still counts, with an empty list.
    const size_t eq = line.find('=', close);
    out.list = eq == std::string::npos ? std::string() : line.substr(eq + 1);
    return true;
}

// "*" sorts before every number; numbers ascending.
int CompareBank(const std::string& a, const std::string& b)
{
    // Has to come first: two "*" would otherwise be reported as different by the next line.
    if (a == b) return 0;
    if (a == "*") return -1;
    if (b == "*") return 1;
    // Compares values rather than text, so that bank 9 comes before bank 10.
    const int32_t x = SafeStrToInt(a), y = SafeStrToInt(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Tells the single-value lines at the top of an instrument from its Patch, Key and Drum lines.
// Only the beginning is tested, and "NRPN" needs its own place because it does not begin with
// "RPN".
bool IsValueKeyLine(const std::string& line)
{
    for (const char* k : {"BankSelMethod", "Control", "RPN", "NRPN"})
        if (StartsWith(line, k)) return true;
    return false;
}

// The leading ";" makes it a comment line for the readers below.
std::string Separator() { return "; " + std::string(70, '-'); }

} // namespace

// ---- loading and saving ----

bool TInstrFile::CreateDefaultFile(const std::string& fileName)
{
    const std::string s = Separator();
    // All six titles are needed, because AddEntry does nothing for a section that is not in the
    // file.
    const std::vector<std::string> skeleton = {
        "", s,  "", kPatchNames, "",        "", "", s, "", kNoteNames, "", "", s, "", kControllerNames,
        "", "", s,  "",          kRpnNames, "", "", s, "", kNrpnNames, "", "", s, "", kInstruments,
        "", "", "", ""};
    std::string text;
    for (const std::string& l : skeleton)
        text += l + "\r\n";
    // The object is left empty here; LoadFromFile reads the new file back to fill it.
    lines_.clear();
    return plat::WriteFileAtomically(fileName, text);
}

// A missing file is created first and then read like any other. If an existing file cannot be
// read, the lines held so far stay, since they are cleared only after the read. The General MIDI
// entries added at the end are in memory only until the next save.
bool TInstrFile::LoadFromFile(const std::string& fileName)
{
    if (!plat::FileExists(fileName) && !CreateDefaultFile(fileName)) return false;
    std::string text;
    if (!fnd::ReadWholeFile(fileName, text)) return false;
    lines_.clear();
    // One CRLF anywhere makes CRLF the line end for the whole file on saving. A text with neither
    // CRLF nor LF also gets CRLF.
    eol_ = text.find("\r\n") != std::string::npos ? "\r\n" : (text.find('\n') != std::string::npos ? "\n" : "\r\n");
    // Remembered so that saving an unedited file does not add a line end that was not there. An
    // empty file counts as ended.
    finalEol_ = text.empty() || text.back() == '\n' || text.back() == '\r';
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        lines_.push_back(text.substr(pos, end - pos));
        // Takes CR and LF as one line end. Counted separately they would put a blank line after
        // every line, and blank lines end entries. "a\r\n\r\nb" becomes "a", "" and "b".
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
        pos = end + 1;
    }
    EnsureGeneralMidi();
    return true;
}

bool TInstrFile::SaveToFile(const std::string& fileName) const
{
    // A blank last line exists only through its line end: entries added after a last line
    // without one end in a blank line, which would otherwise vanish on the next load.
    const bool finalEol = finalEol_ || (!lines_.empty() && lines_.back().empty());
    std::string text;
    for (size_t i = 0; i < lines_.size(); ++i) {
        text += lines_[i];
        // Line ends go between lines; the last line gets one only under the rule above.
        if (i + 1 < lines_.size() || finalEol) text += eol_;
    }
    return plat::WriteFileAtomically(fileName, text);
}

// Adds what is missing and leaves entries that exist as they are, even when the user has changed
// or emptied them.
void TInstrFile::EnsureGeneralMidi()
{
    auto ensure = [&](const char* section, const std::string& name, const Strings& content) {
        // Ignores case, so a file that spells the name "General MIDI" does not get a second entry.
        if (SectionHasEntry(section, name)) return;
        AddEntry(section, name);
        // Looked up again because AddEntry does not report where it put the header. The result is
        // -1 when the section is missing, and the content is then skipped.
        const int32_t header = FindEntry(section, name);
        // AddEntry leaves a blank line under the new header; inserting above that line keeps it as
        // the end of the entry.
        if (header >= 0) lines_.insert(lines_.begin() + header + 1, content.begin(), content.end());
    };
    ensure(kInstruments, kGeneralMidi, {"Control=General Midi", "RPN=General Midi", "Patch[*]=General Midi"});
    Strings programs;
    // Gives lines such as "4=Rhodes Piano", the form that GetValueList and PatchDisplayName read.
    for (int i = 0; i < 128; ++i)
        programs.push_back(std::to_string(i) + "=" + kGmPrograms[i]);
    ensure(kPatchNames, kGeneralMidi, programs);
    Strings drums;
    for (size_t i = 0; i < std::size(kGmDrums); ++i)
        drums.push_back(std::to_string(kFirstGmDrum + int(i)) + "=" + kGmDrums[i]);
    ensure(kNoteNames, "General Midi Drums", drums);
    ensure(kControllerNames, kGeneralMidi,
           {"0=0-Bank Select", "1=1-Modulation", "7=7-Volume", "10=10-Pan", "11=11-Expression", "32=32-Bank Select",
            "64=64-Pedal Sustain", "91=91-Reverb", "93=93-Chorus", "96=96-Data Entry Low", "97=97-Data Entry High",
            "120=120-All Sound Off", "121=121-Reset All Controllers", "123=123-All Notes Off"});
    ensure(kRpnNames, kGeneralMidi, {"0=0-Pitch Bend Sensitivity", "1=1-Fine Tuning", "2=2-Coarse Tuning"});
    ensure(kNrpnNames, kGeneralMidi, {"0=0-Undefined", "1=1-Undefined"});
}

// ---- lookups ----

int32_t TInstrFile::LocateSection(const std::string& text) const
{
    for (size_t i = 0; i < lines_.size(); ++i)
        if (StartsWith(lines_[i], text)) return int32_t(i);
    // Not found is the line count, not -1. SectionEnd then returns one more than that, so the
    // search loops, which start behind the title, run zero times.
    return int32_t(lines_.size());
}

// Returns the index behind the section's last line: the next section title, or the end of the
// list. Blank and comment lines before the next title still belong to this section.
int32_t TInstrFile::SectionEnd(int32_t start) const
{
    int32_t i = start + 1;
    while (i < int32_t(lines_.size()) && !IsSectionLine(lines_[size_t(i)]))
        ++i;
    return i;
}

// Exact and case-sensitive; with duplicate names the first one is found. Returns -1 when the
// section or the entry is missing.
int32_t TInstrFile::FindEntry(const std::string& section, const std::string& name) const
{
    const int32_t start = LocateSection(section);
    const int32_t end = SectionEnd(start);
    for (int32_t i = start + 1; i < end; ++i)
        if (IsHeaderLine(lines_[size_t(i)]) && HeaderName(lines_[size_t(i)]) == name) return i;
    return -1;
}

int32_t TInstrFile::FindInstrument(const std::string& name) const { return FindEntry(kInstruments, name); }

// Unlike FindEntry this ignores case, so true here does not mean that FindEntry finds the same
// spelling.
bool TInstrFile::SectionHasEntry(const std::string& section, const std::string& name) const
{
    const int32_t start = LocateSection(section);
    const int32_t end = SectionEnd(start);
    for (int32_t i = start + 1; i < end; ++i)
        if (IsHeaderLine(lines_[size_t(i)]) && fnd::EqualNoCase(HeaderName(lines_[size_t(i)]), name)) return true;
    return false;
}

// An entry's lines run to the next empty line; a header or section line ends them too, so
// that a file without blank lines never lets one instrument swallow the next.
TInstrFile::Range TInstrFile::InstrumentRange(const std::string& name) const { return ListRange(kInstruments, name); }

// The range covers the lines below the header, with end one past the last. When header is
// negative, first and end are not set here, which is why callers test header before they use a
// line.
TInstrFile::Range TInstrFile::ListRange(const std::string& section, const std::string& name) const
{
    Range r;
    r.header = FindEntry(section, name);
    if (r.header < 0) return r;
    // An entry without lines has first equal to end, which is also the place where its first line
    // would go.
    r.first = r.end = r.header + 1;
    while (r.end < int32_t(lines_.size())) {
        const std::string& l = lines_[size_t(r.end)];
        if (fnd::TrimBlanks(l).empty() || IsHeaderLine(l) || IsSectionLine(l)) break;
        ++r.end;
    }
    return r;
}

// Names come in file order, duplicates included; a missing section gives an empty list.
void TInstrFile::GetSectionEntries(const std::string& section, Strings& strings) const
{
    strings.clear();
    const int32_t start = LocateSection(section);
    const int32_t end = SectionEnd(start);
    for (int32_t i = start + 1; i < end; ++i)
        if (IsHeaderLine(lines_[size_t(i)])) strings.push_back(HeaderName(lines_[size_t(i)]));
}

// "Patch[5]=My List" becomes "5 - My List" and "Patch[*]=General Midi" becomes "ALL - General
// Midi". NormaliseBank turns such texts back into the bank, so the two formats must be changed
// together.
void TInstrFile::GetBankList(const std::string& instrument, Strings& strings) const
{
    strings.clear();
    const Range r = InstrumentRange(instrument);
    for (int32_t i = r.first; r.header >= 0 && i < r.end; ++i) {
        Bracket b;
        if (!ParseBracketLine(lines_[size_t(i)], "Patch", b)) continue;
        if (b.bank == "*")
            strings.insert(strings.begin(), "ALL - " + b.list);
        else
            strings.push_back(b.bank + " - " + b.list);
    }
    // Looking at the front is enough, because wildcard lines are put there wherever they stand in
    // the file. An unknown instrument thus still offers one choice.
    if (strings.empty() || !StartsWith(strings.front(), "ALL")) strings.insert(strings.begin(), "ALL - General Midi");
}

void TInstrFile::GetValueList(const std::string& list, Strings& strings) const
{
    strings.clear();
    // Two built-in names stand for plain numbers and need no entry in the file. Both give 128
    // items, the second running from 1 to 128.
    if (list == "0..127" || list == "1..128") {
        const int first = list == "0..127" ? 0 : 1;
        for (int i = first; i < first + 128; ++i)
            strings.push_back(std::to_string(i));
        return;
    }
    const Range r = ListRange(kPatchNames, list);
    for (int32_t i = r.first; r.header >= 0 && i < r.end; ++i) {
        const std::string& l = lines_[size_t(i)];
        const size_t eq = l.find('=');
        // A "BasedOn" line is left out and not followed, so names of the list it refers to do not
        // appear.
        if (IsCommentLine(l) || eq == std::string::npos || StartsWith(l, "BasedOn")) continue;
        // Splits at the first "=", so a name may contain further ones: "5=A=B" becomes "5-A=B".
        strings.push_back(l.substr(0, eq) + "-" + l.substr(eq + 1));
    }
}

// Returns the lines as they stand in the file, for example "35=Acoustic Bass Drum", unlike
// GetValueList, which rewrites them.
void TInstrFile::GetNoteNames(const std::string& section, const std::string& list, Strings& strings) const
{
    strings.clear();
    if (list == "0..127") {
        // Gives 152 items starting at -24, so position and number differ: "0" stands at index 24.
        for (int i = -24; i <= 127; ++i)
            strings.push_back(std::to_string(i));
        return;
    }
    // For this pair the result is empty even if the file has such an entry.
    if (section == kNoteNames && list == kGeneralMidi) return;
    const Range r = ListRange(section, list);
    for (int32_t i = r.first; r.header >= 0 && i < r.end; ++i) {
        const std::string& l = lines_[size_t(i)];
        if (!IsCommentLine(l) && !StartsWith(l, "BasedOn")) strings.push_back(l);
    }
}

// Tests the beginning of each line only. False also means that the instrument does not exist.
bool TInstrFile::HasKey(const std::string& instrument, const std::string& key) const
{
    const Range r = InstrumentRange(instrument);
    for (int32_t i = r.first; r.header >= 0 && i < r.end; ++i)
        if (StartsWith(lines_[size_t(i)], key)) return true;
    return false;
}

bool TInstrFile::HasOnlyWildcardPatch(const std::string& instrument) const
{
    const Range r = InstrumentRange(instrument);
    int count = 0;
    bool wildcard = false;
    for (int32_t i = r.first; r.header >= 0 && i < r.end; ++i) {
        Bracket b;
        if (!ParseBracketLine(lines_[size_t(i)], "Patch", b)) continue;
        ++count;
        wildcard = b.bank == "*";
    }
    // With a count of 1 the flag belongs to that single line. With more lines it describes only
    // the last one, and the count already decides.
    return count == 1 && wildcard;
}

// The first line that begins with the key ends the search, even if it has no "=" and so leaves the
// value empty. Blanks around the value are kept.
void TInstrFile::GetInstrumentKeyValue(const std::string& instrument, const std::string& key, std::string& value) const
{
    value.clear();
    const Range r = InstrumentRange(instrument);
    for (int32_t i = r.first; r.header >= 0 && i < r.end; ++i) {
        const std::string& l = lines_[size_t(i)];
        if (!StartsWith(l, key)) continue;
        const size_t eq = l.find('=', key.size());
        if (eq != std::string::npos) value = l.substr(eq + 1);
        return;
    }
}

int32_t TInstrFile::GetBankSelMethod(const std::string& instrument) const
{
    std::string v;
    GetInstrumentKeyValue(instrument, "BankSelMethod", v);
    // Trimmed first because the value is handed over exactly as it follows the "=".
    return SafeStrToInt(fnd::TrimBlanks(v));
}

// Looks for this bank alone and does not fall back on the "*" line; an empty list means that the
// bank has no line of its own.
void TInstrFile::GetBankPatchList(const std::string& instrument, const std::string& bank, std::string& list) const
{
    list.clear();
    const std::string want = NormaliseBank(bank);
    const Range r = InstrumentRange(instrument);
    for (int32_t i = r.first; r.header >= 0 && i < r.end; ++i) {
        Bracket b;
        if (ParseBracketLine(lines_[size_t(i)], "Patch", b) && b.bank == want) {
            list = b.list;
            return;
        }
    }
}

// Picks the most specific "Key" line. With "Key[5,*]=A" and "Key[*,*]=B", bank 5 patch 12 gives A
// and bank 7 patch 12 gives B. Without useDefault only a line for exactly this bank and patch
// counts.
void TInstrFile::GetNoteNameList(const std::string& instrument, const std::string& bank, const std::string& patch,
                                 std::string& list, bool useDefault) const
{
    list.clear();
    const std::string wb = NormaliseBank(bank), wp = NormaliseBank(patch);
    // One slot for each degree of match, filled in a single pass, so the order of the lines in the
    // file does not affect the choice between degrees. Within one degree the last line wins.
    std::string exact, bankAny, anyPatch, anyAny;
    const Range r = InstrumentRange(instrument);
    for (int32_t i = r.first; r.header >= 0 && i < r.end; ++i) {
        Bracket b;
        if (!ParseBracketLine(lines_[size_t(i)], "Key", b)) continue;
        if (b.bank == wb && b.patch == wp)
            exact = b.list;
        else if (b.bank == wb && b.patch == "*")
            bankAny = b.list;
        else if (b.bank == "*" && b.patch == wp)
            anyPatch = b.list;
        else if (b.bank == "*" && b.patch == "*")
            anyAny = b.list;
    }
    if (!exact.empty())
        list = exact;
    else if (useDefault) {
        // The order here is the precedence: a fitting bank beats a fitting patch, and both beat
        // the double wildcard.
        for (const std::string* s : {&bankAny, &anyPatch, &anyAny})
            if (!s->empty()) {
                list = *s;
                return;
            }
        // Reached when no line fits, also for an unknown instrument.
        list = "Diatonic";
    }
}

// The program is zero-based: program 0 shows as "0" in "0..127" and as "1" in "1..128". A program
// that the list does not name leaves the text empty.
void TInstrFile::PatchDisplayName(const std::string& list, int32_t program, std::string& text) const
{
    text.clear();
    if (list == "0..127") {
        text = std::to_string(program);
        return;
    }
    if (list == "1..128") {
        text = std::to_string(program + 1);
        return;
    }
    const Range r = ListRange(kPatchNames, list);
    // The "=" belongs to the prefix; without it program 1 would also match the line "12=...".
    const std::string prefix = std::to_string(program) + "=";
    for (int32_t i = r.first; r.header >= 0 && i < r.end; ++i)
        if (StartsWith(lines_[size_t(i)], prefix)) {
            text = std::to_string(program) + "-" + lines_[size_t(i)].substr(prefix.size());
            return;
        }
}

// ---- edits ----

void TInstrFile::AddEntry(const std::string& section, const std::string& name)
{
    const int32_t start = LocateSection(section);
    if (start >= int32_t(lines_.size())) return;
    // Before the blank line that closes the section, never between an entry and its last line.
    int32_t at = SectionEnd(start);
    // Steps back over one blank line, but not onto the title itself when the section is empty.
    if (at - 1 > start && fnd::TrimBlanks(lines_[size_t(at - 1)]).empty()) --at;
    // The first blank line ends the entry before, the last one ends the new entry. There is no
    // test for an existing entry of this name.
    lines_.insert(lines_.begin() + at, {"", "[" + name + "]", ""});
}

// Removes the header and its lines; the blank line behind them stays and keeps the neighbours
// apart.
void TInstrFile::DeleteEntry(const std::string& section, const std::string& name)
{
    const Range r = ListRange(section, name);
    if (r.header >= 0) lines_.erase(lines_.begin() + r.header, lines_.begin() + r.end);
}

// The new lines should not include a blank one, since the entry would end there at the next
// lookup.
void TInstrFile::ReplaceEntryLines(const std::string& section, const std::string& name, const Strings& lines)
{
    const Range r = ListRange(section, name);
    if (r.header < 0) return;
    lines_.erase(lines_.begin() + r.first, lines_.begin() + r.end);
    // Erasing from r.first on does not move that position, so the index still holds for the
    // insertion.
    lines_.insert(lines_.begin() + r.first, lines.begin(), lines.end());
}

// The name should be new to the section: the second step fills the first entry of that name, which
// would otherwise be the older one.
void TInstrFile::AddEntryWithLines(const std::string& section, const Strings& lines, const std::string& name)
{
    AddEntry(section, name);
    ReplaceEntryLines(section, name, lines);
}

// Changes the header alone. Instrument lines that refer to a list by its old name, such as
// "Control=...", keep that name.
void TInstrFile::RenameEntry(const std::string& section, const std::string& oldName, const std::string& newName)
{
    const int32_t header = FindEntry(section, oldName);
    if (header >= 0) lines_[size_t(header)] = "[" + newName + "]";
}

// Appends at the end of the file, so the instrument lands in its section only while that section
// is the last one, as it is in a newly created file.
void TInstrFile::AddInstrument(const std::string& name)
{
    lines_.push_back("");
    lines_.push_back("[" + name + "]");
}

void TInstrFile::DeleteInstrument(const std::string& name)
{
    const Range r = InstrumentRange(name);
    if (r.header >= 0) lines_.erase(lines_.begin() + r.header, lines_.begin() + r.end);
}

void TInstrFile::CopyInstrument(const std::string& name, const std::string& newName)
{
    const Range r = InstrumentRange(name);
    if (r.header < 0) return;
    // Collected in a separate list first, because inserting a vector's own elements into itself is
    // not allowed.
    Strings copy{"", "[" + newName + "]"};
    copy.insert(copy.end(), lines_.begin() + r.first, lines_.begin() + r.end);
    // The copy starts with a blank line, which ends the original; the blank line that followed the
    // original now ends the copy.
    lines_.insert(lines_.begin() + r.end, copy.begin(), copy.end());
}

void TInstrFile::RenameInstrument(const std::string& name, const std::string& newName)
{
    RenameEntry(kInstruments, name, newName);
}

// Keeps the value lines in the order of the table. Adding "RPN" below "BankSelMethod=1" and
// "Control=X" puts it third, ahead of the Patch lines. It does not replace a line with the same
// key; SetInstrumentValue does that. Other keys are ignored.
void TInstrFile::AddInstrumentValue(const std::string& instrument, const std::string& key, const std::string& value)
{
    static constexpr const char* kOrder[] = {"BankSelMethod", "Control", "RPN", "NRPN"};
    const auto pos = std::find_if(std::begin(kOrder), std::end(kOrder), [&](const char* k) { return key == k; });
    if (pos == std::end(kOrder)) return;
    const Range r = InstrumentRange(instrument);
    if (r.header < 0) return;
    int32_t at = r.first;
    // Behind the lines of the keys that come before this one.
    while (at < r.end && std::any_of(std::begin(kOrder), pos, [&](const char* k) {
               return StartsWith(lines_[size_t(at)], std::string(k) + "=");
           }))
        ++at;
    lines_.insert(lines_.begin() + at, key + "=" + value);
}

// Changes the first line that begins with the key and adds nothing when there is none, so callers
// can ask HasKey first.
void TInstrFile::SetInstrumentValue(const std::string& instrument, const std::string& key, const std::string& value)
{
    const Range r = InstrumentRange(instrument);
    for (int32_t i = r.first; r.header >= 0 && i < r.end; ++i)
        if (StartsWith(lines_[size_t(i)], key)) {
            lines_[size_t(i)] = key + "=" + value;
            return;
        }
}

void TInstrFile::DeleteInstrumentValue(const std::string& instrument, const std::string& key)
{
    const Range r = InstrumentRange(instrument);
    for (int32_t i = r.first; r.header >= 0 && i < r.end; ++i)
        if (StartsWith(lines_[size_t(i)], key)) {
            // Shifts the lines behind it and makes the range stale, hence the return straight
            // after.
            lines_.erase(lines_.begin() + i);
            return;
        }
}

// Skips only the unbroken run of value lines at the top; one that stands after a Patch line is not
// counted.
int32_t TInstrFile::AfterValueLines(const Range& r) const
{
    int32_t at = r.first;
    while (at < r.end && IsValueKeyLine(lines_[size_t(at)]))
        ++at;
    return at;
}

// Adds a line without looking for one with the same bank. Between "Patch[0]" and "Patch[8]", bank
// 5 goes before the 8; bank 9 would go behind it.
void TInstrFile::InsertPatchLine(const std::string& instrument, const std::string& list, const std::string& bank)
{
    const Range r = InstrumentRange(instrument);
    if (r.header < 0) return;
    const std::string b = NormaliseBank(bank);
    const std::string line = "Patch[" + b + "]=" + list;
    std::vector<int32_t> patchLines;
    for (int32_t i = r.first; i < r.end; ++i) {
        Bracket x;
        if (ParseBracketLine(lines_[size_t(i)], "Patch", x)) patchLines.push_back(i);
    }
    // The place for an instrument that has no Patch line or just the wildcard; the new line then
    // stands above the wildcard.
    int32_t at = AfterValueLines(r);
    if (!patchLines.empty() && !HasOnlyWildcardPatch(instrument)) {
        at = -1;
        for (int32_t i : patchLines) {
            Bracket x;
            ParseBracketLine(lines_[size_t(i)], "Patch", x);
            // Wildcard lines are passed over, so a numbered bank is placed by comparison with
            // numbered ones only.
            if (x.bank != "*" && CompareBank(x.bank, b) > 0) {
                at = i;
                break;
            }
        }
        // No bank is higher, so the line goes behind the last Patch line.
        if (at < 0) at = patchLines.back() + 1;
    }
    lines_.insert(lines_.begin() + at, line);
}

// Replaces the line of this bank, or adds one if the instrument has no Patch line at all. If it
// has Patch lines but none for this bank, nothing changes; InsertPatchLine is the call that adds a
// bank.
void TInstrFile::SetBankPatchList(const std::string& instrument, const std::string& bank, const std::string& list)
{
    const Range r = InstrumentRange(instrument);
    if (r.header < 0) return;
    const std::string b = NormaliseBank(bank);
    bool anyPatch = false;
    for (int32_t i = r.first; i < r.end; ++i) {
        Bracket x;
        if (!ParseBracketLine(lines_[size_t(i)], "Patch", x)) continue;
        anyPatch = true;
        if (x.bank == b) {
            lines_[size_t(i)] = "Patch[" + b + "]=" + list;
            return;
        }
    }
    if (!anyPatch) lines_.insert(lines_.begin() + AfterValueLines(r), "Patch[" + b + "]=" + list);
}

// Replaces the "Key" line for this bank and patch or inserts one in order, by bank and then by
// patch, wildcards first. This counts on the existing lines being in that order. With "Key[0,*]"
// and "Key[5,12]" present, a line for 5 and 3 goes between them.
void TInstrFile::SetNoteNameList(const std::string& instrument, const std::string& bank, const std::string& patch,
                                 const std::string& list)
{
    const Range r = InstrumentRange(instrument);
    if (r.header < 0) return;
    const std::string b = NormaliseBank(bank), p = NormaliseBank(patch);
    const std::string line = "Key[" + b + "," + p + "]=" + list;
    int32_t lastKey = -1, firstDrum = -1;
    for (int32_t i = r.first; i < r.end; ++i) {
        Bracket x;
        if (ParseBracketLine(lines_[size_t(i)], "Key", x)) {
            // The patch decides only when the banks are equal.
            const int byBank = CompareBank(x.bank, b);
            const int order = byBank != 0 ? byBank : CompareBank(x.patch, p);
            if (order == 0) {
                lines_[size_t(i)] = line;
                return;
            }
            // The first line that sorts behind the new one marks the place. The return matters,
            // since the range is out of date after the insertion.
            if (order > 0) {
                lines_.insert(lines_.begin() + i, line);
                return;
            }
            lastKey = i;
        } else if (firstDrum < 0 && ParseBracketLine(lines_[size_t(i)], "Drum", x)) {
            firstDrum = i;
        }
    }
    // No later Key line was found: the place is behind the last Key line, or else before the first
    // Drum line, or else at the end of the instrument.
    const int32_t at = lastKey >= 0 ? lastKey + 1 : (firstDrum >= 0 ? firstDrum : r.end);
    lines_.insert(lines_.begin() + at, line);
}

// Removes the bank's Patch, Key and Drum lines together. "ALL" stands for the lines written with
// "*", not for the lines of every bank.
void TInstrFile::DeleteBank(const std::string& instrument, const std::string& bank)
{
    const Range r = InstrumentRange(instrument);
    if (r.header < 0) return;
    const std::string b = NormaliseBank(bank);
    int32_t end = r.end;
    for (int32_t i = r.first; i < end;) {
        Bracket x;
        const std::string& l = lines_[size_t(i)];
        // The bank is read only after one of the three parses has succeeded, so it comes from this
        // line.
        const bool match =
            (ParseBracketLine(l, "Patch", x) || ParseBracketLine(l, "Key", x) || ParseBracketLine(l, "Drum", x)) &&
            x.bank == b;
        if (match) {
            // The next line moves up to index i, so i is not advanced here, and end shrinks so
            // that the loop does not run into the next entry.
            lines_.erase(lines_.begin() + i);
            --end;
        } else {
            ++i;
        }
    }
}
