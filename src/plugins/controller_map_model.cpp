/*
 * Lets the user see and edit which MIDI controllers drive a card's parameters, internal
 * controllers, aliases and inputs. The window's model flattens the card's CtrlMap into rows for
 * the current filter, derives the panels from the selection and writes edits back under
 * PluginLock. Its rows point into the map's own entries, so UpdateView has to rebuild them after
 * entries change. New and changed targets pass through a MapTargetEditorModel, which is filled
 * first, run by the RunTargetEditor callback and read back when that returns true. Messages and
 * questions are shown while the lock is not held.
 */
#include "plugins/controller_map_model.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "foundation/conversions.h"
#include "foundation/file_utils.h"
#include "foundation/midi_utils.h"
#include "foundation/stream_helpers.h"
#include "platform/canvas.h"
#include "platform/user_interface.h"

using fnd::TrimBlanks;

namespace cards {

namespace {

// A position in this list is the editor's TypeIndex: SelectedKind reads it forwards and SetKind
// searches it backwards, so a kind needs an entry here to be selectable.
constexpr std::array<int32_t, 6> kTypeKinds{kKindCC,          kKindRPN,      kKindNRPN, kKindChannelPressure,
                                            kKindKeyPressure, kKindPitchBend};

std::string InternalName(int32_t Number)
{
    // Stays empty for a number outside the name table; FillTargets takes an empty name as the sign
    // to leave a controller out of its list.
    std::string name;
    if (Number >= 0 && Number < kControllerNameCount) ControllerName(Number, name);
    return name;
}

std::string ParameterText(const TDSPPLuginX& Card, int32_t Index)
{
    if (!Card.ValidParameter(Index)) return "Reserved";
    const TParamInfo& info = Card.ParamInfo(Index);
    std::string t = TrimBlanks(info.Name);
    if (t.empty()) t = TrimBlanks(info.ControlLabel);
    return t.empty() ? "Reserved" : t;
}

} // namespace

std::string CurvePositionText(int32_t Value)
{
    char text[32];
    // Curve positions are whole numbers in which 4000 stands for 1, so 1000 reads 0.250.
    std::snprintf(text, sizeof text, "%.3f", double(Value) / 4000.0);
    return text;
}

const std::vector<std::string>& MapFilterNames()
{
    static const std::vector<std::string> names{"Standard", "RPN", "NRPN", "All Mappings"};
    return names;
}

const std::vector<std::string>& CurveNames()
{
    // The order is tied to the mappings: each keeps its curve as the position here plus 1, so
    // Log1, at position 1, is kept as 2. Moving a name would change what existing mappings show.
    static const std::vector<std::string> names{"Linear",       "Log1",         "Log2",         "Log3",
                                                "Thin Center1", "Thin Center2", "Thin Center3", "Wide Center1",
                                                "Wide Center2", "Wide Center3"};
    return names;
}

std::string ControllerLabelOf(const std::string& Text)
{
    std::string t = TrimBlanks(Text);
    if (t.size() <= kControllerLabelLength) return t;
    size_t n = kControllerLabelLength;
    // t[n] is the first byte to be dropped. If it is a UTF-8 continuation byte, n moves back to
    // the lead byte and the whole character goes, so a label can end a few bytes short of the
    // limit.
    while (n > 0 && (uint8_t(t[n]) & 0xC0) == 0x80) // not inside a character
        --n;
    return t.substr(0, n);
}

// ---- target editor ----

MapTargetEditorModel::MapTargetEditorModel(TDSPPLuginX& Card) : Card(Card) {}

void MapTargetEditorModel::Init()
{
    TypeIndex = 0;
    MapTo = 0;
    Number = 0;
    // Has to come last, because NumberCount and the target rows are derived from the fields set
    // above.
    UpdateNumbers();
}

int32_t MapTargetEditorModel::SelectedKind() const
{
    return TypeIndex >= 0 && TypeIndex < int32_t(kTypeKinds.size()) ? kTypeKinds[size_t(TypeIndex)] : kKindCC;
}

int32_t MapTargetEditorModel::SelectedTarget() const
{
    // -1 stands for no target. An alias has no rows, so it also ends here, which is why IsValid
    // accepts an alias without asking for a target.
    if (TargetRow < 0 || TargetRow >= TargetRows()) return -1;
    switch (MapTo) {
    case kTargetParameter:
        return TargetRow;
    case kTargetController:
        return InternalList[size_t(TargetRow)];
    case kTargetSubTarget:
        return InputList[size_t(TargetRow)].Port;
    default:
        return -1;
    }
}

int32_t MapTargetEditorModel::SelectedSubIndex() const
{
    if (MapTo != kTargetSubTarget || TargetRow < 0 || TargetRow >= int32_t(InputList.size())) return 0;
    return InputList[size_t(TargetRow)].Connection;
}

bool MapTargetEditorModel::IsValid() const
{
    return MapTo == kTargetAlias || (SelectedTarget() != -1 && SelectedNumber() != -1);
}

bool MapTargetEditorModel::Confirm() const
{
    if (IsValid()) return true;
    ShowInfoMessage("Please check that all selected indexes are valid before proceeding...");
    return false;
}

void MapTargetEditorModel::UpdateNumbers()
{
    const int32_t kind = SelectedKind();
    // RPN and NRPN numbers have 14 bits, hence 16384, and CC numbers 7. Pressure and pitch bend
    // have no number and offer the single value 0. A number outside the new range falls back to 0:
    // going from NRPN to CC, 300 becomes 0 while 100 stays.
    NumberCount = kind == kKindRPN || kind == kKindNRPN ? 16384 : kind == kKindCC ? 128 : 1;
    if (Number < 0 || Number >= NumberCount) Number = 0;
    FillTargets();
}

void MapTargetEditorModel::FillTargets()
{
    InternalList.clear();
    InputList.clear();
    if (MapTo == kTargetController) {
        // Numbers 128 to 130 come first, then those below 128 that have a name. A row is therefore
        // not a controller number: row 0 is 128, and SelectedTarget has to translate through this
        // list.
        InternalList = {128, 129, 130};
        for (int32_t n = 0; n < 128; ++n)
            if (!InternalName(n).empty()) InternalList.push_back(n);
    } else if (MapTo == kTargetSubTarget) {
        Card.GetInputMap(InputList);
    }
    const int32_t rows = TargetRows();
    // A row that still fits is kept by position, even if another target now stands there.
    // Otherwise the first row is taken, or -1 when the list is empty.
    if (TargetRow >= rows || TargetRow < 0) TargetRow = rows > 0 ? 0 : -1;
}

int32_t MapTargetEditorModel::TargetRows() const
{
    switch (MapTo) {
    case kTargetParameter:
        return Card.ParameterCount;
    case kTargetController:
        return int32_t(InternalList.size());
    case kTargetSubTarget:
        return int32_t(InputList.size());
    default:
        return 0;
    }
}

void MapTargetEditorModel::SetKind(int32_t KindCode)
{
    const auto it = std::find(kTypeKinds.begin(), kTypeKinds.end(), KindCode);
    if (it != kTypeKinds.end()) TypeIndex = int32_t(it - kTypeKinds.begin());
    UpdateNumbers();
}

void MapTargetEditorModel::SetMapTo(int32_t Index)
{
    if (Index >= 0 && Index <= kTargetSubTarget) MapTo = Index;
    UpdateNumbers();
}

void MapTargetEditorModel::SelectNumber(int32_t N)
{
    // Checked against the count for the current kind, so SetKind has to run first: 5000 is ignored
    // while CC is selected but taken for NRPN.
    if (N >= 0 && N < NumberCount) Number = N;
}

void MapTargetEditorModel::SelectTarget(int32_t Target)
{
    // Target is read according to MapTo, so SetMapTo has to run first and fill the list. A
    // parameter index is its own row, while a controller number is looked up. Inputs need two
    // numbers and go through SelectInput. A target that is not found leaves the row as it was.
    if (MapTo == kTargetParameter) {
        if (Target >= 0 && Target < TargetRows()) TargetRow = Target;
    } else if (MapTo == kTargetController) {
        const auto it = std::find(InternalList.begin(), InternalList.end(), Target);
        if (it != InternalList.end()) TargetRow = int32_t(it - InternalList.begin());
    }
}

void MapTargetEditorModel::SelectInput(int32_t Port, int32_t Connection)
{
    if (MapTo != kTargetSubTarget) return;
    for (size_t i = 0; i < InputList.size(); ++i)
        if (InputList[i].Port == Port && InputList[i].Connection == Connection) {
            TargetRow = int32_t(i);
            return;
        }
}

std::string MapTargetEditorModel::TargetCell(int32_t Row, int32_t Column) const
{
    static const std::array<const char*, 4> kHeads{"Parameter", "Internal CC", "Alias", "Input"};
    if (Row < 0) return Column == 0 ? "Num" : Column == 1 ? kHeads[size_t(std::clamp(MapTo, 0, 3))] : "Available";
    if (Column == 2) return "Yes";
    if (Column == 0) {
        if (MapTo == kTargetParameter) return std::to_string(Row);
        if (MapTo == kTargetController && Row < int32_t(InternalList.size()) && InternalList[size_t(Row)] < 128)
            return std::to_string(InternalList[size_t(Row)]);
        return {};
    }
    switch (MapTo) {
    case kTargetParameter:
        return ParameterText(Card, Row);
    case kTargetController:
        return Row < int32_t(InternalList.size()) ? InternalName(InternalList[size_t(Row)]) : "";
    case kTargetSubTarget:
        if (Row >= int32_t(InputList.size())) return "Unknown Input";
        return Card.GetInputName(InputList[size_t(Row)].Port, InputList[size_t(Row)].Connection);
    default:
        return {};
    }
}

// ---- map window ----

ControllerMapModel::ControllerMapModel(TDSPPLuginX& Card) : Card(Card) {}

void ControllerMapModel::SetFilter(MapFilter Filter)
{
    filter_ = Filter;
    UpdateView();
}

// Rows hold plain pointers to entries that the map owns. Once an entry is removed its row is
// stale, and the rows have to be rebuilt before they are used again.
void ControllerMapModel::BuildRows()
{
    rows_.clear();
    TParamCtrlMap& map = *Card.CtrlMap;
    const auto numbered = [&](int32_t Kind, TCCMappings& List, bool OnlyEntries, int32_t Count) {
        for (int32_t n = 0; n < Count; ++n) {
            TCCMapping* e = size_t(n) < List.size() ? List[size_t(n)].get() : nullptr;
            if (!OnlyEntries || e) rows_.push_back({Kind, e, n});
        }
    };
    const auto single = [&](int32_t Kind, std::unique_ptr<TCCMapping>& Entry, bool OnlyEntries) {
        if (!OnlyEntries || Entry) rows_.push_back({Kind, Entry.get(), 0});
    };
    switch (filter_) {
    // Unassigned controllers are listed too, with a null Entry, so there are 3 + 128 = 131 rows
    // whatever the map holds, and CC n sits at row n + 3.
    case MapFilter::Standard:
        single(kKindChannelPressure, map.ChannelPressure, false);
        single(kKindKeyPressure, map.KeyPressure, false);
        single(kKindPitchBend, map.PitchBend, false);
        numbered(kKindCC, map.CCs, false, 128);
        break;
    case MapFilter::RPN:
        numbered(kKindRPN, map.RPNs, false, int32_t(map.RPNs.size()));
        break;
    case MapFilter::NRPN:
        numbered(kKindNRPN, map.NRPNs, false, int32_t(map.NRPNs.size()));
        break;
    // Only assigned controllers are listed, so a row's position says nothing about its number;
    // Row::Number has to be read instead.
    case MapFilter::AllMappings:
        single(kKindChannelPressure, map.ChannelPressure, true);
        single(kKindKeyPressure, map.KeyPressure, true);
        single(kKindPitchBend, map.PitchBend, true);
        numbered(kKindCC, map.CCs, true, int32_t(map.CCs.size()));
        numbered(kKindRPN, map.RPNs, true, int32_t(map.RPNs.size()));
        numbered(kKindNRPN, map.NRPNs, true, int32_t(map.NRPNs.size()));
        break;
    }
}

void ControllerMapModel::UpdateView()
{
    // While this is above 0, CurveChanged, MapAsIntegerClicked and ResetCurve write nothing, so
    // controls that report a change while they are being refilled cannot alter the map. Leave
    // lowers it again on every way out, exceptions included.
    ++UpdateDepth;
    struct Leave {
        int32_t& d;
        ~Leave() { --d; }
    } leave{UpdateDepth};
    BuildRows();
    ShowSelection();
    // Set after ShowSelection, which replaces panels_ as a whole. It takes two targets, because
    // removing a sole target amounts to deleting the controller.
    panels_.DeleteTarget = panels_.Targets && TargetCount() >= 2;
}

const ControllerMapModel::Row* ControllerMapModel::SelectedRowRecord() const
{
    return SelectedRow >= 0 && SelectedRow < int32_t(rows_.size()) ? &rows_[size_t(SelectedRow)] : nullptr;
}

int32_t ControllerMapModel::TargetCount() const
{
    const Row* r = SelectedRowRecord();
    return r && r->Entry ? int32_t(r->Entry->Targets.size()) : 0;
}

TParamCtrl* ControllerMapModel::SelectedMapping(int32_t TargetIndex) const
{
    const Row* r = SelectedRowRecord();
    if (!r || !r->Entry) return nullptr;
    // -1 asks for the target row selected in the window. The pointer returned leads into the
    // entry's own list, so it must not be kept once targets are added or removed.
    const int32_t t = TargetIndex == -1 ? SelectedTargetRow : TargetIndex;
    return t >= 0 && t < int32_t(r->Entry->Targets.size()) ? &r->Entry->Targets[size_t(t)] : nullptr;
}

void ControllerMapModel::ShowSelection()
{
    Panels p;
    // The curve values carry over from the last state, so a selection without a curve leaves them
    // as they were; the remaining fields start from their defaults.
    p.Min = panels_.Min, p.Max = panels_.Max, p.Amount = panels_.Amount, p.Speed = panels_.Speed;
    p.CurveIndex = panels_.CurveIndex;
    const Row* r = SelectedRowRecord();
    if (r && r->Entry) {
        p.EditCaption = p.Targets = true;
        if (const TParamCtrl* t = SelectedMapping()) {
            bool curve = true;
            if (t->TargetKind == kTargetParameter) {
                p.Param = true;
                p.MapAsInteger = true;
                p.MapAsIntegerChecked = t->MapAsInteger != 0;
                if (Card.ValidParameter(t->Target)) {
                    const TParamInfo& info = Card.ParamInfo(t->Target);
                    p.Name = "Name: " + info.Name;
                    p.ShortName = "Short Name: " + info.ControlLabel;
                    p.About = "About: " + info.Hint;
                    const TParamState* st =
                        size_t(t->Target) < Card.ParamStates.size() ? &Card.ParamStates[size_t(t->Target)] : nullptr;
                    const auto number = [](const char* Head, int32_t N) {
                        return std::string(Head) + (N < 0 ? std::string("Unmapped") : std::to_string(N));
                    };
                    p.CCNumber = number("CC Number: ", st ? st->CCNumber : -1);
                    p.RPNNumber = number("RPN Number: ", st ? st->RPNNumber : -1);
                    p.NRPNNumber = number("NRPN Number: ", st ? st->NRPNNumber : -1);
                }
            } else if (t->TargetKind == kTargetController) {
                p.InternalCC = true;
                p.InternalCCName = "Internal CC: " + InternalName(t->Target);
            } else if (t->TargetKind != kTargetAlias) {
                curve = false;
            }
            p.Curve = curve;
            if (curve) {
                p.Min = t->RangeMin;
                p.Max = t->RangeMax;
                p.Speed = t->CurveSpeed;
                p.Amount = t->CurveAmount;
                // Stored curves count from 1 and positions in CurveNames from 0. A stored value
                // out of range is held to the list: 0 shows the first name and 40 the last.
                p.CurveIndex = std::clamp(int32_t(t->Curve) - 1, 0, int32_t(CurveNames().size()) - 1);
            }
        }
    }
    panels_ = p;
}

std::string ControllerMapModel::TargetText(const TParamCtrl& Target, bool ForTargetList) const
{
    switch (Target.TargetKind) {
    case kTargetParameter:
        return ParameterText(Card, Target.Target);
    case kTargetController:
        return InternalName(Target.Target);
    case kTargetAlias:
        return ForTargetList ? "Controller Alias(ie ->VST)" : "Alias(Set The Label)";
    case kTargetSubTarget:
        return Card.GetInputName(Target.Target, Target.SubTarget);
    default:
        return {};
    }
}

std::string ControllerMapModel::ControllerCell(int32_t RowIndex, int32_t Column) const
{
    if (RowIndex < 0) return Column == 0 ? "" : "Controller";
    if (RowIndex >= int32_t(rows_.size())) return {};
    const Row& r = rows_[size_t(RowIndex)];
    if (Column == 0) {
        switch (r.Kind) {
        case kKindChannelPressure:
            return "ChanAft";
        case kKindKeyPressure:
            return "KeyAft";
        case kKindPitchBend:
            return "PitchWheel";
        case kKindCC:
            return std::to_string(r.Number);
        case kKindRPN:
            // Under AllMappings both RPN and NRPN rows can appear, so the prefix tells RPN-5 from
            // NRPN-5. The other filters show at most one of the two kinds and need only the
            // number.
            return (filter_ == MapFilter::AllMappings ? "RPN-" : "") + std::to_string(r.Number);
        case kKindNRPN:
            return (filter_ == MapFilter::AllMappings ? "NRPN-" : "") + std::to_string(r.Number);
        default:
            return "---";
        }
    }
    if (!r.Entry) return {};
    std::string t = TrimBlanks(r.Entry->Label);
    // A label wins. Without one, the first target speaks for the controller, even if it has
    // several.
    if (t.empty() && !r.Entry->Targets.empty()) t = TargetText(r.Entry->Targets.front(), false);
    return t.empty() ? "No Target" : t;
}

std::string ControllerMapModel::TargetCell(int32_t RowIndex, int32_t Column) const
{
    if (RowIndex < 0) return Column == 0 ? "" : Column == 1 ? "Target" : "Type";
    const TParamCtrl* t = SelectedMapping(RowIndex);
    if (!t || Column == 0) return {};
    if (Column == 1) {
        const std::string text = TargetText(*t, true);
        return text.empty() ? "No Target" : text;
    }
    static const std::array<const char*, 4> kTypes{"Parameter", "Internal CC", "Aliased CC", "Input"};
    return t->TargetKind < kTypes.size() ? kTypes[t->TargetKind] : "---";
}

void ControllerMapModel::PaintCurve(TCanvas& Canvas, int32_t Width, int32_t Height) const
{
    if (!panels_.Curve || Width <= 0 || Height <= 0) return;
    Canvas.Brush.Color = clBlack;
    Canvas.FillRect(KRect(0, 0, Width, Height));
    Canvas.Pen.Color = TColor(0x00FF00);
    Canvas.Pen.Width = 1;
    // A scratch mapping filled from the panel values, so painting reads nothing from the card's
    // map. ComputeFloats comes after the fields are set and before Map is called, the same order
    // as in the edits below.
    TParamCtrl c;
    c.Curve = uint8_t(panels_.CurveIndex + 1);
    c.RangeMin = int16_t(panels_.Min);
    c.RangeMax = int16_t(panels_.Max);
    c.CurveAmount = int16_t(panels_.Amount);
    c.CurveSpeed = int16_t(panels_.Speed);
    c.ComputeFloats();
    for (int32_t i = 0; i < Width; ++i) {
        // Canvas y grows downwards, so the height is flipped: with Height 80, a value of 0.25
        // gives y 20 and is drawn at 60.
        const int32_t y = RoundF(c.Map(float(i) / float(Width)) * float(Height));
        if (i == 0)
            Canvas.MoveTo(i, Height - y);
        else
            Canvas.LineTo(i, Height - y);
    }
}

void ControllerMapModel::ApplyTargetChange()
{
    Card.CtrlMap->Rebuild(false);
    Card.MarkModified();
}

void ControllerMapModel::CurveChanged(CurveControl Control, int32_t Value)
{
    if (UpdateDepth > 0) return;
    if (TParamCtrl* t = SelectedMapping(); t && t->TargetKind < 4) {
        {
            // The field, the computed floats and the rebuilt map change under one lock, so other
            // code that takes it sees the old curve or the new one, not a mixture. MarkModified
            // and UpdateView wait until it is released.
            PluginLock lock(Card);
            switch (Control) {
            case CurveControl::Min:
                t->RangeMin = int16_t(std::clamp(Value, 0, 4000));
                break;
            case CurveControl::Max:
                t->RangeMax = int16_t(std::clamp(Value, 0, 4000));
                break;
            case CurveControl::Curve:
                t->Curve = uint8_t(std::clamp(Value, 0, 9) + 1);
                break;
            case CurveControl::Amount:
                t->CurveAmount = int16_t(std::clamp(Value, 0, 4000));
                break;
            case CurveControl::Speed:
                t->CurveSpeed = int16_t(std::clamp(Value, 0, 4000));
                break;
            }
            t->ComputeFloats();
            Card.CtrlMap->Rebuild(false);
        }
        Card.MarkModified();
    }
    UpdateView();
}

void ControllerMapModel::MapAsIntegerClicked(bool Checked)
{
    if (UpdateDepth > 0) return;
    if (TParamCtrl* t = SelectedMapping(); t && t->TargetKind == kTargetParameter) {
        PluginLock lock(Card);
        t->MapAsInteger = Checked ? 1 : 0;
    }
    UpdateView();
}

void ControllerMapModel::ResetCurve()
{
    if (!ConfirmYesNo("Reset curve?") || UpdateDepth > 0) return;
    if (TParamCtrl* t = SelectedMapping(); t && t->TargetKind < 4) {
        {
            PluginLock lock(Card);
            // Back to a straight line over the full range: 0 to 4000 stands for 0 to 1, and curve
            // 1 is Linear, position 0 in CurveNames.
            t->CurveAmount = 0;
            t->CurveSpeed = 1000;
            t->RangeMin = 0;
            t->RangeMax = 4000;
            t->Curve = 1;
            t->ComputeFloats();
            Card.CtrlMap->Rebuild(false);
        }
        Card.MarkModified();
    }
    UpdateView();
}

void ControllerMapModel::Defaults()
{
    if (!ConfirmYesNo("Reset all controller mappings?")) return;
    {
        // The lock ends with this block, before SetFilter rebuilds the rows. Until then the old
        // rows may point at entries the reset has removed, so nothing may read them in between.
        PluginLock lock(Card);
        Card.ResetControllerMap();
        Card.ControllerMapChanged();
    }
    SetFilter(MapFilter::Standard);
}

void ControllerMapModel::Clear()
{
    if (!ConfirmYesNo("Clear all mappings?")) return;
    {
        PluginLock lock(Card);
        Card.CtrlMap->Clear();
        Card.ControllerMapChanged();
    }
    SetFilter(MapFilter::Standard);
}

bool ControllerMapModel::Load()
{
    // A window kept on top could cover the file dialog, so this is lifted while the dialog is
    // open. It is set again before the result is looked at, which takes care of a cancel too.
    if (SetOnTop) SetOnTop(false);
    std::string file;
    const bool chosen = TParamCtrlMap::ChooseMapFile(false, file);
    if (SetOnTop) SetOnTop(true);
    if (!chosen) return false;
    TMemoryStream s;
    bool read = false;
    try {
        // The file goes into memory before the lock is taken, so slow disk access does not hold up
        // the card. If Read throws, unwinding releases the lock before the handler shows its
        // message.
        s.LoadFromFile(file);
        PluginLock lock(Card);
        read = Card.CtrlMap->Read(s) > 0;
    } catch (const EStreamError& e) {
        ShowErrorMessage("Could not read the controller map " + file + ": " + e.what());
        return false;
    }
    if (read) UpdateView();
    return read;
}

void ControllerMapModel::Save()
{
    if (SetOnTop) SetOnTop(false);
    std::string file;
    const bool chosen = TParamCtrlMap::ChooseMapFile(true, file);
    if (SetOnTop) SetOnTop(true);
    if (!chosen) return;
    TMemoryStream s;
    {
        // Only the copy to memory needs the lock; the disk is written after its release, for the
        // same reason as in Load.
        PluginLock lock(Card);
        Card.CtrlMap->Write(s);
    }
    if (!s.SaveToFile(file)) ShowErrorMessage("Could not write the controller map " + file + ".");
}

void ControllerMapModel::AutoMap()
{
    if (!ConfirmYesNo("Mapping all the parameters will replace any existing mappings and also take up much more "
                      "extra memory in files and RAM. Only do this if you sure it is what you want. You can just "
                      "reset it afterwards by setting the defaults.\r\n\r\nDo you want to continue?"))
        return;
    {
        PluginLock lock(Card);
        Card.AutoMapAllParameters();
    }
    UpdateView();
}

void ControllerMapModel::DeleteController()
{
    const Row* r = SelectedRowRecord();
    if (!r) return;
    if (!r->Entry) {
        ShowInfoMessage("No assigned controller selected.");
        return;
    }
    if (!ConfirmYesNo("Delete selected? This will clear all the controller targets...")) return;
    {
        PluginLock lock(Card);
        // Kind and Number belong to the row and stay readable, but its Entry must not be followed
        // after this call; UpdateView replaces the row.
        Card.CtrlMap->ClearController(r->Kind, r->Number);
        Card.CtrlMap->Changed();
    }
    UpdateView();
}

void ControllerMapModel::DeleteTarget()
{
    const Row* r = SelectedRowRecord();
    if (!r) return;
    if (!r->Entry) {
        ShowInfoMessage("No assigned controller selected.");
        return;
    }
    // The last target takes its controller with it, so this path leaves no controller assigned
    // without a target. DeleteController asks its own question.
    if (r->Entry->Targets.size() == 1) return DeleteController();
    if (!SelectedMapping()) {
        ShowInfoMessage("Invalid target row selected");
        return;
    }
    if (!ConfirmYesNo("Delete selected target?")) return;
    {
        PluginLock lock(Card);
        Card.CtrlMap->DeleteMapping(r->Kind, r->Number, SelectedTargetRow);
        Card.CtrlMap->Changed();
    }
    UpdateView();
}

void ControllerMapModel::EditLabel()
{
    const Row* r = SelectedRowRecord();
    if (!r) {
        ShowInfoMessage("No Controller Selected!");
        return;
    }
    if (!r->Entry) {
        ShowInfoMessage("Controller must have at least one target...");
        return;
    }
    std::string text = TrimBlanks(r->Entry->Label);
    if (!AskText("Controller Label", "Enter new label:", text)) return;
    {
        PluginLock lock(Card);
        r->Entry->Label = ControllerLabelOf(text);
        Card.CtrlMap->Changed();
    }
    UpdateView();
}

// Without a valid row the editor starts a new mapping, filled from the Pending fields or the
// filter. A valid row without a valid TargetIndex offers that controller for a further target;
// with one, the target is changed in place. Returns false, with the map untouched, when there is
// no editor callback or it reports false.
bool ControllerMapModel::EditTarget(int32_t RowIndex, int32_t TargetIndex)
{
    MapTargetEditorModel editor(Card);
    editor.Init();
    const Row* row = RowIndex >= 0 && RowIndex < int32_t(rows_.size()) ? &rows_[size_t(RowIndex)] : nullptr;
    if (!row) {
        if (PendingParam < 0) {
            if (filter_ == MapFilter::RPN) editor.SetKind(kKindRPN);
            if (filter_ == MapFilter::NRPN) editor.SetKind(kKindNRPN);
            editor.UpdateNumbers();
        } else {
            // The order matters: the kind decides how many numbers there are and MapTo what the
            // target list holds, and the two selections after them are checked against both.
            editor.SetKind(PendingKind);
            editor.SetMapTo(kTargetParameter);
            editor.SelectTarget(PendingParam);
            editor.SelectNumber(PendingNumber);
            editor.UpdateNumbers();
        }
        TargetIndex = -1;
    } else {
        editor.SetKind(row->Kind);
        editor.SelectNumber(row->Number);
        const TParamCtrl* t = row->Entry && TargetIndex >= 0 && TargetIndex < int32_t(row->Entry->Targets.size())
                                  ? &row->Entry->Targets[size_t(TargetIndex)]
                                  : nullptr;
        if (!t) {
            TargetIndex = -1;
        } else if (t->TargetKind <= kTargetController) {
            editor.SetMapTo(t->TargetKind);
            editor.SelectTarget(t->Target);
        } else if (t->TargetKind == kTargetAlias) {
            editor.SetMapTo(kTargetAlias);
        } else {
            editor.SetMapTo(kTargetSubTarget);
            editor.SelectInput(t->Target, t->SubTarget);
        }
        editor.UpdateNumbers();
    }
    // The editor is modal: the audio thread must not wait on the card's lock meanwhile.
    if (!RunTargetEditor || !RunTargetEditor(editor)) return false;
    const int32_t kind = editor.SelectedKind();
    if (TargetIndex == -1) {
        PluginLock lock(Card);
        if (editor.SelectedMapTo() == kTargetSubTarget)
            Card.CtrlMap->AddSubMapping(kind, kTargetSubTarget, editor.SelectedNumber(), editor.SelectedTarget(),
                                        editor.SelectedSubIndex());
        else
            Card.CtrlMap->AddMapping(kind, uint8_t(editor.SelectedMapTo()), editor.SelectedNumber(),
                                     editor.SelectedTarget());
    } else {
        const int32_t rowKind = row->Kind, rowNumber = row->Number;
        bool move = false;
        {
            PluginLock lock(Card);
            TParamCtrl& t = row->Entry->Targets[size_t(TargetIndex)];
            t.Target = editor.SelectedTarget();
            t.SubTarget = editor.SelectedSubIndex();
            t.TargetKind = uint8_t(editor.SelectedMapTo());
            // The target itself is already changed; this tells whether its controller must also go
            // to another kind or number. MoveController is given no target index, so it works on
            // the controller and not on the one target.
            move = kind != rowKind || editor.SelectedNumber() != rowNumber;
            if (!move) Card.CtrlMap->Changed();
        }
        if (move) {
            // May ask before replacing the destination: asked without the lock, applied under it.
            if (Card.CtrlMap->GetController(kind, editor.SelectedNumber()) &&
                !ConfirmYesNo("Moving mapping to already allocated mapping index, overwrite?")) {
                // After a refusal the new target stays, but on the old controller, and the map
                // still has to be told that it changed.
                PluginLock lock(Card);
                Card.CtrlMap->Changed();
            } else {
                PluginLock lock(Card);
                Card.CtrlMap->ClearController(kind, editor.SelectedNumber());
                Card.CtrlMap->MoveController(rowKind, rowNumber, kind, editor.SelectedNumber());
                Card.CtrlMap->Changed();
            }
        }
    }
    const bool single =
        kind == kKindKeyPressure || kind == kKindCC || kind == kKindChannelPressure || kind == kKindPitchBend;
    // Follows the edited mapping to a filter that lists it: a CC made under RPN switches the view
    // to Standard, an NRPN to NRPN. AllMappings lists every kind and is left alone.
    if (filter_ == MapFilter::Standard) {
        if (kind == kKindRPN) filter_ = MapFilter::RPN;
        if (kind == kKindNRPN) filter_ = MapFilter::NRPN;
    } else if (filter_ == MapFilter::RPN) {
        if (kind == kKindNRPN) filter_ = MapFilter::NRPN;
        if (single) filter_ = MapFilter::Standard;
    } else if (filter_ == MapFilter::NRPN) {
        if (kind == kKindRPN) filter_ = MapFilter::RPN;
        if (single) filter_ = MapFilter::Standard;
    }
    UpdateView();
    return true;
}

// Suggests a controller for the parameter and opens the editor on it, where the suggestion can
// still be changed. A Kind of -1, or one with no free number, falls back to the first free NRPN,
// then to the first free RPN, and at last to CC 50.
bool ControllerMapModel::MapParameter(int32_t ParamIndex, int32_t Kind)
{
    int32_t n = -1;
    if (Kind != -1) {
        {
            PluginLock lock(Card);
            n = Card.CtrlMap->FirstFreeNumber(Kind);
        }
        if (n == -1)
            ShowInfoMessage("The type of controller is not available or all indexes used up. It will defer to NRPN or "
                            "RPN.");
        else
            PendingKind = Kind, PendingNumber = n;
    }
    if (n == -1) {
        PluginLock lock(Card);
        if ((n = Card.CtrlMap->FirstFreeNumber(kKindNRPN)) != -1)
            PendingKind = kKindNRPN, PendingNumber = n;
        else if ((n = Card.CtrlMap->FirstFreeNumber(kKindRPN)) != -1)
            PendingKind = kKindRPN, PendingNumber = n;
        else
            PendingKind = kKindCC, PendingNumber = 50;
    }
    PendingParam = ParamIndex;
    const bool r = EditTarget(-1, -1);
    // EditTarget takes any value from 0 up as a pending request, so without this reset the next
    // plain add would start with this parameter filled in.
    PendingParam = -1;
    return r;
}

} // namespace cards
