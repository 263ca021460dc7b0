#pragma once

// "Select Midi Bank Number": every global MIDI bank number with the bank that holds it.

#include <cstdint>

#include "widgets/ui/kit_form.h"

class QTableView;
class TSBGlobalMIDIBanks;

class TfrmSBMidiBank : public TQuickForm {
public:
    TfrmSBMidiBank(const TSBGlobalMIDIBanks& banks, QWidget* parent = nullptr);

    QTableView* DrawGrid1;
    // The grid row the user is on.
    int32_t CurrentRow() const;
};

namespace smpui {
// The chosen number on OK, -1 otherwise.
int32_t SelectBankNumber(const TSBGlobalMIDIBanks& banks, QWidget* parent);
// A grid row's text: "r - name" for a used number, "r -" otherwise.
std::string MidiBankRowText(const TSBGlobalMIDIBanks& banks, int32_t row);
} // namespace smpui
