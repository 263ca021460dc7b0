#pragma once

// The sampler window's clipboard: one instrument or preset of any loaded bank, not owned. The
// destructors of instruments and presets forget themselves here, so it never dangles. GUI
// thread only.

class TSBInstrument;
class TSBPreset;

namespace smp {

struct SamplerClipboard {
    TSBInstrument* Instrument = nullptr;
    TSBPreset* Preset = nullptr;
    bool Empty() const { return !Instrument && !Preset; }
};
const SamplerClipboard& Clipboard();
void CopyToClipboard(TSBInstrument* instrument);
void CopyToClipboard(TSBPreset* preset);
// Test seam: tests start from an empty clipboard.
void ClearClipboard();
// Empties the clipboard when it holds item.
void ForgetClipboardItem(const void* item);

} // namespace smp
