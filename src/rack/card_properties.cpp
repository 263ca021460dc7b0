#include "rack/card_properties.h"

#include <algorithm>

#include "platform/user_interface.h"

namespace rack {

CardPropertiesModel::CardPropertiesModel(TDSPPLuginX& Card)
    : Name(Card.EffectName), Caption(Card.ProductString), Description(Card.Description), Working(Card.Properties),
      card_(Card)
{
    int32_t y = kTop;
    for (size_t i = 0; i < Working.size(); ++i) {
        rows_.push_back({Bounds(kLabelLeft, y, kEditorLeft - kLabelLeft, kEditorHeight),
                         Bounds(kEditorLeft, y, kEditorWidth, kEditorHeight), int32_t(i)});
        y += kEditorHeight + kRowGap;
    }
    contentHeight_ = y;
}

int32_t CardPropertiesModel::PreferredHeight() const { return std::min(contentHeight_ + kExtraHeight, kMaxHeight); }

void CardPropertiesModel::SetValue(int32_t Index, int32_t Value)
{
    if (Index >= 0 && size_t(Index) < Working.size()) Working[size_t(Index)].Value = Value;
}

bool CardPropertiesModel::Accept()
{
    if (Caption.empty()) {
        ShowInfoMessage(kMustHaveCaption);
        return false;
    }
    card_.Description = Description;
    card_.ProductString = Caption;
    card_.Properties = Working;
    return true;
}

} // namespace rack
