#pragma once

// The card properties dialog's model: name, caption and description of a card and a working
// copy of its property list, laid out as label and editor rows; Ok writes back, Cancel drops.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "plugins/dsp_plugin_x.h"

namespace rack {

struct PropertyRow {
    KRect Label;
    KRect Editor;
    int32_t Index;
};

inline constexpr const char* kMustHaveCaption = "Must have a caption";

class CardPropertiesModel {
public:
    static constexpr int32_t kEditorHeight = 21, kRowGap = 5, kTop = 4, kLabelLeft = 4, kEditorLeft = 100,
                             kEditorWidth = 120, kExtraHeight = 75, kMaxHeight = 200;

    explicit CardPropertiesModel(TDSPPLuginX& Card);

    std::string Name, Caption, Description;
    std::vector<TDSPPLuginX::Property> Working;

    const std::vector<PropertyRow>& Rows() const { return rows_; }
    // The editor's wanted height: its rows plus room, at most kMaxHeight.
    int32_t PreferredHeight() const;
    // The rows need more than the editor shows: it scrolls.
    bool Scrolls() const { return contentHeight_ + kExtraHeight > kMaxHeight; }
    int32_t DialogHeight(int32_t TextPanel, int32_t ToolBar) const { return TextPanel + ToolBar + PreferredHeight(); }

    void SetValue(int32_t Index, int32_t Value);
    // Ok: refused with a message while the caption is empty; otherwise the card takes the edits.
    bool Accept();

private:
    TDSPPLuginX& card_;
    std::vector<PropertyRow> rows_;
    int32_t contentHeight_ = kTop;
};

} // namespace rack
