#pragma once

// What an exported song sounds like, measured by Debian's Python (numpy, scipy, soundfile) and
// not by the program's own code: for each expected note, whether its pitch sounds right after
// its onset on the tempo map.
#include <string>
#include <vector>

namespace journey {

struct ExpectedNote {
    double onset;  // seconds
    int key;       // MIDI key
};

// One line per note that does not sound as expected (empty when all do): the strongest partial
// near the key's pitch within 2 % of it, and louder after the onset than just before it.
std::string CheckNotes(const std::string& wavFile, const std::vector<ExpectedNote>& notes);

} // namespace journey
