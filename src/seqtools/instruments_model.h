#pragma once

// What the "Instruments" dialog edits, without its window: a working copy of the instrument
// definition file and of the port map, the three pages' lists and choices, and every
// command of the pages. Nothing reaches the disk before Save.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/instrument_definitions.h"
#include "foundation/port_map.h"
#include "seqtools/instrument_import.h"

namespace tools {

using Strings = std::vector<std::string>;

inline constexpr int32_t kPortRows = TPortMapFile::kPorts * TPortMapFile::kChannels;

// The "Names" page: one tab per name-list section, the lists of the section and a grid of
// one name per number.
class InstrumentNamesPage {
public:
    struct TabInfo {
        const char* Caption;
        const char* Section;
        int32_t RowCount; // with the heading row
        int32_t FirstNumber;
    };
    static const TabInfo& Tab(int32_t tab);
    static constexpr int32_t kTabCount = 5;

    explicit InstrumentNamesPage(TInstrFile& file) : file_(file) {}

    // Prompt for a list name (caption, default, result); false on cancel.
    std::function<bool(const std::string&, const std::string&, std::string&)> AskName;

    int32_t CurrentTab() const { return tab_; }
    const std::string& Section() const { return section_; }
    // Writes the grid back, then shows the tab's lists and loads the selected one.
    void ChangeTab(int32_t tab);
    // The lists of the section in file order, and the one selected in the list box.
    const Strings& Lists() const { return lists_; }
    int32_t Selected() const { return selected_; }
    // A click or arrow key on the list box: writes the grid back, loads the list.
    void SelectList(int32_t index);
    void Refill();
    void LoadList();
    // Writing back when the grid loses the focus; an all-empty grid changes nothing.
    void WriteBack();

    // The grid: row 0 is the heading, row r stands for NumberOfRow(r).
    int32_t RowCount() const { return Tab(tab_).RowCount; }
    int32_t NumberOfRow(int32_t row) const { return row - 1 + Tab(tab_).FirstNumber; }
    const std::string& Name(int32_t row) const { return names_[size_t(row)]; }
    void SetName(int32_t row, const std::string& name);
    int32_t TopRow() const { return topRow_; }
    std::string Heading() const { return std::string(section_).substr(1); }
    // The next row after row with a name; -1 when there is none.
    int32_t FindNextName(int32_t row) const;

    void NewList();
    void DeleteList();
    void RenameList();
    void CopyList();

private:
    bool Ask(const std::string& caption, const std::string& def, std::string& out) const;
    void SelectByName(const std::string& name);

    TInstrFile& file_;
    int32_t tab_ = 0;
    std::string section_ = ".Patch Names";
    Strings lists_;
    int32_t selected_ = -1;
    int32_t gridList_ = 0;
    Strings working_;
    Strings names_ = Strings(129);
    int32_t topRow_ = 1;
    bool dirty_ = false;
};

class InstrumentsModel {
public:
    InstrumentsModel();

    // Test seam: prompts and the value dialog's bank number; unset, the launcher's dialogs and
    // the user-interface service ask.
    std::function<bool(const std::string& caption, const std::string& def, std::string& out)> AskName;
    std::function<bool(const std::string& caption, int32_t value, int32_t& result)> AskBankNumber;

    // Reads the two files and names the ports after the MIDI output devices.
    void Initialize(const Strings& outputDevices);
    // Ok: both files written; false when one could not be.
    bool Save();
    static std::string InstrumentFileName();

    TInstrFile File;
    TPortMapFile PortMap;
    InstrumentNamesPage Names{File};

    // ---- Ports/Instrument Map ----
    const Strings& PortRows() const { return portRows_; }
    // The instrument of every given port row.
    void AssignInstrument(const std::vector<int32_t>& rows, const std::string& instrument);
    // The one instrument all rows map to; empty when they differ or none is given.
    std::string CommonInstrument(const std::vector<int32_t>& rows) const;

    // ---- Instrument Definitions ----
    // Sorted, as the dialog's boxes show them.
    Strings Instruments() const;
    Strings SectionLists(int section) const;
    Strings PatchListChoices() const;
    Strings NoteListChoices() const;

    const std::string& Instrument() const { return instrument_; }
    // The instrument change: banks, key lists and the bank-select method; the first bank clicked.
    void SelectInstrument(const std::string& name);
    const Strings& BankRows() const { return bankRows_; }
    int32_t BankRow() const { return bankRow_; }
    void ClickBank(int32_t row);
    const std::string& PatchList() const { return patchList_; }
    void ChangePatchList(const std::string& list);
    const Strings& Programs() const { return programs_; }
    int32_t Program() const { return program_; }
    void SelectProgram(int32_t index);
    const std::string& NoteList() const { return noteList_; }
    void ChangeNoteList(const std::string& list);
    // 1 "Control", 2 "RPN", 3 "NRPN".
    const std::string& KeyList(int32_t tag) const { return keyLists_[size_t(tag - 1)]; }
    void ChangeKeyList(int32_t tag, const std::string& list);
    int32_t BankSelMethod() const { return bankSelMethod_; }
    void ChangeBankSelMethod(int32_t method);

    void NewInstrument();
    void CopyInstrument();
    void RenameInstrument();
    void DeleteInstrument();
    void NewBank();
    void DeleteBank();
    void CopyBank();
    void RenumberBank();

    // Import: the valid part of the file is added; skipped lines are reported.
    bool Import(const std::string& fileName);
    bool Export(const std::string& fileName) const;
    // The commands with their file choosers.
    void ImportWithDialog();
    void ExportWithDialog() const;

private:
    bool Ask(const std::string& caption, const std::string& def, std::string& out) const;
    bool AskBank(const std::string& caption, int32_t value, int32_t& result) const;
    std::string BankOfRow(int32_t row) const;
    bool BankShown(int32_t bank) const;
    // Copy and re-number: a free bank number in range, else the refusal is shown.
    bool DestinationBankFree(int32_t bank) const;
    void SelectBankNumber(int32_t bank);
    void RefreshInstrument(int32_t keepRow);

    Strings portRows_;
    std::string instrument_;
    Strings bankRows_;
    int32_t bankRow_ = -1;
    std::string patchList_;
    Strings programs_;
    int32_t program_ = -1;
    std::string noteList_;
    std::array<std::string, 3> keyLists_;
    int32_t bankSelMethod_ = 0;
};

} // namespace tools
