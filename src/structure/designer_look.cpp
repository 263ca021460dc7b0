/*
 * Takes a snapshot of the designer's look by value from the running application's settings, or
 * from default-constructed settings when TheApplication is null.
 */
#include "structure/designer_look.h"

namespace sct {

DesignerLook CurrentDesignerLook()
{
    DesignerLook look;
    const TCustomMirelApplication* app = TheApplication;
    const fnd::MirelSettings defaults;
    const fnd::MirelSettings& s = app ? app->Settings : defaults;
    if (app)
        app->GetSCDColors(look.Colours);
    else
        look.Colours = {s.SCDBkgnd,        s.SCDFgnd,           s.SCDWire,     s.SCDFbkWire,
                        s.SCDCriticalWire, s.SCDLiveWire,       s.SCDSelected, s.SCDUnselected,
                        s.SCDSelectedText, s.SCDUnselectedText, s.SCDIO};
    // A stored size of zero or less falls back to 8, while 12 stays 12.
    look.PortSize = s.IOSize > 0 ? s.IOSize : 8;
    look.Font.Name = s.SCDFontName;
    look.Font.Size = s.SCDFontSize;
    look.Font.Style = s.SCDFontStyle;
    look.Font.Color = s.SCDFontColor;
    return look;
}

} // namespace sct
