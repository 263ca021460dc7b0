/*
 * Routes the designer's skin-edit hook to the theme editor and hands back EditTheme's result.
 */
#include "structure/ui/skin_editor.h"

#include "structure/designer_hooks.h"
#include "themes/ui/theme_editor_window.h"

namespace sct {

void InstallSkinEditor()
{
    DesignerHooks().EditSkin = [](TSPTheme& Theme) { return themes::ui::EditTheme(Theme); };
}

} // namespace sct
