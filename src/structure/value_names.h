#pragma once

// The names the designer shows for small enumerated module settings and the codes stored for
// them, shared by the module properties dialog and the panel controls' property grid. Every
// Fill puts the names in display order; Select gives the line a combo box shows for a code
// (the first line that matches the code's name ignoring case, else line 0).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/application.h"
#include "structure/design_presets.h"

using TNameList = std::vector<std::string>;

void FillMidiTypeItems(TNameList& List);
std::string MidiTypeName(int32_t Code);
int32_t MidiTypeFromName(const std::string& Name);
int32_t SelectMidiType(const TNameList& Lines, int32_t Code);

void FillTimeUnitItems(TNameList& List);
std::string TimeUnitName(int32_t Code);
int32_t TimeUnitFromName(const std::string& Name);
int32_t SelectTimeUnit(const TNameList& Lines, int32_t Code);

void FillUndenormalizeItems(TNameList& List);
std::string UndenormalizeName(int32_t Code);
int32_t SelectUndenormalize(const TNameList& Lines, int32_t Code);

void FillVUMethodItems(TNameList& List);
std::string VUMethodName(int32_t Code);
int32_t VUMethodFromName(const std::string& Name);
int32_t SelectVUMethod(const TNameList& Lines, int32_t Code);

void FillDrawStyleItems(TNameList& List, int32_t ModuleType);
std::string DrawStyleName(int32_t Code);
int32_t DrawStyleFromName(const std::string& Name);
int32_t SelectDrawStyle(const TNameList& Lines, int32_t Code);

void FillControlLookItems(TNameList& List, int32_t ModuleType);
std::string ControlLookName(int32_t Code);
int32_t ControlLookFromName(const std::string& Name);
int32_t SelectControlLook(const TNameList& Lines, int32_t Code);

void FillControlSizeItems(TNameList& List, int32_t ModuleType);
std::string ControlSizeName(int32_t Code);
int32_t ControlSizeFromName(const std::string& Name);
int32_t SelectControlSize(const TNameList& Lines, int32_t Code);

void FillOrientationItems(TNameList& List);
std::string OrientationName(int32_t Code);
int32_t OrientationFromName(const std::string& Name);
int32_t SelectOrientation(const TNameList& Lines, int32_t Code);

void FillMeterStyleItems(TNameList& List);
std::string MeterStyleName(int32_t Code);
int32_t MeterStyleFromName(const std::string& Name);
int32_t SelectMeterStyle(const TNameList& Lines, int32_t Code);

void FillColourItems(TNameList& List);
std::string ColourName(int32_t Code);
int32_t ColourFromName(const std::string& Name);
int32_t SelectColour(const TNameList& Lines, int32_t Code);

void FillDataTypeItems(TNameList& List);
std::string DataTypeName(int32_t Code);
int32_t DataTypeFromName(const std::string& Name);
int32_t SelectDataType(const TNameList& Lines, int32_t Code);

namespace sct {
inline constexpr int32_t kAutoCaptionTag = 20;
inline constexpr int32_t kAutoCaptionCount = 24;
} // namespace sct

// Appends the "Auto-caption" submenu; every sub-item (tag 20) calls Click.
TMenuItemModel* BuildAutoCaptionMenu(TMenuItemModel& Menu, const TMenuItemModel::TClick& Click);

// Empties the name and values of every record before old presets are read.
void ClearOldPresets(sct::TOldPresets& Records);
