#pragma once

// Steps in the rack's tool windows as a musician takes them: a card added from the rack's menu,
// a tool window opened from a card's menu, and every command of a window's menu bar, button
// menus and buttons chosen in turn while the window stays up. Each fails the test, naming the
// step, when the window does nothing.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

class QMenu;
class QPushButton;
class TAForm_Main;
class TDSPEditorWindow;
class TDSPPLuginX;
class TMPEnvelopeData;
class TSPThemeGUIEnvelopeEditor;
class TSPThemeGUITextEditor;
class TSPThemeGUIValueArrayEditor;
class TValueMap;
struct TRizudUdivRecord;

namespace journey {

// The path of the rack menu's add item whose last caption is `card` ("Universal"); empty, with a
// failure, when the menu has none.
QStringList AddMenuPath(TAForm_Main* main, const QString& card);
// The card added by that item of the rack's menu (its track offer declined); null when none came.
TRizudUdivRecord* AddCard(TAForm_Main* main, const QString& card);
// That item of the card's menu, then the tool window of class W it showed; null, with a failure,
// when none came.
QWidget* OpenFromCardMenu(TAForm_Main* main, TRizudUdivRecord& card, const QString& item,
                          const std::function<QWidget*()>& shown);

// The card's editor, by a double click on its box in the rack window; null, with a failure, when
// none came.
TDSPEditorWindow* OpenCardEditor(TAForm_Main* main, TRizudUdivRecord& record);

// A command right on the window's menu bar ("Pause"), clicked there; false, with a failure, when
// the bar has none of that caption.
bool ChooseBarCommand(QWidget* window, const QString& caption);
// Items a sweep leaves to the journey (a command that needs answers of its own).
using LeaveOutItem = std::function<bool(const QStringList&)>;
// Every command of the window's menu bar, chosen as a user chooses it; the window stays up
// while its commands run (a command that closes it, "Exit", is left out). The items chosen.
std::vector<QStringList> SweepMenuBar(QWidget* window, const LeaveOutItem& leaveOut = {});
// Every command of the menu a click on the button opens.
std::vector<QStringList> SweepButtonMenu(QWidget* window, const char* button, const LeaveOutItem& leaveOut = {});
// Each button named clicked in turn, what it opened closed again; `window` stays up.
void ClickEach(QWidget* window, const std::vector<const char*>& buttons);

// The multi-synthesis card "Universal" and the amp envelope of its first oscillator: the editor
// shown by clicks on its page buttons (Osc1, Env, Amp; null, with a failure, when not shown),
// and the envelope of the card's current program (null while none was made).
bool IsUniversal(const TDSPPLuginX* card);
// Clicks the card's page buttons in turn, as (caption, group) pairs; false, with a failure, when
// one is not shown.
bool ShowUniversalPage(TDSPEditorWindow& window, TDSPPLuginX& card,
                       const std::vector<std::pair<const char*, int32_t>>& path);
TSPThemeGUIEnvelopeEditor* ShowAmpEnvelope(TDSPEditorWindow& window, TDSPPLuginX& card);
TMPEnvelopeData* AmpEnvelope(TDSPPLuginX& card);
// The same for its pitch envelope (Osc1, Env, Pitch).
TSPThemeGUIEnvelopeEditor* ShowPitchEnvelope(TDSPEditorWindow& window, TDSPPLuginX& card);
TMPEnvelopeData* PitchEnvelope(TDSPPLuginX& card);
// The same for its first oscillator's harmonic amplitudes (Osc1, Wave, Harmonic).
TSPThemeGUIValueArrayEditor* ShowHarmonicAmps(TDSPEditorWindow& window, TDSPPLuginX& card);
TValueMap* HarmonicAmps(TDSPPLuginX& card);
// Its first modulation envelope's, first value map's and first pad's text editors on the
// extended-modulation pages (null without them), and what they hold of the current program (null
// or empty while none was made).
TSPThemeGUIEnvelopeEditor* ModEnvEditor(TDSPPLuginX& card);
TMPEnvelopeData* ModEnvShape(TDSPPLuginX& card);
TSPThemeGUIValueArrayEditor* ValueMapEditor(TDSPPLuginX& card);
TValueMap* ValueMapOf(TDSPPLuginX& card);
TSPThemeGUITextEditor* PadTextEditor(TDSPPLuginX& card);
std::string PadText(TDSPPLuginX& card);

} // namespace journey
