/*
 * Edits the sequencer's SysX banks in place, with the grid row serving as the bank's id. The
 * constructor copies the banks into saved_ before any edit, and later changes go straight to
 * banks_. Most methods start with BankAt, which gives null both for a row outside the grid and for
 * a row without a bank. Load asks for a file and leaves the reading to LoadFile, which holds off
 * Rename while it changes the bank.
 */
#include "seqtools/sysx_bank_editor.h"

#include <algorithm>

#include "foundation/file_utils.h"
#include "foundation/system_utils.h"
#include "platform/user_interface.h"
#include "seqtools/sysx_text.h"

namespace tools {
namespace {

constexpr size_t kMaxName = 255;
constexpr int32_t kMinPort = 1;
constexpr int32_t kMaxPort = 16;
constexpr const char* kSysXFilter = "SysX Files|*.syx";

// Row 0 is not a bank, and kSysXRows itself is already past the end.
bool IsBankRow(int32_t row) { return row >= 1 && row < kSysXRows; }

plat::FileDialogOptions SysXFileOptions(const char* title)
{
    plat::FileDialogOptions options;
    options.title = title;
    options.filter = kSysXFilter;
    options.defaultExt = "syx";
    return options;
}

} // namespace

SysXBankEditor::SysXBankEditor(TSysXBanks& banks)
    : banks_(banks), saved_(std::make_unique<TSysXBanks>(banks.Sequencer()))
{
    saved_->Assign(banks);
}

TSysXBank* SysXBankEditor::BankAt(int32_t row) const { return IsBankRow(row) ? banks_.FindById(row) : nullptr; }

std::string SysXBankEditor::Cell(int32_t row, int32_t column) const
{
    const TSysXBank* bank = BankAt(row);
    if (!bank) return {};
    switch (column) {
    case 1:
        return bank->Name;
    case 2:
        return std::to_string(bank->Bytes.size());
    case 3:
        return bank->Flag ? "1" : "0";
    case 4:
        return std::to_string(bank->Port);
    default:
        // Column 0 shows the row number, and so does a column without a case of its own.
        return std::to_string(row);
    }
}

bool SysXBankEditor::NewBank(int32_t row)
{
    // BankAt alone cannot tell a bad row from a free one, so the row is tested first.
    if (!IsBankRow(row)) return false;
    if (BankAt(row)) {
        ShowInfoMessage(kBankAssignedText);
        return false;
    }
    auto* bank = new TSysXBank;
    bank->Name = "SysX" + std::to_string(row);
    // The id must be the row, or BankAt would not find the new bank.
    bank->Id = int16_t(row);
    banks_.Add(bank);
    banks_.Sort();
    return true;
}

void SysXBankEditor::ClearBank(int32_t row)
{
    if (BankAt(row)) banks_.DeleteById(row);
}

void SysXBankEditor::ToggleAuto(int32_t row)
{
    // A nonzero flag becomes 0, and 0 becomes 1.
    if (TSysXBank* bank = BankAt(row)) bank->Flag = bank->Flag ? 0 : 1;
}

void SysXBankEditor::SetPort(int32_t row, int32_t port)
{
    // Clamped before the narrowing to a byte: 300 becomes 16, where the cast alone would give 44.
    if (TSysXBank* bank = BankAt(row)) bank->Port = uint8_t(std::clamp(port, kMinPort, kMaxPort));
}

void SysXBankEditor::Rename(int32_t row, const std::string& text)
{
    TSysXBank* bank = BankAt(row);
    // Ignores text that arrives while LoadFile is changing the bank, as well as an unchanged name.
    if (!bank || !renaming_ || text == bank->Name) return;
    bank->Name = text.substr(0, kMaxName);
}

bool SysXBankEditor::Load(int32_t row, bool add)
{
    // Tested before the dialog opens, so the user does not choose a file that has nowhere to go.
    if (!BankAt(row)) {
        ShowErrorMessage(kCreateBankFirstText);
        return false;
    }
    plat::FileDialogOptions options = SysXFileOptions("Open SysX File");
    options.mustExist = true;
    std::string fileName;
    if (!plat::CurrentUserInterface().ChooseOpenFile(options, fileName)) return false;
    return LoadFile(row, fileName, add);
}

bool SysXBankEditor::LoadFile(int32_t row, const std::string& fileName, bool add)
{
    TSysXBank* bank = BankAt(row);
    if (!bank) return false;
    std::vector<uint8_t> bytes;
    std::string error;
    // Read into a local buffer first, so a failed load leaves the bank's bytes and name as they
    // were.
    if (!LoadSysXFile(fileName, bytes, error)) {
        ShowErrorMessage(error);
        return false;
    }
    // From here until the flag is set again, calls to Rename have no effect.
    renaming_ = false;
    // Appending keeps the bank's name. An empty bank is filled as if by a plain load even when add
    // is set, and takes the file's name: "Lead.syx" gives "Lead".
    if (add && !bank->Bytes.empty()) {
        bank->Bytes.insert(bank->Bytes.end(), bytes.begin(), bytes.end());
    } else {
        bank->Bytes = std::move(bytes);
        bank->Name = ShortFileNameNoExt(fileName).substr(0, kMaxName);
    }
    renaming_ = true;
    return true;
}

bool SysXBankEditor::Save(int32_t row)
{
    const TSysXBank* bank = BankAt(row);
    if (!bank) return false;
    // Tested before the dialog, so no file is chosen for an empty bank.
    if (bank->Bytes.empty()) {
        ShowErrorMessage(kNoBytesText);
        return false;
    }
    plat::FileDialogOptions options = SysXFileOptions("Save Bytes ...");
    options.overwritePrompt = true;
    // Goes in as the suggested name and is then used as the path to write.
    std::string fileName = bank->Name;
    if (!plat::CurrentUserInterface().ChooseSaveFile(options, fileName)) return false;
    if (!SaveSysXFile(fileName, bank->Bytes)) {
        ShowErrorMessage("Could not write " + fileName);
        return false;
    }
    return true;
}

void SysXBankEditor::Send(int32_t row)
{
    // A row without a bank sends nothing and shows no message.
    if (BankAt(row)) banks_.SendBank(row);
}

} // namespace tools
