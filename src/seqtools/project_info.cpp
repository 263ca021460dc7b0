/*
 * Moves the song's descriptive texts, notes and show-on-load flag between the song and editable
 * members, and reports figures about the song. Prepare fills the members and StoreInfo writes them
 * back; in between, edits touch only the members. Notes are lines here but one comma text in the
 * song, so the two converters must stay each other's inverse. Text files take a separate path,
 * with one note line per text line.
 */
#include "seqtools/project_info.h"

#include <cmath>
#include <ctime>
#include <filesystem>

#include "foundation/file_utils.h"
#include "foundation/settings.h"
#include "platform/atomic_file.h"
#include "platform/user_interface.h"
#include "song/meter_keys.h"
#include "song/sequencer.h"
#include "song/soundfont_list.h"

namespace tools {
namespace {

constexpr size_t kMaxField = 255;
constexpr double kUnixEpochDays = 25569.0; // 1 Jan 1970 in days since 30 Dec 1899
constexpr double kSecondsPerDay = 86400.0;
constexpr int32_t kBytesPerEvent = 40;
constexpr size_t kMaxNotesFile = 1u << 20;

// Decides which items would not survive reading back unquoted. The reader ends a bare item at a
// blank or comma, and would drop an empty one at the end of the text.
bool NeedsQuotes(const std::string& s)
{
    if (s.empty()) return true;
    // The cast keeps bytes above 127, as in UTF-8 text, from counting as negative and so as
    // blanks.
    for (const char c : s)
        if (uint8_t(c) <= ' ' || c == '"' || c == ',') return true;
    return false;
}

std::string DateText(double days)
{
    // Example: 25570.5 days is 1.5 days after the epoch, or 129600 seconds, which is noon UTC on 2
    // January 1970; the text then shows it in local time.
    const std::time_t t = std::time_t(std::llround((days - kUnixEpochDays) * kSecondsPerDay));
    std::tm local{};
    localtime_r(&t, &local);
    char text[64] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// Splits at CR, LF or CR LF. Empty lines in the middle are kept, while a break at the very end
// adds no further line: "a\r\n\r\nb\n" gives "a", "" and "b".
std::vector<std::string> SplitTextLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(pos, end - pos));
        // Steps onto the LF of a CR LF pair, so that the pair counts as one break.
        if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++end;
        pos = end + 1;
    }
    return lines;
}

} // namespace

// Reads items separated by commas or blanks. A quoted item may hold both, and a doubled quote in
// it stands for one: "a ""b""",c gives the items a "b" and c. A quote that is never closed takes
// the rest of the text.
std::vector<std::string> CommaTextToLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t i = 0;
    const auto skipBlanks = [&] {
        while (i < text.size() && uint8_t(text[i]) <= ' ')
            ++i;
    };
    skipBlanks();
    while (i < text.size()) {
        std::string item;
        if (text[i] == '"') {
            ++i;
            while (i < text.size()) {
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        item += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            while (i < text.size() && uint8_t(text[i]) > ' ' && text[i] != ',')
                item += text[i++];
        }
        lines.push_back(item);
        // Blanks around a comma belong to the separator. With no comma, the blanks alone separate,
        // so "a b" gives two items. A comma at the end of the text adds no empty item.
        skipBlanks();
        if (i < text.size() && text[i] == ',') {
            ++i;
            skipBlanks();
        }
    }
    return lines;
}

std::string LinesToCommaText(const std::vector<std::string>& lines)
{
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) text += ',';
        if (!NeedsQuotes(lines[i])) {
            text += lines[i];
            continue;
        }
        text += '"';
        // Quotes inside an item are doubled, which is how the reader tells them from the closing
        // one.
        for (const char c : lines[i])
            text += c == '"' ? std::string("\"\"") : std::string(1, c);
        text += '"';
    }
    return text;
}

void ProjectInfo::Prepare()
{
    NeverShow = IniReadBool("SEQ", "NEVERSHOWPROJINFO", false);
    for (int32_t i = 0; i < kInfoFieldCount; ++i)
        Fields[size_t(i)] = seq_.SongInfo.Strings[size_t(i)];
    // Any nonzero byte counts as on; StoreInfo writes back 1 or 0.
    ShowOnLoad = seq_.ProjectSettings.Byte(kPsShowInfoOnLoad) != 0;
    Notes = CommaTextToLines(std::string(seq_.SongInfo.Notes.begin(), seq_.SongInfo.Notes.end()));
}

void ProjectInfo::StoreInfo()
{
    for (int32_t i = 0; i < kInfoFieldCount; ++i)
        seq_.SongInfo.Strings[size_t(i)] = Fields[size_t(i)].substr(0, kMaxField);
    seq_.ProjectSettings.SetByte(kPsShowInfoOnLoad, ShowOnLoad ? 1 : 0);
    // A single empty line counts as no notes, and the song's stored notes are then left as they
    // were.
    const bool empty = Notes.empty() || (Notes.size() == 1 && Notes.front().empty());
    if (!empty) {
        const std::string text = LinesToCommaText(Notes);
        seq_.SongInfo.Notes.assign(text.begin(), text.end());
    }
}

void ProjectInfo::SetNeverShow(bool on)
{
    NeverShow = on;
    IniWriteBool("SEQ", "NEVERSHOWPROJINFO", on);
}

bool ProjectInfo::SetAsDefault() const { return seq_.SaveDefaultAuthor(TSequencer::AuthorFile()); }

// Fields keep their shown values until Prepare reads the song again.
void ProjectInfo::LoadDefault() { seq_.LoadDefaultAuthor(TSequencer::AuthorFile()); }

bool ProjectInfo::OpenNotes()
{
    const bool hasText = !Notes.empty() && !(Notes.size() == 1 && Notes.front().empty());
    // The question comes before the file dialog, and only when there is text to lose. Notes are
    // replaced only after a successful read, so each failing path leaves them alone.
    if (hasText && !ConfirmYesNo("This will clear the current text . Continue ?")) return false;
    plat::FileDialogOptions o;
    o.title = "Open Info Text";
    o.filter = "Text Files (*.txt)|*.txt|Other Files (*.*)|*.*";
    o.mustExist = true;
    std::string fileName;
    if (!plat::CurrentUserInterface().ChooseOpenFile(o, fileName)) return false;
    std::error_code ec;
    std::string text;
    // On error file_size returns the largest value of its type, so the size test already fails
    // then and the file is not read.
    if (std::filesystem::file_size(fileName, ec) > kMaxNotesFile || ec || !fnd::ReadWholeFile(fileName, text)) {
        ShowErrorMessage("Could not read " + fileName);
        return false;
    }
    Notes = SplitTextLines(text);
    return true;
}

bool ProjectInfo::SaveNotes() const
{
    plat::FileDialogOptions o;
    o.title = "Save Info Text";
    o.filter = "Text Files (*.txt)|*.txt";
    o.defaultExt = "txt";
    o.overwritePrompt = true;
    std::string fileName;
    if (!plat::CurrentUserInterface().ChooseSaveFile(o, fileName)) return false;
    std::string text;
    // Each line gets a break, the last one too; SplitTextLines adds no empty line for it when the
    // file is opened again.
    for (const std::string& line : Notes)
        text += line + "\n";
    if (plat::WriteFileAtomically(fileName, text)) return true;
    ShowErrorMessage("Could not write " + fileName);
    return false;
}

std::vector<std::string> ProjectInfo::Statistics() const
{
    const int32_t events = seq_.TotalEventCount();
    // EditTime is in days: 0.0525 gives 4536 seconds, shown as 1 hours, 15 minutes and 36 seconds.
    const int64_t seconds = std::llround(seq_.EditTime * kSecondsPerDay);
    // The event count is widened to 64 bits before the multiplication, so the byte total cannot
    // overflow an int32_t.
    return {
        "Number of Tracks = " + std::to_string(seq_.Tracks().Count()),
        "Number Of Events = " + std::to_string(events) + " : " + std::to_string(int64_t(events) * kBytesPerEvent) +
            " bytes",
        "Number Of Tempo Events = " + std::to_string(seq_.TempoList().Count()),
        "Number of Soundfont banks = " + std::to_string(seq_.SoundFonts().Count()),
        "Number of meter/keys = " + std::to_string(const_cast<TSequencer&>(seq_).MeterKeys()->Count()),
        "Number of markers = " + std::to_string(const_cast<TSequencer&>(seq_).Markers().Count()),
        "Date Created : " + DateText(seq_.Created),
        "Last Modified : " + DateText(seq_.LastSaved),
        "Editing Time : " + std::to_string(seconds / 3600) + " hours : " + std::to_string(seconds / 60 % 60) +
            " minutes : " + std::to_string(seconds % 60) + " seconds",
    };
}

} // namespace tools
