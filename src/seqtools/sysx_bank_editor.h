#pragma once

// What the System Exclusive Banks dialog does to the song's banks, without the widgets. Rows
// are the grid's: row n stands for bank number n.

#include <cstdint>
#include <memory>
#include <string>

#include "song/sysx_banks.h"

namespace tools {

inline constexpr int32_t kSysXRows = 8191; // the heading and banks 1 to 8190
inline constexpr const char* kBankAssignedText = "Bank already assigned for that row ...";
inline constexpr const char* kCreateBankFirstText = "Create that bank first.";
inline constexpr const char* kNoBytesText = "No bytes in that bank .";

class SysXBankEditor {
public:
    // Takes the copy that Cancel brings back.
    explicit SysXBankEditor(TSysXBanks& banks);

    TSysXBank* BankAt(int32_t row) const;
    // The name, size, auto and port cells; empty for a row without a bank.
    std::string Cell(int32_t row, int32_t column) const;
    // False (with the information shown) when the row already has a bank.
    bool NewBank(int32_t row);
    void ClearBank(int32_t row);
    void ClearAll() { banks_.Clear(); }
    void ToggleAuto(int32_t row);
    void SetPort(int32_t row, int32_t port);
    // A name typed into the row's cell; ignored without a bank or while a file loads.
    void Rename(int32_t row, const std::string& text);
    // Asks for a file and loads it into the row's bank ("Load New" when add is false).
    bool Load(int32_t row, bool add);
    bool LoadFile(int32_t row, const std::string& fileName, bool add);
    // Asks for a file name and writes the bank's bytes.
    bool Save(int32_t row);
    void Send(int32_t row);
    void SendAll() { banks_.SendAll(); }
    void Cancel() { banks_.Assign(*saved_); }
    TSysXBanks& Banks() { return banks_; }

private:
    TSysXBanks& banks_;
    std::unique_ptr<TSysXBanks> saved_;
    bool renaming_ = true;
};

} // namespace tools
