#pragma once

// Steps of the studio's audio export as a user takes them in its dialog: the format box, the
// export type, the loop's time edits, the check boxes, OK.
#include <cstdint>
#include <functional>
#include <string>

#include <QtCore/QString>

class QComboBox;
class QWidget;
class TAForm_Main;
class TTimeEdit;

namespace journey {

class Answers;
class Home;

// The three-part General MIDI song of OpenThreePartSong taken in by File > Import MIDI... with a
// sampler card for each track, which plays the installed SoundFont: a song that sounds. `ui`
// answers the file chooser. False, with a failure, when no part became a card.
bool ImportThreePartSong(TAForm_Main* main, const Home& home, Answers& ui);

// Opens the combo box's list with a click and clicks the item with that text, as a user picks
// it. False, with a failure, when the box has no such item or the click chose nothing.
bool PickComboItem(QComboBox* box, const QString& text);

// Types a song position into the time edit's bar, beat and tick fields, each field left as a
// user leaves it (so that the edit takes the text over).
void TypeTime(TTimeEdit* edit, int32_t bar, int32_t beat, int32_t tick);

// File > Export Audio...: `fill` sets up the dialog as a user does (it gets the dialog), then
// OK. The file name the dialog had when OK was pressed (the format's extension fixed), or an
// empty one, with a failure, when no dialog came. Returns once the export's windows are gone.
std::string ExportWith(TAForm_Main* main, const std::function<void(QWidget* dialog)>& fill, int timeoutMs = 120000);

} // namespace journey
