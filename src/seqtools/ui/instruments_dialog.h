#pragma once

// The "Instruments" dialog: which instrument plays on each MIDI port and channel, the
// instrument definitions and their banks, and the name lists, over the model's working copy.

#include <QtWidgets/QWidget>

#include "seqtools/instruments_model.h"
#include "widgets/ui/kit_form.h"

class QComboBox;
class QListWidget;
class QTabBar;
class QTabWidget;
class QTableWidget;
struct TSoundEngineClient;

class TAForm_Instr : public TQuickForm {
    Q_OBJECT
public:
    explicit TAForm_Instr(QWidget* parent = nullptr);
    // Reads the files and fills every page, ending on the first.
    void Initialize(const tools::Strings& outputDevices);

    tools::InstrumentsModel Model;

    QTabWidget* Pages = nullptr;
    QListWidget* lstPorts = nullptr;
    QListWidget* lstInstruments = nullptr;
    QWidget* pbMap = nullptr;
    QComboBox* cbInstrument = nullptr;
    QListWidget* lstBanks = nullptr;
    QComboBox* cbPatchList = nullptr;
    QListWidget* lstPrograms = nullptr;
    QComboBox* cbNoteList = nullptr;
    QComboBox* cbControl = nullptr;
    QComboBox* cbRPN = nullptr;
    QComboBox* cbNRPN = nullptr;
    QComboBox* cbBankSelMethod = nullptr;
    QTabBar* tabNames = nullptr;
    QListWidget* lstNameLists = nullptr;
    QTableWidget* grdNames = nullptr;

    // The rows of the port list selected now.
    std::vector<int32_t> SelectedPorts() const;
    // Draws the map line: the port row's and the instrument row's centres, or none.
    bool MapLine(QPoint& from, QPoint& to) const;

private:
    QWidget* BuildMapPage();
    QWidget* BuildDefinitionsPage();
    QWidget* BuildNamesPage();
    void FillMap();
    void FillDefinitions();
    void ShowInstrument();
    void ShowPrograms();
    void FillNames();
    void ShowNameGrid();
    bool filling_ = false;
};

namespace tools {
// The launcher's "MIDI Instruments" entry: true when Ok wrote both files.
bool ExecuteInstrumentsDialog(TSoundEngineClient* client);
// The MIDI output devices' names in port order.
Strings MidiOutputDeviceNames(TSoundEngineClient* client);
} // namespace tools
