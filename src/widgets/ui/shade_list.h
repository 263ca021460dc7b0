#pragma once

class QComboBox;

// Replaces the combo's items with the 31 shade choices (ShadeListItems).
void FillShadeList(QComboBox& combo);
