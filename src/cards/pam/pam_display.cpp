// Value texts of the Universal card's choice parameters: per oscillator block offset and per
// card-wide index; everything else as the engine shows it.

#include <cctype>
#include <cmath>
#include <initializer_list>
#include <string>

#include "cards/pam/pam_synth.h"
#include "foundation/music_theory.h"
#include "sampler/sampler.h"
#include "sampler/sampler_banks.h"

namespace pam {

namespace {

// Inclusive end of the oscillator blocks, hence the -1: the blocks lie back to back from
// kFirstOscParam, each kOscParamStride long.
constexpr int32_t kLastOscParam = kFirstOscParam + kOscCount * kOscParamStride - 1;
constexpr int32_t kPercussionBank = 127;
// Counted in bytes, since Cut works on the string's size.
constexpr size_t kMaxText = 20;

// One list of texts shared by several parameters. A value is the position in Texts, so inserting a
// text in the middle renames all values after it. The lists don't own their elements: the arrays
// behind them live as long as the static tables below, and a row built as a temporary would leave
// a copy of it dangling.
struct ChoiceRow {
    std::initializer_list<int32_t> Keys;
    std::initializer_list<const char*> Texts;
};

// Oscillator block offsets with a fixed list.
const ChoiceRow kOscRows[] = {
    {{40}, {"Default"}},
    {{41}, {"Off", "Default"}},
    {{45}, {"0", "1"}},
    {{46}, {"Flat", "Pitchshift"}},
    {{47, 195}, {"Mono", "Left", "Right", "Stereo"}},
    {{52}, {"RM/AM", "Vocode", "Convolve"}},
    {{53}, {"Default", "LP(Abs)"}},
    {{54}, {"Default"}},
    {{57}, {"Default", "Rough"}},
    {{87, 88}, {"None", "Abs", "Tan1"}},
    {{146}, {"Gain+Clip", "Dist1", "Dist2", "Dist3", "Dist4"}},
    {{153}, {"None", "Soft", "Hard"}},
    {{184},
     {"X-Static", "X-Free", "Shape", "PAM", "Dynamic", "Noise", "White", "Image", "Samplerbank", "SamplerVWS",
      "AudioIn"}},
    {{203}, {"Round", "Linear"}},
    {{216, 217, 218, 219, 220, 221, 222, 223, 224, 225, 226, 227},
     {"1st", "2nd", "3rd", "4th", "5th", "6th", "7th", "8th", "9th", "10th", "11th", "12th"}},
    {{237}, {"Off", "Static", "Running"}},
    {{241}, {"* x", "* (1+x)", "+ x", "- x"}},
    {{242}, {"No", "Yes"}},
    {{324}, {"Default", "RstPlay", "RstRls", "RstOff", "RstNone"}},
    {{344}, {"None", "Normal", "Signed", "Abs", "AbsSigned", "Sin(x2PI)*fb", "Sin(x)*fb", "x*fx"}},
    {{346}, {"Default", "Hard"}},
    {{373}, {"Flt", "PreFlt", "PostFlt", "PreX", "PostX"}},
    {{378}, {"Off", "Coarse", "Smooth"}},
    {{426}, {"RGB", "Gray", "Red", "Green", "Blue"}},
    {{427}, {"Img1", "Img2", "Img3", "Img4", "Img5", "Img6"}},
    {{437}, {"Default", "Sine", "Square", "Triangle"}},
    {{445}, {"PhsRst", "Periodic"}},
    {{447}, {"Default", "Ramp1", "Ramp2"}},
    {{448}, {"AmpAdd", "AmpMul", "Len"}},
    {{449, 454, 459}, {"Off", "Len", "DC", "Peak", "Len+DC", "Len+Peak", "DC+Peak", "All"}},
    {{453, 458, 463}, {"Tri", "Tri+", "Tri-"}},
    {{465}, {"Fast256", "Variable"}},
    {{551, 555}, {"User", "Sine", "Sqr", "Saw", "Tri", "Noise"}},
};

// Card-wide indexes with a fixed list.
const ChoiceRow kCardRows[] = {
    {{54, 69, 84, 125}, {"Left/Right", "Left"}},
    {{126}, {"Off", "OddChn", "EvenChn"}},
    // Any value above 0 only switches the right shifter on.
    {{130}, {"Off", "OddChn", "On"}},
    {{152}, {"Gain+Clip", "Dist1", "Dist2", "Dist3", "Dist4"}},
    {{159}, {"None", "Soft", "Hard"}},
    {{6258}, {"Default"}},
    {{6267, 6283}, {"Add", "Sub", "Mul", "Sin"}},
    {{6268}, {"None", "Hard"}},
    {{6270}, {"Abs", "Signed", "*Abs", "*Signed"}},
    {{6273}, {"x*y", "x*abs(y)", "x*(x*y)"}},
    {{6275}, {"None", "Add", "Sub", "Mul", "Sin"}},
    {{6276}, {"None", "Linear"}},
    {{6281}, {"None", "x*Abs(x)"}},
};

// Linear search in which the first row holding the key wins, so a key listed twice would use the
// earlier row. Null tells the caller that there is no list, which differs from a list without a
// text for the value.
template <size_t N> const ChoiceRow* FindRow(const ChoiceRow (&Rows)[N], int32_t Key)
{
    for (const ChoiceRow& r : Rows)
        for (int32_t k : r.Keys)
            if (k == Key) return &r;
    return nullptr;
}

// A value outside the list gives an empty text. For offset 47, value 3 gives "Stereo" and value 4
// gives "".
std::string Pick(const ChoiceRow& Row, int32_t V)
{
    if (V < 0 || size_t(V) >= Row.Texts.size()) return {};
    return Row.Texts.begin()[V];
}

// Block offsets whose texts are worked out here rather than picked from a list.
enum TextOffset : int32_t {
    // These are offsets inside one oscillator block, not card parameter numbers.
    // GetParameterDisplay tests them before it looks in kOscRows, so a row there for one of them
    // would have no effect.
    kDetune1Coarse = 24,
    kDetune2Coarse = 26,
    kVocodeNumBands = 62,
    kSamplerBank = 191,
    kSamplerPatch = 192,
    kKeyMin = 212,
    kKeyMax = 213,
    kVelMin = 214,
    kVelMax = 215,
    kPAMPeakCount = 444,
    kPAMUpdateFrequency = 446,
};

std::string Cut(std::string S)
{
    if (S.size() > kMaxText) S.resize(kMaxText);
    return S;
}

} // namespace

// Resolves the controller to a parameter and its value first, then picks the text by that
// parameter. True means that Text holds the answer, even if it is empty; parameters without a text
// here get the inherited answer.
bool TPAMSynth::GetParameterDisplay(uint8_t KindCode, int32_t Number, std::string& Text, float X)
{
    int32_t p = -1;
    float value = 0.0f;
    if (!GetControllerTarget(p, value, X, Number, KindCode) || !ValidParameter(p)) {
        Text = "---";
        return true;
    }
    // Rounds to the nearest whole number, because a value such as 2.9999 would otherwise be cut to
    // choice 2 instead of 3.
    const int32_t v = int32_t(std::lround(value));
    if (p >= kFirstOscParam && p <= kLastOscParam) {
        // The remainder removes the oscillator number, so one table serves all blocks:
        // kFirstOscParam + kOscParamStride + 47, in the second block, gives 47.
        const int32_t k = (p - kFirstOscParam) % kOscParamStride;
        const int32_t root = LoadedBank;
        switch (k) {
        case kDetune1Coarse:
        case kDetune2Coarse:
            Text = v == -37 ? "Off" : std::to_string(v);
            return true;
        case kVocodeNumBands:
            Text = v <= kVocodeBands ? std::to_string(v) : std::string();
            return true;
        case kPAMPeakCount:
            Text = std::to_string(v);
            return true;
        case kPAMUpdateFrequency:
            Text = v == 0 ? "Static" : std::to_string(v);
            return true;
        case kSamplerBank:
            // Everything above 127 counts as percussion and needs no sampler for its text.
            if (v > kPercussionBank)
                Text = "Percussion";
            else
                Text = Sampler ? Sampler->Banks.BankNumberText(root, v) : std::string();
            return true;
        case kSamplerPatch: {
            // Finds the bank of the same oscillator: 192 is taken off and 191 added, so it reads
            // parameter p - 1. This is the card's present bank setting, while v may be a value
            // that is merely being displayed.
            const int32_t bank = GetParameterInt(p - kSamplerPatch + kSamplerBank);
            const bool percussion = bank > kPercussionBank;
            // Percussion is passed as a flag with bank 0, as the numbers above 127 serve here as a
            // marker.
            std::string name =
                Sampler ? Sampler->Banks.PresetNameText(root, percussion ? 0 : bank, v, percussion) : std::string();
            // The lower-case copy serves the comparison, so that "Empty" and "EMPTY" both show as
            // blank while other names keep their spelling. The cast to unsigned char is needed
            // because tolower is undefined for negative char values.
            std::string lower = name;
            for (char& c : lower)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            Text = lower == "empty" ? std::string() : Cut(name);
            return true;
        }
        case kKeyMin:
        case kKeyMax:
        case kVelMin:
        case kVelMax:
            NoteName(v, Text);
            Text = Cut(Text);
            return true;
        default:
            break;
        }
        // A row that exists settles the answer: an unlisted value shows blank and doesn't go on to
        // the inherited text.
        if (const ChoiceRow* r = FindRow(kOscRows, k)) {
            Text = Pick(*r, v);
            return true;
        }
    } else if (const ChoiceRow* r = FindRow(kCardRows, p)) {
        Text = Pick(*r, v);
        return true;
    }
    // Hands on the caller's own arguments, not p and value, so the base class resolves the target
    // itself.
    return Inherited::GetParameterDisplay(KindCode, Number, Text, X);
}

} // namespace pam
