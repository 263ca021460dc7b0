/*
 * Loads and saves two settings files made of fixed-size binary records, the background image and
 * the list of external tools, and splits a tool's command line into words. Texts inside the
 * records are length-prefixed fields, reached through ShortStringAt and SetShortStringAt. Changes
 * made by the setters stay in memory until Save writes the whole file through WriteBytes.
 */
#include "foundation/env_files.h"

#include <algorithm>

#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "platform/atomic_file.h"
#include "platform/path_lookup.h"
#include "platform/user_interface.h"

namespace {

std::string ShortStringAt(const uint8_t* field, size_t fieldSize)
{
    // The length byte comes from a file, so it is limited to the field; a corrupt one cannot make
    // the read run into the next field.
    const size_t len = std::min<size_t>(field[0], fieldSize - 1);
    return std::string(reinterpret_cast<const char*>(field + 1), len);
}

void SetShortStringAt(uint8_t* field, size_t fieldSize, const std::string& text)
{
    // Longer text is cut without notice: "Reverb" in a 5-byte field is stored as length 4 and
    // "Reve". Bytes behind a shorter text keep their old content. The length has one byte, so a
    // field may have at most 256.
    const size_t len = std::min(text.size(), fieldSize - 1);
    field[0] = uint8_t(len);
    std::copy_n(text.begin(), len, field + 1);
}

bool WriteBytes(const std::string& fileName, const std::string& bytes)
{
    fnd::ForceFolders(fnd::ExtractFilePath(fileName));
    return plat::WriteFileAtomically(fileName, bytes);
}

} // namespace

// ---- background image ----

std::string TAudioImages::Path() const { return ShortStringAt(Record.data(), kPathField); }

void TAudioImages::SetPath(const std::string& path) { SetShortStringAt(Record.data(), kPathField, path); }

void TAudioImages::SetFlags(bool tile, bool stretch, uint8_t third)
{
    // The flags are addressed by their fixed offsets in the stored record, so moving them would
    // change the file format.
    Record[256] = tile ? 1 : 0;
    Record[257] = stretch ? 1 : 0;
    Record[258] = third;
}

std::string TAudioImages::FileName() { return fnd::ConfigPath("Config/envImages.env"); }

void TAudioImages::Load()
{
    std::string bytes;
    // A file shorter than one record counts as absent and gives the defaults; bytes beyond the
    // record are ignored.
    if (plat::FileExists(FileName()) && fnd::ReadWholeFile(FileName(), bytes) && bytes.size() >= kRecordSize) {
        std::copy_n(bytes.begin(), kRecordSize, Record.begin());
    } else {
        Record.fill(0);
        SetPath(fnd::ConfigPath("MEDIA/IMAGES/BACKGROUND/synthBackground.bmp"));
        SetFlags(true, false);
    }
    const std::string picture = plat::FindPathNoCase(Path());
    std::string content;
    if (plat::FileExists(picture) && fnd::ReadWholeFile(picture, content)) {
        const std::vector<uint8_t> data(content.begin(), content.end());
        // The extension keeps its dot, as in ".bmp"; a path without a dot gives an empty one.
        std::string ext = picture.substr(picture.rfind('.') == std::string::npos ? picture.size() : picture.rfind('.'));
        plat::CurrentUserInterface().DecodePicture(data, ext, Picture);
    } else {
        // A picture that cannot be read clears the path in memory only; the settings file keeps it
        // until the next Save.
        SetPath("");
        SetFlags(true, false);
        Picture = TBitmap();
    }
}

bool TAudioImages::Save() const { return WriteBytes(FileName(), std::string(Record.begin(), Record.end())); }

// ---- external tools ----

std::string TToolRecord::Name() const { return ShortStringAt(Bytes.data(), kNameField); }

std::string TToolRecord::CommandLine() const { return ShortStringAt(Bytes.data() + kNameField, kSize - kNameField); }

void TToolRecord::SetName(const std::string& name) { SetShortStringAt(Bytes.data(), kNameField, name); }

void TToolRecord::SetCommandLine(const std::string& commandLine)
{
    // The command line takes all of the record behind the name field.
    SetShortStringAt(Bytes.data() + kNameField, kSize - kNameField, commandLine);
}

std::string TEnvToolsFile::FileName() { return fnd::ConfigPath("Config/envTools.env"); }

bool TEnvToolsFile::Load()
{
    // Having no file is not an error, and the current list is left as it is.
    if (!plat::FileExists(FileName())) return true;
    std::string bytes;
    if (!fnd::ReadWholeFile(FileName(), bytes)) return false;
    // Cleared only once the file has been read, so a failed read keeps the tools already loaded.
    Clear();
    // Whole records only: a file of two and a half records gives two tools.
    ToolCount = int32_t(bytes.size() / TToolRecord::kSize);
    for (int32_t i = 0; i < ToolCount; ++i) {
        auto rec = std::make_unique<TToolRecord>();
        std::copy_n(bytes.begin() + std::ptrdiff_t(size_t(i) * TToolRecord::kSize), TToolRecord::kSize,
                    rec->Bytes.begin());
        LastRecord = *rec;
        Tools.push_back(std::move(rec));
    }
    return true;
}

bool TEnvToolsFile::Save() const
{
    std::string bytes;
    for (const auto& t : Tools)
        bytes.append(t->Bytes.begin(), t->Bytes.end());
    return WriteBytes(FileName(), bytes);
}

bool TEnvToolsFile::DeleteTool(const std::string& name)
{
    for (auto it = Tools.begin(); it != Tools.end(); ++it)
        if ((*it)->Name() == name) {
            // Only the first tool with exactly this name goes. The loop must end here because
            // erase invalidates the iterator.
            Tools.erase(it);
            return true;
        }
    return false;
}

namespace fnd {

std::vector<std::string> SplitCommandLine(const std::string& commandLine)
{
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, inWord = false;
    for (char c : commandLine) {
        // Quotes group and are not copied, and there is no escape character. The text a "b c"d
        // gives the words a and b cd; an unclosed quote runs to the end.
        if (c == '"') {
            quoted = !quoted;
            // Set even before any character follows, so that "" yields an empty word while a run
            // of blanks yields none.
            inWord = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

} // namespace fnd
