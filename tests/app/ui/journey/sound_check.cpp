/*
 * Writes the expected notes into one text argument, runs an embedded Python script on the audio
 * file with it, and returns whatever the script prints, so an empty string means that no note
 * failed.
 */
#include "ui/journey/sound_check.h"

#include "test_files.h"

namespace journey {

std::string CheckNotes(const std::string& wavFile, const std::vector<ExpectedNote>& notes)
{
    std::string list;
    // An onset of 0.5 s with key 60 becomes "0.500000:60,"; the script's filter drops the empty
    // item after the last comma.
    for (const ExpectedNote& n : notes)
        list += std::to_string(n.onset) + ":" + std::to_string(n.key) + ",";
    // Key 69 gives 440 Hz and key 81 gives 880 Hz. The searched band of 10 % takes in the
    // neighbouring semitones, about 6 % away, so the 2 % limit still tells a wrong key.
    const std::string script = R"(
import sys
import numpy as np
import soundfile as sf
data, rate = sf.read(sys.argv[1], always_2d=True)
mono = data.mean(axis=1)
for item in filter(None, sys.argv[2].split(',')):
    onset, key = float(item.split(':')[0]), int(item.split(':')[1])
    f0 = 440.0 * 2 ** ((key - 69) / 12)
    a, b = int(onset * rate), int((onset + 0.3) * rate)
    if b > len(mono):
        print(f'key {key} at {onset:.3f} s: the file ends at {len(mono) / rate:.3f} s'); continue
    part = mono[a + int(0.02 * rate):b] * np.hanning(b - a - int(0.02 * rate))
    spectrum = np.abs(np.fft.rfft(part, 1 << 16))
    freqs = np.fft.rfftfreq(1 << 16, 1 / rate)
    band = (freqs > f0 * 0.9) & (freqs < f0 * 1.1)
    peak = freqs[band][np.argmax(spectrum[band])]
    strongest = spectrum[band].max() / max(spectrum.max(), 1e-12)
    before = np.sqrt(np.mean(mono[max(a - int(0.05 * rate), 0):a] ** 2)) if a > 0 else 0.0
    after = np.sqrt(np.mean(mono[a:a + int(0.05 * rate)] ** 2))
    if abs(peak - f0) > 0.02 * f0 or strongest < 0.1:
        print(f'key {key} at {onset:.3f} s: strongest partial near {f0:.1f} Hz is {peak:.1f} Hz at {strongest:.2f} of the loudest')
    if not after > 2 * before + 1e-4:
        print(f'key {key} at {onset:.3f} s: no onset (rms {before:.4f} before, {after:.4f} after)')
)";
    std::string out;
    // Failed notes do not change the script's exit status; only a run that broke off lands here.
    if (tlv_test::RunProgram({tlv_test::kSystemPython, "-c", script, wavFile, list}, &out) != 0)
        return "the check could not read " + wavFile + ": " + out;
    return out;
}

} // namespace journey
