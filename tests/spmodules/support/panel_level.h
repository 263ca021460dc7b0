#pragma once

// A design level with the host side that panel controls reach: the current program, the
// user's parameter path, the panels' repaint and the recompiles a control asks for.

#include <string>
#include <vector>

#include "spmodules/gui_control.h"
#include "support/test_design.h"

namespace spm_test {

class PanelLevel : public TestDesign {
public:
    using TestDesign::TestDesign;

    int32_t CurrentProgram() override { return Program; }
    void SetParameterFromPanel(TSPBAse& Control, int32_t Index, float Value) override
    {
        ParameterCalls.push_back(Index);
        auto& c = static_cast<TSPGuiControl&>(Control);
        c.SetNormalized(Program, Value);
        c.ValueChanged();
    }
    void CollectControlMidiNumbers(std::vector<int32_t>& Numbers) override
    {
        Numbers.insert(Numbers.end(), Used.begin(), Used.end());
    }
    void PaintControlOnPanels(TSPBAse&, bool Full) override { Paints.push_back(Full); }
    void Recompile(bool PropertiesApplied) override
    {
        ++Recompiles;
        if (CompileOnRequest) Compile();
    }

    int32_t Program = 0;
    std::vector<int32_t> Used;
    std::vector<int32_t> ParameterCalls;
    std::vector<bool> Paints;
    int Recompiles = 0;
    bool CompileOnRequest = false;
};

// The window side: cursor, menu, grid and hint, with the cursor on the screen at the
// panel's origin plus the panel point.
class FakePanel : public spm::ControlPanel {
public:
    TPoint CursorPos() override { return Cursor; }
    void SetCursorPos(TPoint At) override { Cursor = At; }
    void ShowCursor(bool Visible) override { CursorVisible = Visible; }
    TPoint ClientOrigin() override { return Origin; }
    void SetCursor(spm::PanelCursor To) override { Shape = To; }
    void PopupControlMenu(TSPGuiControl&, TPoint) override { ++Menus; }
    void ControlMoved(TSPGuiControl&) override { ++Moves; }
    void SetHint(const std::string& Text) override { Hint = Text; }
    int32_t GridSize() override { return Grid; }

    // Puts the cursor over a panel point.
    void Over(int32_t X, int32_t Y) { Cursor = {Origin.X + X, Origin.Y + Y}; }

    TPoint Origin{300, 200};
    TPoint Cursor{300, 200};
    bool CursorVisible = true;
    spm::PanelCursor Shape = spm::PanelCursor::Default;
    int Menus = 0;
    int Moves = 0;
    int32_t Grid = 1;
    std::string Hint;
};

} // namespace spm_test
