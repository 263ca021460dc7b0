#pragma once

namespace sct {
// Lets the designer's "Edit Skin" open the theme editor window.
void InstallSkinEditor();
} // namespace sct
