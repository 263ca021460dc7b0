/*
 * Edits an instrument definition file and a port map in memory, on behalf of a dialog.
 * InstrumentsModel owns both files, and InstrumentNamesPage works on the same TInstrFile through a
 * reference, so a name list changed on one page is seen by the others. On the definitions side a
 * selection runs downwards: the instrument fills the bank rows, the bank row gives the patch list
 * and its programs, and the program gives the note list. On the names page edits gather in a grid
 * and enter the file only through WriteBack, which therefore has to run before the grid is loaded
 * again or the file is saved.
 */
#include "seqtools/instruments_model.h"

#include <algorithm>

#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/text_conversions.h"
#include "platform/user_interface.h"
#include "song/dialog_launcher.h"

namespace tools {
namespace {

// Has two roles: the entry that rename and delete refuse to touch, and the fallback shown when an
// instrument or bank names no list of its own.
constexpr const char* kGeneralMidi = "General Midi";
constexpr const char* kGeneralMidiDrums = "General Midi Drums";
// The refusal texts in NewBank and DestinationBankFree spell this limit out, so they have to
// change together with it.
constexpr int32_t kMaxBank = 16383;
// Indexed by tag - 1, where tag is the 1 to 3 that KeyList and ChangeKeyList take.
constexpr const char* kInstrumentKeys[] = {"Control", "RPN", "NRPN"};
constexpr const char* kImportError = "Error importing file , possibly not a valid file ...";
constexpr const char* kInsFilter = "Instrument Definition|*.ins";

// The row counts include the heading row. The Note tab has 153 rows starting at -24, so row 1 is
// -24, row 25 is 0 and row 152 is 127. The RPN and NRPN tabs cover 0 to 16383.
constexpr InstrumentNamesPage::TabInfo kTabs[InstrumentNamesPage::kTabCount] = {
    {"Patch", ".Patch Names", 129, 0}, {"Note", ".Note Names", 153, -24}, {"Controller", ".Controller Names", 129, 0},
    {"RPN", ".RPN Names", 16385, 0},   {"NRPN", ".NRPN Names", 16385, 0},
};

bool IsGeneralMidi(const std::string& name) { return fnd::EqualNoCase(name, kGeneralMidi); }

bool IsNumberText(const std::string& s)
{
    // One leading minus is accepted because the Note tab has negative numbers. A lone "-" fails
    // the size test, and so does empty text.
    const size_t from = !s.empty() && s[0] == '-' ? 1 : 0;
    return s.size() > from && s.find_first_not_of("0123456789", from) == std::string::npos;
}

// The lines of an entry as stored: up to the next blank, header or section line.
Strings EntryLines(const TInstrFile& file, const std::string& section, const std::string& name)
{
    Strings out;
    const int32_t header = file.FindEntry(section, name);
    if (header < 0) return out;
    const Strings& lines = file.Lines();
    for (size_t i = size_t(header) + 1; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        // The blank test comes first, so l[0] is read only on a line that has text.
        if (fnd::TrimBlanks(l).empty() || l[0] == '[' || l[0] == '.') break;
        out.push_back(l);
    }
    return out;
}

Strings Sorted(Strings s)
{
    // Case is ignored, so "bass" sorts before "Cello". Names that differ only in case compare
    // equal, and their order among themselves is not fixed.
    std::sort(s.begin(), s.end(), [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](char x, char y) { return std::tolower(x) < std::tolower(y); });
    });
    return s;
}

int32_t IndexOf(const Strings& list, const std::string& name)
{
    // The match is exact, case included, unlike ContainsNoCase, which serves the checks for names
    // already in use.
    const auto it = std::find(list.begin(), list.end(), name);
    return it == list.end() ? -1 : int32_t(it - list.begin());
}

bool ContainsNoCase(const Strings& list, const std::string& name)
{
    return std::any_of(list.begin(), list.end(), [&](const std::string& s) { return fnd::EqualNoCase(s, name); });
}

bool LaunchAsk(const std::function<bool(const std::string&, const std::string&, std::string&)>& ask,
               const std::string& caption, const std::string& def, std::string& out)
{
    // An installed hook takes the place of the dialog entirely, and its false counts as a cancel
    // in the same way.
    return ask ? ask(caption, def, out) : InputTextQuery(caption, def, out);
}

} // namespace

// ---- Names page ----

const InstrumentNamesPage::TabInfo& InstrumentNamesPage::Tab(int32_t tab)
{
    return kTabs[size_t(std::clamp(tab, 0, kTabCount - 1))];
}

bool InstrumentNamesPage::Ask(const std::string& caption, const std::string& def, std::string& out) const
{
    return LaunchAsk(AskName, caption, def, out);
}

void InstrumentNamesPage::ChangeTab(int32_t tab)
{
    // This must come before tab_ and section_ change: WriteBack takes its row count, its numbering
    // and its target section from them, and would otherwise store the old grid under the new tab.
    WriteBack();
    tab_ = std::clamp(tab, 0, kTabCount - 1);
    section_ = Tab(tab_).Section;
    // With no selection, LoadList picks the first list of the new section, if there is one.
    selected_ = -1;
    Refill();
    LoadList();
}

void InstrumentNamesPage::Refill()
{
    // Rereads only the list names. The grid still holds the old list afterwards, so the callers
    // here go on to LoadList.
    file_.GetSectionEntries(section_, lists_);
    if (selected_ >= int32_t(lists_.size())) selected_ = lists_.empty() ? -1 : 0;
}

void InstrumentNamesPage::SelectList(int32_t index)
{
    // Runs even when the index turns out to be invalid, so a click beside the lists still commits
    // the grid.
    WriteBack();
    if (index < 0 || index >= int32_t(lists_.size())) return;
    selected_ = index;
    LoadList();
}

void InstrumentNamesPage::SelectByName(const std::string& name)
{
    const int32_t i = IndexOf(lists_, name);
    // A name that is not found selects the first list, or nothing when the section is empty.
    selected_ = i >= 0 ? i : (lists_.empty() ? -1 : 0);
}

// Fills the grid from the selected list and drops whatever edits it held, which is why the
// commands call WriteBack before they get here.
void InstrumentNamesPage::LoadList()
{
    if (selected_ < 0 && !lists_.empty()) selected_ = 0;
    // Remembers which list the grid came from, so that WriteBack has its own target. Without a
    // selection it is 0.
    gridList_ = std::max(selected_, 0);
    working_ = selected_ >= 0 ? EntryLines(file_, section_, lists_[size_t(selected_)]) : Strings{};
    names_.assign(size_t(RowCount()), std::string());
    dirty_ = false;
    topRow_ = 0;
    for (const std::string& line : working_) {
        const size_t eq = line.find('=');
        const std::string number = eq == std::string::npos ? std::string() : fnd::TrimBlanks(line.substr(0, eq));
        if (!IsNumberText(number)) continue;
        // The inverse of NumberOfRow. On the Note tab "60=..." goes to row 60 + 1 + 24 = 85, on
        // the Patch tab to row 61.
        const int32_t row = SafeStrToInt(number) + 1 - Tab(tab_).FirstNumber;
        if (row < 1 || row >= RowCount()) continue;
        TextAfter(line, '=', names_[size_t(row)]);
        // The grid scrolls to the first named line in file order, which need not be the lowest
        // number. 0 serves as "none yet", since row 0 is the heading.
        if (topRow_ == 0) topRow_ = row;
    }
    if (topRow_ == 0) topRow_ = 1;
}

void InstrumentNamesPage::SetName(int32_t row, const std::string& name)
{
    // The heading row and rows past the end are ignored and do not mark the grid as changed.
    if (row < 1 || row >= RowCount()) return;
    names_[size_t(row)] = name;
    dirty_ = true;
}

// Rebuilds the list's lines from the grid and replaces them in the file. It does nothing unless
// SetName has run since the last load or write, so it can be called freely before any command.
void InstrumentNamesPage::WriteBack()
{
    if (!dirty_) return;
    dirty_ = false;
    Strings lines;
    for (int32_t r = 1; r < RowCount(); ++r)
        if (!names_[size_t(r)].empty()) lines.push_back(std::to_string(NumberOfRow(r)) + "=" + names_[size_t(r)]);
    // The dirty flag is already cleared here, so an emptied grid leaves the stored lines alone and
    // is not tried again until the next edit.
    if (lines.empty() || lists_.empty()) return;
    // Lines the grid does not show ("BasedOn", comments) stay with the list.
    Strings kept;
    for (const std::string& l : working_) {
        const size_t eq = l.find('=');
        // "BasedOn=X" is kept because "BasedOn" is no number, while "12=Piano" is dropped here and
        // comes back from the grid. The kept lines go first, followed by the numbered ones in
        // ascending order.
        if (eq == std::string::npos || !IsNumberText(fnd::TrimBlanks(l.substr(0, eq)))) kept.push_back(l);
    }
    kept.insert(kept.end(), lines.begin(), lines.end());
    // Keeps working_ equal to what the file receives, because CopyList takes its lines from there.
    working_ = kept;
    const int32_t list = gridList_ >= int32_t(lists_.size()) ? 0 : gridList_;
    file_.ReplaceEntryLines(section_, lists_[size_t(list)], working_);
}

int32_t InstrumentNamesPage::FindNextName(int32_t row) const
{
    // Any row below 1 starts the search at row 1, past the heading. The row passed in is not
    // itself examined.
    for (int32_t r = std::max(row + 1, 1); r < RowCount(); ++r)
        if (!names_[size_t(r)].empty()) return r;
    return -1;
}

void InstrumentNamesPage::NewList()
{
    // Commits the grid before the prompt. The LoadList at the end would discard the edits, and a
    // cancelled prompt still leaves them stored.
    WriteBack();
    std::string name;
    if (!Ask("Enter New Name ...", "", name) || fnd::TrimBlanks(name).empty()) return;
    // Case is ignored, so "strings" is refused when "Strings" exists.
    if (ContainsNoCase(lists_, name)) {
        ShowErrorMessage("That name is already being used!");
        return;
    }
    file_.AddEntry(section_, name);
    Refill();
    SelectByName(name);
    LoadList();
}

void InstrumentNamesPage::DeleteList()
{
    WriteBack();
    if (selected_ < 0) return;
    const std::string name = lists_[size_t(selected_)];
    if (IsGeneralMidi(name) || fnd::EqualNoCase(name, kGeneralMidiDrums)) {
        ShowErrorMessage("Cannot delete general midi , it is the default list ...");
        return;
    }
    file_.DeleteEntry(section_, name);
    // Steps to the list before the deleted one: deleting index 3 selects 2, deleting index 0 stays
    // at 0. When no list is left, Refill turns the selection into -1.
    if (gridList_ > 0) --gridList_;
    selected_ = gridList_;
    Refill();
    LoadList();
}

void InstrumentNamesPage::RenameList()
{
    WriteBack();
    if (selected_ < 0) return;
    const std::string name = lists_[size_t(selected_)];
    if (IsGeneralMidi(name)) {
        ShowErrorMessage("Cannot rename general midi , it is the default list ...");
        return;
    }
    std::string newName;
    if (!Ask("New Name For List ...", name, newName) || fnd::TrimBlanks(newName).empty()) return;
    file_.RenameEntry(section_, name, newName);
    Refill();
    // The new name may stand at another place in the list, so the selection is looked up by name
    // and not kept by index.
    SelectByName(newName);
    LoadList();
}

void InstrumentNamesPage::CopyList()
{
    WriteBack();
    if (selected_ < 0) return;
    std::string newName;
    if (!Ask("Name for copy ...", lists_[size_t(selected_)], newName) || fnd::TrimBlanks(newName).empty()) return;
    // The WriteBack above has brought working_ up to date, so the copy includes the latest grid
    // edits and also the lines that the grid does not show.
    file_.AddEntryWithLines(section_, working_, newName);
    Refill();
    SelectByName(newName);
    LoadList();
}

// ---- the dialog's model ----

InstrumentsModel::InstrumentsModel()
{
    // The page's prompts go through the model's Ask, which looks at the model's AskName on each
    // call, so a hook set later serves both. The lambda holds this, so the model has to stay at
    // its address.
    Names.AskName = [this](const std::string& c, const std::string& d, std::string& o) { return Ask(c, d, o); };
}

std::string InstrumentsModel::InstrumentFileName() { return fnd::ConfigPath("Config/envInstr.Ins"); }

bool InstrumentsModel::Ask(const std::string& caption, const std::string& def, std::string& out) const
{
    return LaunchAsk(AskName, caption, def, out);
}

bool InstrumentsModel::AskBank(const std::string& caption, int32_t value, int32_t& result) const
{
    return AskBankNumber ? AskBankNumber(caption, value, result) : ExecuteBankNumberDialog(caption, value, result);
}

// Loads both files before anything is selected, since the instrument and names pages are filled
// from File.
void InstrumentsModel::Initialize(const Strings& outputDevices)
{
    File.LoadFromFile(InstrumentFileName());
    PortMap.Load();
    portRows_.clear();
    for (int32_t p = 1; p <= TPortMapFile::kPorts; ++p) {
        const std::string device =
            outputDevices.empty() ? std::string() : outputDevices[size_t(p - 1) % outputDevices.size()];
        // Rows run port by port, channel by channel. AssignInstrument and CommonInstrument compute
        // the channel from the row index and depend on this order.
        for (int32_t c = 1; c <= TPortMapFile::kChannels; ++c)
            portRows_.push_back(std::to_string(p) + " = " + device + " - " + std::to_string(c));
    }
    const Strings names = Instruments();
    SelectInstrument(names.empty() ? std::string() : names.front());
    Names.ChangeTab(0);
}

bool InstrumentsModel::Save()
{
    // Brings pending grid edits into File before it is written.
    Names.WriteBack();
    // Both results are taken before they are combined, so a port map that fails to save does not
    // keep the definitions from being written.
    const bool map = PortMap.Save();
    const bool definitions = File.SaveToFile(InstrumentFileName());
    return map && definitions;
}

// ---- Ports/Instrument Map ----

void InstrumentsModel::AssignInstrument(const std::vector<int32_t>& rows, const std::string& instrument)
{
    for (const int32_t row : rows) {
        if (row < 0 || row >= int32_t(portRows_.size())) continue;
        // The port is read from the row's own text, "3 = ..." giving 3, and the channel comes from
        // the row's position within its port.
        const int32_t port = LeadingInt(portRows_[size_t(row)], "=");
        const int32_t channel = row % TPortMapFile::kChannels + 1;
        TPortMapFile::Entry& e = PortMap.Map(port, channel);
        e.Port = int16_t(port);
        e.Channel = uint8_t(channel);
        // Longer names are cut to the map's limit, so CommonInstrument can return a shorter name
        // than the one assigned.
        e.InstrumentName = instrument.substr(0, TPortMapFile::kMaxNameLength);
    }
}

std::string InstrumentsModel::CommonInstrument(const std::vector<int32_t>& rows) const
{
    std::string common;
    bool first = true;
    for (const int32_t row : rows) {
        if (row < 0 || row >= kPortRows) continue;
        // With 16 channels a port, for example, row 35 is port 35 / 16 + 1 = 3 and channel 35 % 16
        // + 1 = 4.
        const std::string& name =
            PortMap.Map(row / TPortMapFile::kChannels + 1, row % TPortMapFile::kChannels + 1).InstrumentName;
        // An unassigned row counts as different from an assigned one. Rows out of range are
        // skipped and do not affect the result.
        if (!first && name != common) return {};
        common = name;
        first = false;
    }
    return common;
}

// ---- Instrument Definitions ----

Strings InstrumentsModel::Instruments() const { return SectionLists(kInstrumentSection); }

Strings InstrumentsModel::SectionLists(int section) const
{
    Strings s;
    File.GetSectionEntries(kInsSections[size_t(section)], s);
    return Sorted(std::move(s));
}

Strings InstrumentsModel::PatchListChoices() const
{
    Strings s = SectionLists(0);
    // These two choices are not lists of the file. They are added before sorting and so take their
    // place among the names.
    s.push_back("0..127");
    s.push_back("1..128");
    return Sorted(std::move(s));
}

Strings InstrumentsModel::NoteListChoices() const
{
    Strings s = SectionLists(1);
    s.push_back("Diatonic");
    s.push_back("0..127");
    return Sorted(std::move(s));
}

std::string InstrumentsModel::BankOfRow(int32_t row) const
{
    // The file's lookups read "ALL" as every bank.
    if (row <= 0 || row >= int32_t(bankRows_.size())) return "ALL";
    return std::to_string(LeadingInt(bankRows_[size_t(row)], " - "));
}

bool InstrumentsModel::BankShown(int32_t bank) const
{
    // Starts at row 1, since row 0 is the entry for all banks and has no number that could be
    // taken.
    for (size_t r = 1; r < bankRows_.size(); ++r)
        if (LeadingInt(bankRows_[r], " - ") == bank) return true;
    return false;
}

void InstrumentsModel::SelectInstrument(const std::string& name)
{
    instrument_ = name;
    for (int32_t tag = 1; tag <= 3; ++tag) {
        std::string& list = keyLists_[size_t(tag - 1)];
        File.GetInstrumentKeyValue(name, kInstrumentKeys[tag - 1], list);
        // A missing key is shown as the default list. ChangeKeyList is the counterpart: it removes
        // the key when that default is chosen.
        if (list.empty()) list = kGeneralMidi;
    }
    bankSelMethod_ = File.GetBankSelMethod(name);
    RefreshInstrument(0);
}

void InstrumentsModel::RefreshInstrument(int32_t keepRow)
{
    File.GetBankList(instrument_, bankRows_);
    // The clamp lets callers pass the row they would like to keep even if the list has become
    // shorter. ClickBank then reloads everything below the bank.
    ClickBank(std::clamp(keepRow, 0, int32_t(bankRows_.size()) - 1));
}

void InstrumentsModel::SelectBankNumber(int32_t bank)
{
    File.GetBankList(instrument_, bankRows_);
    // If the number does not turn up, the row for all banks is selected.
    int32_t row = 0;
    for (size_t r = 1; r < bankRows_.size(); ++r)
        if (LeadingInt(bankRows_[r], " - ") == bank) row = int32_t(r);
    ClickBank(row);
}

void InstrumentsModel::ClickBank(int32_t row)
{
    if (row < 0 || row >= int32_t(bankRows_.size())) return;
    // Has to be set before SelectProgram below, which looks up the note list for bankRow_.
    bankRow_ = row;
    File.GetBankPatchList(instrument_, BankOfRow(row), patchList_);
    if (patchList_.empty()) patchList_ = kGeneralMidi;
    File.GetValueList(patchList_, programs_);
    // Index 0 of the programs always means all of them, so the values of the patch list begin at
    // index 1.
    programs_.insert(programs_.begin(), "ALL");
    SelectProgram(0);
}

void InstrumentsModel::ChangePatchList(const std::string& list)
{
    if (instrument_.empty()) return;
    File.SetBankPatchList(instrument_, BankOfRow(bankRow_), list);
    // A bank row's text carries the list name after the dash, so the rows are read again. The bank
    // stays selected, but the program goes back to "ALL".
    RefreshInstrument(bankRow_);
}

void InstrumentsModel::SelectProgram(int32_t index)
{
    if (index < 0 || index >= int32_t(programs_.size())) return;
    program_ = index;
    File.GetNoteNameList(instrument_, BankOfRow(bankRow_), programs_[size_t(index)], noteList_, true);
    if (noteList_.empty()) noteList_ = "Diatonic";
}

void InstrumentsModel::ChangeNoteList(const std::string& list)
{
    if (program_ < 0 || instrument_.empty()) return;
    File.SetNoteNameList(instrument_, BankOfRow(bankRow_), programs_[size_t(program_)], list);
    // Neither the bank rows nor the programs depend on the note list, so no refresh is needed and
    // the program stays selected.
    noteList_ = list;
}

void InstrumentsModel::ChangeKeyList(int32_t tag, const std::string& list)
{
    if (tag < 1 || tag > 3 || instrument_.empty()) return;
    const std::string key = kInstrumentKeys[tag - 1];
    if (list == kGeneralMidi) {
        // HasKey and DeleteInstrumentValue are given the key with its "=", as in "RPN=", while the
        // calls that set or add a value take the bare key.
        if (File.HasKey(instrument_, key + "=")) File.DeleteInstrumentValue(instrument_, key + "=");
    } else if (File.HasKey(instrument_, key + "=")) {
        File.SetInstrumentValue(instrument_, key, list);
    } else {
        File.AddInstrumentValue(instrument_, key, list);
    }
    keyLists_[size_t(tag - 1)] = list;
}

void InstrumentsModel::ChangeBankSelMethod(int32_t method)
{
    if (instrument_.empty()) return;
    const std::string value = std::to_string(method);
    if (File.HasKey(instrument_, "BankSelMethod="))
        File.SetInstrumentValue(instrument_, "BankSelMethod", value);
    else
        File.AddInstrumentValue(instrument_, "BankSelMethod", value);
    bankSelMethod_ = method;
}

void InstrumentsModel::NewInstrument()
{
    std::string name;
    if (!Ask("Enter New Instrument Name ...", "", name) || fnd::TrimBlanks(name).empty()) return;
    // Tested before the check for names in use, so the default instrument gets its own message
    // whether or not it is in the file.
    if (IsGeneralMidi(name)) {
        ShowErrorMessage("General Midi is the default instrument and cannot be modified here ...");
        return;
    }
    if (ContainsNoCase(Instruments(), name)) {
        ShowErrorMessage("That name is already being used ...");
        return;
    }
    File.AddInstrument(name);
    SelectInstrument(name);
}

void InstrumentsModel::CopyInstrument()
{
    if (instrument_.empty()) return;
    std::string name;
    if (!Ask("Enter Name For Instrument Copy ...", instrument_, name) || fnd::TrimBlanks(name).empty()) return;
    // Only the new name is checked. General Midi may be the source, which makes a copy the way to
    // get an editable version of it.
    if (ContainsNoCase(Instruments(), name)) {
        ShowErrorMessage("That name is alrady in use ...");
        return;
    }
    File.CopyInstrument(instrument_, name);
    SelectInstrument(name);
}

void InstrumentsModel::RenameInstrument()
{
    if (instrument_.empty()) return;
    if (IsGeneralMidi(instrument_)) {
        ShowErrorMessage("General Midi is the default instrument and cannot be modified here ...");
        return;
    }
    std::string name;
    if (!Ask("New Name For Instrument ...", instrument_, name) || fnd::TrimBlanks(name).empty()) return;
    File.RenameInstrument(instrument_, name);
    // instrument_ still holds the old name until this call, and every later lookup goes by that
    // name.
    SelectInstrument(name);
}

void InstrumentsModel::DeleteInstrument()
{
    if (instrument_.empty()) return;
    if (IsGeneralMidi(instrument_)) {
        ShowErrorMessage("General Midi is the default instrument and cannot be modified here ...");
        return;
    }
    // The position has to be taken before the deletion. Deleting index 3 then shows index 2, and
    // deleting the first shows the new first. The empty case is split off below because the clamp
    // needs at least one name.
    const int32_t index = IndexOf(Instruments(), instrument_);
    File.DeleteInstrument(instrument_);
    const Strings names = Instruments();
    SelectInstrument(names.empty() ? std::string()
                                   : names[size_t(std::clamp(index - 1, 0, int32_t(names.size()) - 1))]);
}

void InstrumentsModel::NewBank()
{
    if (instrument_.empty()) return;
    int32_t bank = 0;
    if (!AskBank("Enter New Bank Number", 0, bank)) return;
    if (bank < 0 || bank > kMaxBank) {
        ShowErrorMessage("Valid range for bank numbers is (0 ... 16383) ...");
        return;
    }
    if (BankShown(bank)) {
        ShowErrorMessage("Number already being used ... (" + std::to_string(bank) + ")");
        return;
    }
    // A new bank starts out with the default patch list.
    File.InsertPatchLine(instrument_, kGeneralMidi, std::to_string(bank));
    // Selects by number, because the place of the new line among the rows is decided by the file.
    SelectBankNumber(bank);
}

void InstrumentsModel::DeleteBank()
{
    if (instrument_.empty() || bankRow_ <= 0) return;
    const int32_t row = bankRow_;
    File.DeleteBank(instrument_, BankOfRow(row));
    // Row 0 was ruled out above, so row - 1 is at least 0: deleting the first numbered bank lands
    // on the row for all banks.
    RefreshInstrument(row - 1);
}

// Shows the refusal itself, so callers simply return on false.
bool InstrumentsModel::DestinationBankFree(int32_t bank) const
{
    if (BankShown(bank)) {
        ShowErrorMessage("That Bank Number is already being used ...");
        return false;
    }
    if (bank < 0 || bank > kMaxBank) {
        ShowErrorMessage("Valid Range is 0 ... 16383 . Try again .");
        return false;
    }
    return true;
}

void InstrumentsModel::CopyBank()
{
    if (instrument_.empty() || bankRow_ < 0) return;
    const bool all = bankRow_ == 0;
    int32_t bank = 0;
    // For the row of all banks the dialog starts at -1, a value that the range check refuses if it
    // is confirmed unchanged.
    if (!AskBank("Destination Bank Number ...", all ? -1 : SafeStrToInt(BankOfRow(bankRow_)), bank)) return;
    if (!DestinationBankFree(bank)) return;
    const std::string& row = bankRows_[size_t(bankRow_)];
    // Takes the first dash, so "5 - Pads-Soft" still yields "Pads-Soft". A row without a dash
    // falls back to the default list.
    const size_t dash = row.find('-');
    const std::string list = dash == std::string::npos ? kGeneralMidi : fnd::TrimBlanks(row.substr(dash + 1));
    File.InsertPatchLine(instrument_, list, std::to_string(bank));
    if (all)
        RefreshInstrument(0);
    else
        SelectBankNumber(bank);
}

void InstrumentsModel::RenumberBank()
{
    if (instrument_.empty() || bankRow_ <= 0) return;
    const std::string old = BankOfRow(bankRow_);
    int32_t bank = 0;
    if (!AskBank("Enter A New Number For The Bank ...", SafeStrToInt(old), bank)) return;
    // The bank's own row counts as used, so confirming the old number is refused and nothing
    // changes.
    if (!DestinationBankFree(bank)) return;
    std::string list;
    // The patch list has to be read before DeleteBank removes the bank it belongs to.
    File.GetBankPatchList(instrument_, old, list);
    File.DeleteBank(instrument_, old);
    File.InsertPatchLine(instrument_, list.empty() ? std::string(kGeneralMidi) : list, std::to_string(bank));
    SelectBankNumber(bank);
}

bool InstrumentsModel::Import(const std::string& fileName)
{
    // Pending grid edits enter File before the merge, because the LoadList below discards what the
    // grid holds.
    Names.WriteBack();
    InsDocument doc;
    if (!ReadInsFile(fileName, doc) || doc.EntryCount() == 0) {
        ShowErrorMessage(kImportError);
        return false;
    }
    // Reached only with at least one entry read, so a rejected file leaves the definitions as they
    // were.
    MergeInsDocument(File, doc);
    const Strings names = Instruments();
    const bool keep = File.FindInstrument(instrument_) >= 0;
    // Even a kept instrument is selected again, since the merge may have changed its banks and
    // lists.
    SelectInstrument(keep || names.empty() ? instrument_ : names.front());
    Names.Refill();
    Names.LoadList();
    if (doc.Skipped > 0)
        ShowInfoMessage(std::to_string(doc.EntryCount()) + " entries imported ; " + std::to_string(doc.Skipped) +
                        " damaged or out of range lines were skipped .");
    return true;
}

bool InstrumentsModel::Export(const std::string& fileName) const { return File.SaveToFile(fileName); }

void InstrumentsModel::ImportWithDialog()
{
    plat::FileDialogOptions o;
    o.title = "Instrument Defintion File To Import";
    o.filter = kInsFilter;
    o.mustExist = true;
    std::string fileName;
    // The result can be ignored because Import reports its own failures.
    if (plat::CurrentUserInterface().ChooseOpenFile(o, fileName)) Import(fileName);
}

void InstrumentsModel::ExportWithDialog() const
{
    plat::FileDialogOptions o;
    o.title = "Export Instrument Definitions";
    o.filter = kInsFilter;
    o.defaultExt = "ins";
    o.overwritePrompt = true;
    std::string fileName;
    if (!plat::CurrentUserInterface().ChooseSaveFile(o, fileName)) return;
    // Export itself shows nothing, so a failed write is reported here. Cancelling the chooser ends
    // quietly.
    if (!Export(fileName)) ShowErrorMessage("Could not write " + fileName);
}

} // namespace tools
