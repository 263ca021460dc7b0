#pragma once

// Card editor windows over themes built afresh under the decoding interface, so that the themes'
// pictures load; the windows close and the themes go with it.

#include "decoding_user_interface.h"
#include "plugins/ui/dsp_editor_window.h"
#include "themes/theme.h"

namespace rack_test {

class ThemedEditorWindows {
public:
    ThemedEditorWindows()
    {
        themes::FinalizeThemes();
        themes::InitializeThemes();
        cards::InstallEditorWindows();
    }
    ~ThemedEditorWindows()
    {
        cards::CloseEditorWindows();
        themes::FinalizeThemes();
    }
    ThemedEditorWindows(const ThemedEditorWindows&) = delete;
    ThemedEditorWindows& operator=(const ThemedEditorWindows&) = delete;

private:
    tlv_test::DecodingUserInterface ui_;
};

} // namespace rack_test
