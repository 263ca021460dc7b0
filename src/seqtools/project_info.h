#pragma once

// What the "Project Information" window edits and shows: the song's descriptive texts, its
// notes, the show-on-load flag, and statistics of the song.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TSequencer;

namespace tools {

// Places of the song's information strings.
enum InfoField : int32_t {
    kInfoTitle,
    kInfoVersion,
    kInfoAuthor,
    kInfoStreet,
    kInfoSuburb,
    kInfoCity,
    kInfoCountry,
    kInfoPostalCode,
    kInfoTelephone,
    kInfoFax,
    kInfoEmail,
    kInfoWebsite,
    kInfoFieldCount
};

// The lines of a comma text and back: items with blanks, commas or quotes are quoted.
std::vector<std::string> CommaTextToLines(const std::string& text);
std::string LinesToCommaText(const std::vector<std::string>& lines);

class ProjectInfo {
public:
    explicit ProjectInfo(TSequencer& sequencer) : seq_(sequencer) {}

    // Reads everything from the song and the settings.
    void Prepare();
    // Ok: the texts, the flag and (when there are any) the notes into the song.
    void StoreInfo();

    // Written to the settings at once.
    void SetNeverShow(bool on);
    // The song's stored texts (not the edits) become the default author, and back.
    bool SetAsDefault() const;
    void LoadDefault();

    // Notes from and to a text file; false on cancel or failure.
    bool OpenNotes();
    bool SaveNotes() const;

    std::vector<std::string> Statistics() const;

    std::array<std::string, kInfoFieldCount> Fields;
    std::vector<std::string> Notes;
    bool ShowOnLoad = false;
    bool NeverShow = false;

private:
    TSequencer& seq_;
};

} // namespace tools
