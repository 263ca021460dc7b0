#pragma once

class QMenu;

namespace app {

// Puts the external tools of the tools file at the end of the menu, in place of those it put
// there before; each item starts its tool. Rebuilt from the file each time.
void RefillExternalTools(QMenu& Menu);

} // namespace app
