#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

class QHBoxLayout;
class QWidget;
class TAudioEdit;
class TQuickButtonX;
class TQuickComboBox;
class TQuickGroupBox;
class TQuickLabel;
class TQuickListBox;
class TQuickTrackBar;
struct TWaveFormatEx;

// Pieces the sound set-up windows are built from; every control carries its name as object name.
namespace engine {

TQuickLabel* MakeLabel(QWidget* parent, const char* name, const std::string& caption, const char* hint = nullptr);
TQuickGroupBox* MakeGroup(QWidget* parent, const char* name, const char* caption, const char* hint = nullptr);
TQuickButtonX* MakeButton(QWidget* parent, const char* name, const char* caption, const char* hint = nullptr);
TQuickTrackBar* MakeTrackBar(QWidget* parent, const char* name, int32_t min, int32_t max, const char* hint = nullptr);
TAudioEdit* MakeAudioEdit(QWidget* parent, const char* name, int32_t min, int32_t max, const char* hint = nullptr,
                          int32_t bigStep = 10);
TQuickComboBox* MakeCombo(QWidget* parent, const char* name, std::initializer_list<const char*> items,
                          const char* hint = nullptr);
TQuickListBox* MakeListBox(QWidget* parent, const char* name, bool multiSelect, const char* hint = nullptr);

// The buttons right-aligned in one row.
QHBoxLayout* ButtonRow(std::initializer_list<QWidget*> buttons);
void OnClick(TQuickButtonX* button, std::function<void()> handler);

// The rate boxes' entries.
void FillRates(TQuickComboBox& box);
// Selects the entry whose text is the rate; none when it is not offered.
void SelectRate(TQuickComboBox& box, int32_t rate);
// The chosen rate, 44100 when none is chosen.
int32_t ChosenRate(const TQuickComboBox& box);

// Latency buffers kept below the lock count, so that a lock is always free to write.
int32_t LimitLatency(int32_t latency, int32_t count);

// PCM with block align and bytes per second derived.
TWaveFormatEx PcmFormat(int32_t channels, int32_t bits, int32_t rate);

// The window's size from its layout, placed at the centre of the screen.
void CentreOnScreen(QWidget& form);
// The application's help for a window's context number.
void ShowHelpContext(int32_t context);

} // namespace engine
