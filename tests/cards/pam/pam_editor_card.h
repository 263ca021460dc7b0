#pragma once

// The Universal card with or without its editor, counting how deep its lock is held.

#include "cards/pam/pam_editor.h"
#include "cards/pam/pam_state.h"
#include "cards/pam/pam_synth.h"

namespace pam_test {

template <bool WithEditor> class EditorCard : public pam::TPAMSynth {
public:
    EditorCard() : State(*PamState) { HasEditorFlag = WithEditor; }

    void Lock() override
    {
        TPAMSynth::Lock();
        ++LockDepth;
    }
    void Unlock() override
    {
        --LockDepth;
        TPAMSynth::Unlock();
    }

    pam::TPAMState& State;
    int32_t LockDepth = 0;
};

} // namespace pam_test
