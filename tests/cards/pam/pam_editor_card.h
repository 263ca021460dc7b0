#pragma once

// A Universal card that runs the editor steps as the card's own overrides will: panels, then
// the declaration with the panel indexes, then the buttons and editors.

#include "cards/pam/pam_editor.h"
#include "cards/pam/pam_state.h"
#include "cards/pam/pam_synth.h"

namespace pam_test {

template <bool WithEditor> class EditorCard : public pam::TPAMSynth {
public:
    EditorCard() { HasEditorFlag = WithEditor; }
    void CreatePanels() override
    {
        TPAMSynth::CreatePanels();
        pam::CreateUniversalPanels(*this, EditorUi);
    }
    void LayoutPanels() override
    {
        TPAMSynth::LayoutPanels();
        pam::LayoutUniversalPanels(*this, EditorUi);
    }
    void DeclareParameters() override
    {
        TPAMSynth::DeclareParameters();
        if (ParamInfos && !ParamInfos->Declared) pam::DeclareUniversalControls(EditorUi, ParamInfos->Items);
    }
    void UpdatePanels() override
    {
        TPAMSynth::UpdatePanels();
        pam::UpdateUniversalPanels(*this, State, EditorUi);
    }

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

    pam::TPAMState State{*this};
    int32_t LockDepth = 0;
    pam::TPAMEditorUi EditorUi;
};

} // namespace pam_test
