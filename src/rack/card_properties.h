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
inline constexpr int32_t kLongestPropertyText = 255;

// The editor a property kind takes.
enum class PropertyEditor { TrueFalse, Integer, Real, Text, Controller, List, None };

// What a property's editor shows: its kind of editor and, for the lists, the items and the one
// the stored value selects.
struct PropertyView {
    PropertyEditor Editor = PropertyEditor::None;
    std::vector<std::string> Items;
    int32_t Selected = -1;
};
PropertyView ViewOf(const TDSPPLuginX::Property& Property);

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

    // The edits of the working copy, each for the property at Index (others are left alone):
    // a whole number (rounded), a real number, a text (cut to 255 characters), or the chosen
    // item of a list, which stores the item's code (True/False: true for the first item).
    void SetValue(int32_t Index, int32_t Value);
    void SetNumber(int32_t Index, double Value);
    void SetText(int32_t Index, const std::string& Text);
    void SetItem(int32_t Index, int32_t Item);
    // Ok: refused with a message while the caption is empty; otherwise the card takes the edits.
    bool Accept();

private:
    TDSPPLuginX& card_;
    std::vector<PropertyRow> rows_;
    int32_t contentHeight_ = kTop;
};

} // namespace rack
