#pragma once

// The rack's oscilloscope and stream-to-disk windows on a card output: made on the first
// request, re-targeted by the next, fed after every rack block. The studio calls the install
// at start-up; CloseOutputWindows before a rack goes.

class QWidget;
class TSynth;
class TfrmOscilloscope1;
class TAForm_StreamToDisk;

namespace rack::ui {
void InstallOutputWindows();
// Those of that rack only (the other projects' racks keep theirs); null: every one.
void CloseOutputWindows(const TSynth* Rack = nullptr);
TfrmOscilloscope1* ScopeWindow();
// Test seam, as ScopeWindow is for the scope.
TAForm_StreamToDisk* StreamWindow();
// A window's destructor, first thing: the audio thread feeds it no more.
void ForgetOutputWindow(const QWidget* Window);
} // namespace rack::ui
