/*
 * Copies the designer's colours, font and system-colour flag between the settings record and small
 * value types, in both directions. One table of member pointers ties each index of TSCDColors to a
 * settings field, so reading and writing cannot disagree on the order. DesignerScheme::Of takes a
 * snapshot through these functions and RestoreTo writes it back, while presets are handed to the
 * application.
 */
#include "spmodules/designer_colours.h"

namespace spm {

namespace {

// The record's fields in the record's order.
constexpr uint32_t fnd::MirelSettings::*kFields[] = {&fnd::MirelSettings::SCDBkgnd,
                                                     &fnd::MirelSettings::SCDFgnd,
                                                     &fnd::MirelSettings::SCDWire,
                                                     &fnd::MirelSettings::SCDFbkWire,
                                                     &fnd::MirelSettings::SCDCriticalWire,
                                                     &fnd::MirelSettings::SCDLiveWire,
                                                     &fnd::MirelSettings::SCDSelected,
                                                     &fnd::MirelSettings::SCDUnselected,
                                                     &fnd::MirelSettings::SCDSelectedText,
                                                     &fnd::MirelSettings::SCDUnselectedText,
                                                     &fnd::MirelSettings::SCDIO};
// Catches a colour added on one side only. It compares counts, not order: two swapped entries
// still compile and exchange their colours.
static_assert(std::size(kFields) == std::tuple_size_v<TSCDColors>);

} // namespace

TSCDColors StoredDesignerColours(const fnd::MirelSettings& S)
{
    TSCDColors c{};
    // Index 2, for example, reads SCDWire, matching the WIRE row at index 2 of kDesignerColours.
    for (size_t i = 0; i < c.size(); ++i)
        c[i] = S.*kFields[i];
    return c;
}

void StoreDesignerColours(fnd::MirelSettings& S, const TSCDColors& C)
{
    for (size_t i = 0; i < C.size(); ++i)
        S.*kFields[i] = C[i];
}

FontSpec DesignerFont(const fnd::MirelSettings& S)
{
    FontSpec f;
    f.Name = S.SCDFontName;
    f.Size = S.SCDFontSize;
    f.Style = S.SCDFontStyle;
    f.Color = S.SCDFontColor;
    return f;
}

void SetDesignerFont(fnd::MirelSettings& S, const FontSpec& F)
{
    S.SCDFontName = F.Name;
    S.SCDFontSize = F.Size;
    S.SCDFontStyle = F.Style;
    S.SCDFontColor = F.Color;
}

void ApplyDesignerPreset(TCustomMirelApplication& A, int Preset)
{
    switch (Preset) {
    case 1:
        A.SetSCDColorPreset1();
        break;
    case 2:
        A.SetSCDColorPreset2();
        break;
    case 3:
        A.SetSCDColorPreset3();
        break;
    case 4:
        A.SetDefaultSCDColors();
        break;
    default:
        break;
    }
}

DesignerScheme DesignerScheme::Of(const fnd::MirelSettings& S)
{
    // The braces fill DesignerScheme in declaration order: colours, font, flag. Keep this line in
    // step if its members move.
    return {StoredDesignerColours(S), DesignerFont(S), S.SCDUseWindowsColors};
}

// Overwrites the three parts whole, so changes made to them since Of are lost; other settings stay
// as they are.
void DesignerScheme::RestoreTo(fnd::MirelSettings& S) const
{
    StoreDesignerColours(S, Colours);
    SetDesignerFont(S, Font);
    S.SCDUseWindowsColors = UseSystemColours;
}

} // namespace spm
