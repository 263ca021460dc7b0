/*
 * Turns the result codes of several audio interfaces into short texts and shows them in one common
 * error box. Multimedia and sound-buffer codes are looked up in tables, ALSA codes go to the
 * library's own translation, and a JACK status word is taken apart bit by bit. The reporting
 * functions, except the one that does nothing, pass their text to the shared ReportError, so the
 * advice reads the same for each interface.
 */
#include "soundengine/media_errors.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>

#include "platform/user_interface.h"

namespace {

// The code is 64 bits wide so that one table type holds both unsigned multimedia codes and
// negative sound-buffer results without changing their values.
struct CodeText {
    int64_t code;
    const char* text;
};

// Codes must stay distinct, as the first match wins; texts may repeat, as for 33 and 65.
constexpr CodeText kMMErrors[] = {
    {0, "No error ..."},
    {1, "Unspecified error ..."},
    {2, "Device ID out of range ..."},
    {3, "Driver failed enable ..."},
    {4, "Device already allocated ..."},
    {5, "Device handle is invalid ..."},
    {6, "No device driver present ..."},
    {7, "Memory allocation error ..."},
    {8, "Function is not supported ..."},
    {9, "Error value out of range ..."},
    {10, "Invalid flag passed ..."},
    {11, "Invalid parameter passed ..."},
    {32, "Unsupported wave format ..."},
    {33, "Still something playing ..."},
    {65, "Still something playing ..."},
    {34, "Header not prepared ..."},
    {64, "Header not prepared ..."},
    {35, "Device is synchronous ..."},
    {66, "No current map ..."},
    {67, "Hardware is still busy ..."},
    {68, "Port no longer connected ..."},
    {69, "Invalid setup ..."},
    {97, "Request not completed ..."},
    {166, "Request not completed ..."},
    {129, "Time struct size ..."},
    {165, "Bad parameters ..."},
    {167, "Joystick is unplugged ..."},
    {257, "File not found ..."},
    {258, "Out of memory ..."},
    {259, "Cannot open ..."},
    {260, "Cannot close ..."},
    {261, "Cannot read ..."},
    {262, "Cannot write ..."},
    {263, "Cannot seek ..."},
    {264, "Cannot expand file ..."},
    {265, "Chunk not found ..."},
    {266, "File is unbuffered ..."},
};

// These codes are negative as int32_t and widen with their sign, just as the Result looked up
// does, so the two compare equal. MakeDSHResult(150), for example, is 0x88780096.
constexpr CodeText kDirectSoundErrors[] = {
    {MakeDSHResult(150), "Buffer lost"},
    {MakeDSHResult(160), "OtherAppHasPrio"},
    {MakeDSHResult(170), "Unitialized"},
    {MakeDSHResult(70), "Priority Level Needed"},
    {MakeDSHResult(100), "Bad Format"},
    {MakeDSHResult(120), "No Driver"},
    {MakeDSHResult(130), "Already Initialized"},
    {MakeDSHResult(50), "Invalid call"},
    {MakeDSHResult(10), "Allocated"},
    {MakeDSHResult(30), "Control unavailable"},
    {E_INVALIDARG, "Invalid param"},
    {E_NOTIMPL, "Unsupported"},
    {E_NOINTERFACE, "No Interface"},
    {E_FAIL, "Generic"},
    {CLASS_E_NOAGGREGATION, "No Aggregation"},
    {E_OUTOFMEMORY, "Out of memory"},
};

// Unlike a CodeText code, the bit is tested as a flag, because one status word can carry several
// at once.
struct StatusText {
    uint32_t bit;
    const char* text;
};

// The order shows in the message: texts are joined in table order, with the general failure ahead
// of the particular reasons.
constexpr StatusText kJackStatus[] = {
    {JackFailure, "Overall operation failed"},
    {JackInvalidOption, "Invalid or unsupported option"},
    {JackNameNotUnique, "Client name not unique"},
    {JackServerStarted, "Server was started"},
    {JackServerFailed, "Unable to connect to the JACK server"},
    {JackServerError, "Communication error with the JACK server"},
    {JackNoSuchClient, "Requested client does not exist"},
    {JackLoadFailure, "Unable to load internal client"},
    {JackInitFailure, "Unable to initialize client"},
    {JackShmFailure, "Unable to access shared memory"},
    {JackVersionError, "Client's protocol version does not match"},
    {JackBackendError, "Backend error"},
    {JackClientZombie, "Client zombified"},
};

// Scans the table in order and returns the otherwise text when no code matches, so the result is
// not null as long as the caller's fallback is not.
const char* Lookup(const CodeText* table, std::size_t n, int64_t code, const char* otherwise)
{
    for (std::size_t i = 0; i < n; ++i)
        if (table[i].code == code) return table[i].text;
    return otherwise;
}

void ReportError(const std::string& label, const std::string& text)
{
    ShowErrorMessage(label + ": " + text + "\r\n" +
                     "Please check the audio settings, for example, make sure your hardware supports the "
                     "samplerate and bit sizes you selected.");
}

} // namespace

std::string MMErrorText(uint32_t Code)
{
    // A code in a gap of the table, such as 12, ends up with this fallback.
    return Lookup(kMMErrors, std::size(kMMErrors), Code,
                  " <<UNRESOLVED>> Invalid parameter passed to error translation routine !");
}

std::string DirectSoundErrorText(int32_t Result)
{
    return Lookup(kDirectSoundErrors, std::size(kDirectSoundErrors), Result, "UnKnown");
}

std::string AlsaErrorText(int32_t Code) { return snd_strerror(Code); }

std::string JackErrorText(uint32_t Status)
{
    std::string text;
    // A status of JackFailure and JackServerFailed together gives "Overall operation failed,
    // Unable to connect to the JACK server".
    for (const StatusText& s : kJackStatus) {
        if (!(Status & s.bit)) continue;
        if (!text.empty()) text += ", ";
        text += s.text;
    }
    // The text is still empty when Status is 0 or holds only bits the table lacks.
    return text.empty() ? "UnKnown" : text;
}

// Shares its signature with the sound-buffer and ALSA reporters, so it can take their place where
// a failure should stay silent.
void ReportNothing(const std::string&, int32_t) {}
void ReportMMError(const std::string& Label, uint32_t Code) { ReportError(Label, MMErrorText(Code)); }
void ReportDirectSoundError(const std::string& Label, int32_t Result)
{
    ReportError(Label, DirectSoundErrorText(Result));
}
void ReportAlsaError(const std::string& Label, int32_t Code) { ReportError(Label, AlsaErrorText(Code)); }
void ReportJackError(const std::string& Label, uint32_t Status) { ReportError(Label, JackErrorText(Status)); }
