// Value texts of the Universal card's choice parameters, straight by index and through a
// mapped controller, with the engine's texts and "---" for what does not resolve.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>

#include "cards/pam/pam_state.h"
#include "foundation/music_theory.h"
#include "plugins/param_ctrl_map.h"
#include "foundation/file_utils.h"
#include "sampler/sampler.h"
#include "sampler/bank_model.h"
#include "sampler/sampler_banks.h"
#include "support/universal_card.h"

using namespace pam;

namespace {

using pam_test::GlobalSamplerScope;

// Display texts are requested from an initialized card and compared with literal strings or with
// texts worked out from the same engine data. The first argument of the display call selects how
// the number is read: 2 takes it as a parameter index, 0 as a controller number that goes through
// the card's controller map. The last test repeats the patch name rules on the sampler's banks, so
// it holds for whatever banks are loaded.
std::string Note(int32_t N)
{
    std::string s;
    NoteName(N, s);
    return s;
}

TEST(PamDisplay, ChoiceTextsByIndex)
{
    // Declared before the card, so it is destroyed after it.
    GlobalSamplerScope global;
    std::unique_ptr<TPAMSynth> c(static_cast<TPAMSynth*>(*UniversalRizudUdivMain()));
    c->Initialize();
    struct Case {
        int32_t index;
        float value;
        std::string text;
    };
    // Several rows step one past the end of a list: offset 184 has texts for 0 to 10, and 11 gives
    // an empty text.
    const Case cases[] = {
        {OscParam(0, 24), -37, "Off"},
        {OscParam(0, 24), 0, "0"},
        {OscParam(3, 26), -37, "Off"},
        {OscParam(0, 184), 0, "X-Static"},
        {OscParam(7, 184), 10, "AudioIn"},
        {OscParam(0, 184), 11, ""},
        {OscParam(2, 212), 60, Note(60)},
        {OscParam(2, 214), 64, Note(64)},
        {OscParam(2, 215), 127, Note(127)},
        {OscParam(1, 216), 0, "1st"},
        {OscParam(1, 227), 11, "12th"},
        {OscParam(1, 227), 12, ""},
        {OscParam(0, 62), 12, "12"},
        {OscParam(0, 62), 13, ""},
        {OscParam(0, 446), 0, "Static"},
        {OscParam(0, 191), 200, "Percussion"},
        {OscParam(5, 551), 3, "Saw"},
        {126, 2, "EvenChn"},
        {130, 1, "OddChn"},
        {130, 2, "On"},
        {6275, 4, "Sin"},
        {6281, 2, ""},
    };
    for (const Case& k : cases) {
        // The old content shows whether a value without a text really clears the string; the call
        // still returns true then.
        std::string text = "stale";
        EXPECT_TRUE(c->GetParameterDisplay(2, k.index, text, k.value));
        EXPECT_EQ(text, k.text) << k.index << " = " << k.value;
    }
}

TEST(PamDisplay, MappedControllerShowsTheSourceNameAndUnmappedShowsDashes)
{
    GlobalSamplerScope global;
    std::unique_ptr<TPAMSynth> c(static_cast<TPAMSynth*>(*UniversalRizudUdivMain()));
    c->Initialize();
    c->CtrlMap->AddMapping(cards::kKindCC, cards::kTargetParameter, 20, OscParam(1, 184));
    std::string text;
    // 8 of 127 on the range 0..128 is 8, "Samplerbank".
    EXPECT_TRUE(c->GetParameterDisplay(0, 20, text, 8.0f));
    // 8 / 127 * 128 is about 8.06, which is 8 whether it is rounded or cut.
    EXPECT_EQ(text, "Samplerbank");
    EXPECT_TRUE(c->GetParameterDisplay(0, 21, text, 8.0f));
    EXPECT_EQ(text, "---");
    // Number 20 is mapped for the CC kind alone, so the same number under kind 3 does not resolve.
    EXPECT_TRUE(c->GetParameterDisplay(3, 20, text, 8.0f));
    EXPECT_EQ(text, "---");
}

TEST(PamDisplay, BankAndPatchTextsComeFromTheCardsSamplerBank)
{
    GlobalSamplerScope global;
    std::unique_ptr<TPAMSynth> c(static_cast<TPAMSynth*>(*UniversalRizudUdivMain()));
    c->Initialize();
    ASSERT_NE(c->Sampler, nullptr);
    const TSamplerBanks& banks = c->Sampler->Banks;
    std::string text;
    for (int32_t bank : {0, 1, 200}) {
        // The patch text depends on the bank set on the same oscillator, so the bank has to be set
        // first.
        c->SetParameter(OscParam(4, 191), float(bank));
        const bool percussion = bank > 127;
        for (int32_t program : {0, 1, 40}) {
            // Banks above 127 mean percussion and are looked up as bank 0 with the percussion
            // flag: 200 becomes bank 0, percussion.
            const TSBPreset* p = banks.FindPreset(0, percussion ? 0 : bank, program, percussion, false);
            std::string want = p ? fnd::TrimBlanks(p->Name).substr(0, 20) : std::string();
            std::string lower = want;
            for (char& ch : lower)
                ch = char(std::tolower(static_cast<unsigned char>(ch)));
            // A preset named "empty", in any mix of case, counts as no preset and shows nothing.
            if (lower == "empty") want.clear();
            c->GetParameterDisplay(2, OscParam(4, 192), text, float(program));
            EXPECT_EQ(text, want) << bank << "/" << program;
        }
    }
    c->GetParameterDisplay(2, OscParam(4, 191), text, 0.0f);
    EXPECT_EQ(text, banks.FindMap(0, 0) ? "0" : "");
}

} // namespace
