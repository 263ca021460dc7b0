#pragma once

// Song clips play their waves through the documents' play-back buffers.

namespace song {

// Installs the play-buffer factory that song clips use; the studio calls it once at start.
void InstallClipPlayBuffers();

} // namespace song
