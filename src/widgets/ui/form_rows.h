#pragma once

// Rows of captioned controls for the kit's dialogs: a caption, a control and an optional
// value label side by side in a grid.

#include <cstdint>
#include <string>

#include <QtCore/QString>

class QGridLayout;
class QWidget;
class TQuickButton;
class TQuickLabel;

namespace kit {

inline constexpr int32_t kFormRowHeight = 20;

// A label wide enough for its caption (kit labels have no size of their own).
TQuickLabel* MakeRowLabel(QWidget* parent, const std::string& caption, const QString& name = {});
TQuickButton* MakeFormButton(QWidget* parent, const char* name, const char* caption, int32_t width);
void AddGridRow(QGridLayout* grid, QWidget* caption, QWidget* control, QWidget* value = nullptr);

} // namespace kit
