#pragma once

// One level of a design: the modules on one structure page, their voices and the walks that
// editing, compiling and broadcasts make over the tree of levels.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dsp/design_voices.h"
#include "platform/canvas.h"
#include "spmodules/sp_base.h"
#include "structure/design_presets.h"
#include "structure/list_file_fields.h"

class TSPMaster;
class TSPList;
class TStream;
class TSPGuiControl;
class TSPPanel;
class TSPTheme;
class TSPThemeControl;
struct TMenuItemModel;

struct TProcessorInfo {
    int32_t X = 0;
    int32_t Y = 0;
    int32_t TypeId = 0;
    std::string Description;
    std::string Name;
    bool NewProcessor = false;
    int32_t ID = 0;
    TSPBAse* Processor = nullptr;
    int32_t PanelX = 0;
    int32_t PanelY = 0;
};

namespace sct {

inline constexpr int32_t kIdRange = 1000000;
inline constexpr int32_t kMessageTakeVoices = 1999;
inline constexpr int32_t kMessageNothing = 2000;
inline constexpr int32_t kMessageVoiceCount = 2001;
inline constexpr int32_t kMessageRateInfo = 2002;

// The designer's clipboard file under the data folder, and whether this run wrote it.
std::string ClipboardFile();
bool ClipboardWritten();
void SetClipboardWritten(bool Flag);

// A module that owns a nested level (the custom processor).
class NestedOwner {
public:
    virtual ~NestedOwner() = default;
    virtual TSPList& NestedLevel() = 0;
    // The nested level's controls stand on the parent's panel and in its presets.
    virtual bool InParentPanel() const { return false; }
    // A module entered the nested level (New: created there, not read or pasted).
    virtual void ModuleAttached(TSPBAse& Module, bool New) {}
    // A module of the nested level is about to go, and has gone.
    virtual void ModuleDetaching(TSPBAse& Module) {}
    virtual void ModuleDetached() {}
};

// The windows that show a level's preset list: each adds its own refresh and takes it away
// when it closes or shows another level. Ids are unique in the process, so an id of a level
// that is gone never takes away another window's listener.
class PresetListeners {
public:
    int32_t Add(std::function<void()> Listener);
    void Remove(int32_t Id);
    // A listener may add or remove listeners while it runs; one removed then is not called.
    void Fire() const;
    size_t Count() const { return FListeners.size(); }

private:
    // Optional listener: each open window adds its own; a level nobody shows has none.
    std::vector<std::pair<int32_t, std::function<void()>>> FListeners;
};

} // namespace sct

// Custom processors nest at most this deep: reading, compiling and running a design recurse
// once per level, also inside a host that runs an exported design on a small stack.
inline constexpr int32_t kMaxNestingDepth = 32;

class TSPList : public spm::DesignLevel {
public:
    explicit TSPList(TSPMaster* Master = nullptr, TSPList* Parent = nullptr);
    ~TSPList() override;

    TSPVoices* VoiceManager() override { return GetVoiceManager(); }
    TDSPRateInfo& RateInfo() override;
    const spm::DesignState* State() override;
    void ProcessorIDChanged(TSPBAse& Module, int32_t Old) override;

    // A new root without a unique id gets one.
    void SetRoot(bool Flag);
    bool IsRoot() const { return FRoot; }
    TSPList& Root();
    TSPMaster* Master() const { return FMaster; }
    TSPList* Parent() const { return FParent; }
    void SetOwners(TSPMaster* Master, TSPList* Parent);
    // This level and every level nested in it belong to Master.
    void SetMasterOfTree(TSPMaster* Master);

    // Levels above this one (0 at the root).
    int32_t Depth() const;
    // The factory: creates the module of Info's type and attaches it. False (nothing created,
    // LastError set) for an id without a built class, a second stereo output module or a
    // custom processor that would nest deeper than kMaxNestingDepth.
    bool CreateProcessor(TProcessorInfo& Info);
    // Attaches a module made elsewhere as the factory attaches its own.
    bool AttachProcessor(std::unique_ptr<TSPBAse> Module, TProcessorInfo& Info);
    TSPBAse* AddProcessor(int32_t TypeId, int32_t X, int32_t Y, const std::string& Name);
    bool DeleteProcessor(const TProcessorInfo& Info, bool Lock);
    TSPBAse* FindProcessor(int32_t Id);
    TSPBAse* FindProcessorMapped(int32_t Id);
    int32_t ProcessorCount() const { return int32_t(FProcessors.size()); }
    TSPBAse& Processor(int32_t Index) { return *FProcessors[size_t(Index)]; }
    void FreeProcessors();
    const std::vector<TSPBAse*>& CustomProcessors() const { return FCustom; }

    int32_t NewProcessorID();
    bool IDIsFree(int32_t Id, const TSPList* Excluded) const;
    void FixDuplicateIDs();
    void CollectProcessorsWithID(int32_t Id, std::vector<TSPBAse*>& Found);

    bool HasSelection() const;
    void DeleteSelected();
    void CopySelection();
    void CutSelection();
    void Paste();
    // The processor list (all or the selected ones) and the level's connection list.
    bool WriteSelectionToFile(const std::string& FileName, bool SelectedOnly);
    // Reads both lists into the level and repairs duplicate IDs; false (LastError set, level
    // unchanged) on a damaged file or a module type this build lacks.
    bool ReadFromFile(const std::string& FileName);
    bool ReadSelection(TStream& S);
    // Takes out the processors from Index on, as a failed read leaves them.
    void DropProcessorsFrom(int32_t Index);

    bool Broadcast(int32_t Code, int32_t A = 0, int32_t B = 0, int32_t C = 0);
    void SendTree(int32_t Message, int32_t A = 0, int32_t B = 0, TDSPRateInfo* P = nullptr);
    void HandleLevelMessage(int32_t Message, int32_t A, int32_t B, TDSPRateInfo* P);
    void CollectByType(int32_t TypeId, std::vector<TSPBAse*>& Found);
    void MarkLiveFromOutputs();
    void CompileOutputs();
    void MarkFeedback();
    void BuildProcessLists();

    int32_t GetVoiceCount() const;
    TSPVoices* GetVoiceManager();
    void SetVoiceCount(int32_t N) { FVoiceCount = N; }
    void SetUseParentVoices(bool Flag) { FUseParentVoices = Flag && !FRoot; }
    bool UsesParentVoices() const { return FUseParentVoices; }
    void CollectVoiceManagers(std::vector<TSPVoices*>& List);
    void FillVoiceItems(bool IsRoot, std::vector<std::string>& Items) const;
    // ---- panel surface and skins ----
    void SetPanelLeft(int32_t Value);
    void SetPanelTop(int32_t Value);
    void SetPanelWidth(int32_t Value);
    void SetPanelHeight(int32_t Value);
    void SetPanelSize(int32_t Width, int32_t Height);
    void SetBackgroundIndex(int32_t Value);
    void SetShowCaption(bool Flag);
    void SetTransparent(bool Flag);
    void ResetPanelPlacement();
    int32_t GetPanelLeft() const { return FPanelLeft; }
    int32_t GetPanelTop() const { return FPanelTop; }
    bool IsTransparent() const { return FTransparent; }
    int32_t GetBackgroundIndex() const { return FBackgroundIndex; }
    bool GetShowCaption() const { return FShowCaption; }
    // Test seam: tests check when the background is painted again.
    bool BackgroundDirty() const { return FBackDirty; }
    // The root, and a nested level whose processor keeps it off the parent's panel.
    bool HasOwnSurface();
    bool HasVisibleControls();
    void InvalidatePanel(bool Repaint, bool Dirty);
    void RepaintPanels();
    // The back cache (background and back-layer controls) and the full one (also the front
    // layer) of the surface that shows this level, rebuilt when dirty.
    TBitmap& GetBackgroundBitmap();
    TBitmap& GetControlsBackgroundBitmap();
    void RebuildBackground();
    void PaintBackground(TCanvas& Canvas, int32_t Dx, int32_t Dy);
    void PaintControls(TCanvas& Canvas, int32_t Dx, bool FromCache, int32_t Dy);
    TPoint GetPanelOrigin();
    // Adds the offsets up to the owning surface; true when this level has its own.
    bool OffsetToSurface(TPoint& Point);
    void SnapPanelToGrid(int32_t Grid);
    void SnapAllToGrid(int32_t Grid);
    void SnapToGrid(int32_t Grid);

    TSPTheme* GetTheme();
    TSPThemeControl* GetBackground();
    void SetThemeIndex(int32_t Index);
    int32_t GetThemeIndex() { return Root().FThemeIndex; }
    bool UsesOwnTheme();
    void DropOwnTheme();
    bool LoadSkin();
    bool LoadSkinFile(const std::string& FileName);
    bool SaveSkin();
    // Edits a copy of the current theme; on OK the copy becomes the design's own skin.
    bool EditSkin();
    // Appends "System Skin" with one item per system theme, the current one checked; OnChoose
    // gets the item, whose tag is the theme index.
    void FillSkinMenu(TMenuItemModel& Parent, const std::function<void(const TMenuItemModel&)>& OnChoose);
    void SetSkinFileName(const std::string& Name) { Root().FSkinFileName = Name; }
    const std::string& GetSkinFileName() { return Root().FSkinFileName; }
    void StripTheme(TSPTheme& Theme, bool Remove);
    // False (position kept) when the stream holds no skin block.
    bool ReadEmbeddedSkin(TStream& S);
    void WriteEmbeddedSkin(TStream& S, bool IncludeSystemTheme, bool Strip);
    bool EditWebAddress();
    const std::string& GetWebAddress() { return Root().FWebAddress; }
    void MakeUniqueId();
    const std::string& UniqueId() const { return FUniqueId; }
    void SetUniqueId(const std::string& Id) { FUniqueId = Id; }
    // The list-header fields a design file carries for this level.
    sct::TListFileFields FileFields;
    // The windows' places kept with the level (bounds stored as top, height, left, width).
    void SetPanelWindowTop(int32_t Value) { FileFields.PanelWindow[0] = Value; }
    void SetPanelWindowHeight(int32_t Value) { FileFields.PanelWindow[1] = Value; }
    void SetPanelWindowLeft(int32_t Value) { FileFields.PanelWindow[2] = Value; }
    void SetPanelWindowWidth(int32_t Value) { FileFields.PanelWindow[3] = Value; }
    void SetDesignWindowTop(int32_t Value) { FileFields.DesignWindow[0] = Value; }
    void SetDesignWindowHeight(int32_t Value) { FileFields.DesignWindow[1] = Value; }
    void SetDesignWindowLeft(int32_t Value) { FileFields.DesignWindow[2] = Value; }
    void SetDesignWindowWidth(int32_t Value) { FileFields.DesignWindow[3] = Value; }
    // 0 normal, 1 minimised, 2 maximised.
    void SetDesignWindowState(uint8_t Value) { FileFields.DesignWindowState = Value; }
    // The panel window's mode: set means play mode.
    void SetDesignMode(bool Play) { FileFields.PanelPlayMode = Play ? 1 : 0; }
    // Told of every repaint of the level's panels, beside the panels themselves.
    std::function<void()> OnRepaintPanels;
    // Optional listener: a nested level's design window refills its voice list when the level
    // takes its voice count anew.
    std::function<void()> OnVoicesChanged;

    // ---- panels ----
    // Reuse: Panel is the top panel and shows this (root) level; otherwise a child panel is
    // made inside Panel when this nested level shows on its parent's panel.
    void CreatePanels(TSPPanel& Panel, bool Reuse);
    void RemovePanel(TSPPanel& Panel);
    void FitPanels();
    // The level's other panels take its bounds (while Panel is moved or sized).
    void SyncOtherPanels(TSPPanel& Panel);
    const std::vector<TSPPanel*>& Panels() const { return FPanels; }
    // The level's panel window, through the designer's hooks.
    bool ShowPanelDialog();
    // Every panel of this level and its nested levels lets go of Control.
    void ForgetControl(TSPGuiControl& Control);
    // The level of this tree that holds Module itself, or none.
    TSPList* LevelOf(const TSPBAse& Module);

    // The design window's voice choice: an index into FillVoiceItems' list.
    void VoicesComboChange(int32_t ItemIndex);
    TSPVoices& OwnVoices() { return *FVoices; }

    // ---- panel presets ----
    int32_t CurrentProgram() override;
    sct::TSPXPresets& Presets() { return FPresets; }
    // Index -1 is the host card's current program. Returns the bytes written.
    int64_t WritePreset(TStream& S, int32_t Index, bool WithoutName);
    // The bytes consumed; 0, with the position and every value unchanged, for a stream that
    // holds no whole, sound value block.
    int64_t ReadPreset(TStream& S, int32_t Index, bool WithoutName);
    void WritePresetValues(TStream& S, int32_t Program);
    bool ReadPresetValues(TStream& S, int32_t Program, int16_t Version);
    bool ApplyPreset(int32_t Index);
    // Each named preset's values go to the program of its number, which MakeCurrent makes the
    // current one (false past the host's last program). The names those programs take, by
    // program; empty for a program that keeps its own.
    std::vector<std::string> PresetsToPrograms(const std::function<bool(int32_t)>& MakeCurrent);
    void LoadPresetStream(int32_t Index);
    bool SavePresetDialog(int32_t Index);
    bool DeletePreset(int32_t Index);
    void ClearPresets();
    void ResaveAllPresets();
    void GetPresetNames(std::vector<std::string>& Names) const;
    void FillPresetMenu(TMenuItemModel& Menu, const std::function<void(const TMenuItemModel&)>& Handler);
    void PresetsChanged();
    // Records of Old in every preset of the level now name New.
    void ReplaceIDInPresets(int32_t Old, int32_t New);
    static void RemoveDuplicateOldPresetIDs(sct::TOldPresets& Records);
    void ImportOldPresets(const sct::TOldPresets& Records);
    int32_t CurrentPreset = -1;
    // The module that owns this level when it is nested.
    TSPBAse* OwnerModule = nullptr;

    // ---- control order ----
    void SetParameterFromPanel(TSPBAse& Control, int32_t Index, float Value) override;
    void CollectControlMidiNumbers(std::vector<int32_t>& Numbers) override;
    bool ShowsOwnPanel() override { return HasOwnSurface(); }
    std::string OwnerCaption() override;
    void PaintControlOnPanels(TSPBAse& Control, bool Full) override;
    std::string FormatParameter(int32_t Kind, float Value, float Maximum, float Minimum) override;
    // Off the GUI thread the master compiles later, never in the caller's block.
    void Recompile(bool PropertiesApplied) override;
    // The parameter controllers of the level and its nested levels on its panel (all, or
    // only those in presets), sorted by control index.
    void CollectControllers(std::vector<TSPGuiControl*>& List, bool OnlyInPresets);
    // The same over the tree below this level, leaving out Skipped and what lies below it.
    void CollectControllersExcept(std::vector<TSPGuiControl*>& List, const TSPList* Skipped);
    void CountControllers(int32_t& Counter);
    int32_t FirstFreeControlIndex();
    bool ControlIndexIsFree(int32_t Index);
    TSPGuiControl* FindControlIndexClash(TSPGuiControl& Controller);
    // After a paste into this level: its controllers come after the rest of the design.
    void AppendControlIndexes();
    void NumberControls(int32_t& Counter);
    void OrderToMidiNumbers();
    void EditControlOrders();
    // Kept for its callers: the lowest MIDI number no control of the level uses.
    int32_t FirstFreeMidiNumber();
    // The design windows and panel windows that show the level's presets.
    sct::PresetListeners OnPresetsChanged;

    std::string LastError;
    bool PasteMode = false;
    // Pasted ids that clashed and the ids they got instead; the first mapping of an id holds.
    std::unordered_map<int32_t, int32_t> IDMap;
    int32_t CascadeX = 10;
    int32_t CascadeY = 10;
    int32_t PanelWidth = 500;
    int32_t PanelHeight = 250;

private:
    static TSPList* NestedOf(TSPBAse& Module);
    static TSPList* PanelNestedOf(TSPBAse& Module);
    void AppendControllers(std::vector<TSPGuiControl*>& List, bool OnlyInPresets);
    template <class F> void EachGuiControl(F Fn);
    // Preset Index becomes the value block of the current program, under its own name.
    void StoreCurrentValues(int32_t Index);
    void PlaceOnPanel(TSPBAse& Module);
    // The index: Module and the modules of its nested levels enter or leave this level's and
    // every enclosing level's.
    void IndexModule(TSPBAse& Module);
    void UnindexModule(TSPBAse& Module);
    // The same module among Id's index entries of this level's own modules; null when none
    // or, for duplicated ids, when the list's order must decide.
    TSPBAse* OwnWithID(int32_t Id, bool& Duplicated) const;
    TSPBAse* FindProcessorInOrder(int32_t Id);

    std::vector<std::unique_ptr<TSPBAse>> FProcessors;
    // Every module of this level and the levels nested in it, by ProcessorID, kept in step with
    // the lists: finding a module, a free id or a clash walks no list, so reading or building a
    // design thousands of modules wide stays linear.
    std::unordered_multimap<int32_t, TSPBAse*> FIds;
    std::vector<TSPBAse*> FCustom;
    TSPMaster* FMaster;
    TSPList* FParent;
    std::vector<TSPPanel*> FPanels;
    bool FRoot = false;
    std::unique_ptr<TSPVoices> FVoices;
    TSPVoices* FEffectiveVoices = nullptr;
    int32_t FVoiceCount = 1;
    bool FUseParentVoices = false;
    sct::TSPXPresets FPresets;
    int32_t FPanelLeft = 0;
    int32_t FPanelTop = 0;
    int32_t FBackgroundIndex = -1;
    bool FShowCaption = true;
    bool FTransparent = true;
    bool FBackDirty = true;
    TBitmap FBackBitmap;
    TBitmap FFullBitmap;
    int32_t FThemeIndex = 0;
    std::string FSkinFileName;
    std::string FWebAddress;
    std::string FUniqueId;
};
