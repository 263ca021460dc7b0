// The module properties dialog's sections, as a musician uses them: modules placed from the
// designer's menu in a design made from the rack, each one's Properties chosen from its box's
// menu, its section changed and OK clicked; the song saved, and opened again in a studio that
// had another song loaded. Each module keeps what was typed, and the card plays what it says:
// a delay's Max Delay caps its time, and white noise with "Reset for note on" off plays the
// seeded noise.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>

#include "app/project.h"
#include "app/ui/main_window.h"
#include "modal_answerer.h"
#include "rack/synth.h"
#include "spmodules/decoration_modules.h"
#include "spmodules/delay_modules.h"
#include "spmodules/env_gen_module.h"
#include "spmodules/multi_relay_module.h"
#include "spmodules/oscillator_modules.h"
#include "spmodules/switch_modules.h"
#include "spmodules/vu_meter_module.h"
#include "structure/design_card.h"
#include "structure/sp_list.h"
#include "structure/sp_master.h"
#include "structure/ui/design_canvas_widget.h"
#include "structure/ui/design_card_windows.h"
#include "structure/ui/design_window.h"
#include "ui/journey/design_steps.h"
#include "ui/journey/journey_rig.h"
#include "ui/journey/song_steps.h"

namespace {

// Drives two studio runs from one table of modules. Each row names a menu path, a module type, a
// canvas spot, an edit for the dialog and a check on the module. The first run places and edits
// each row's module, checks it at once, wires a delay and a noise source to separate output
// channels and saves. The second run opens that file over another design, finds the modules again
// by type, repeats the same checks and then renders blocks straight from the card. The audio
// checks rest on the table's numbers, so the delay's 20 and the noise's 4242 have to change in
// both places together.
constexpr int32_t kDelayType = 95, kRelayType = 90, kEnvGenType = 173, kNoiseType = 93, kPictureType = 141,
                  kMultiSwitchType = 89, kMeterType = 149;

// A failed ASSERT here leaves only this helper, not the caller's lambda. The remaining edits still
// run and OK is still clicked. The visibility test makes an edit that exists but sits in a hidden
// section count as a failure too.
void Type(QWidget* dialog, const char* edit, const char* text)
{
    auto* e = dialog->findChild<QLineEdit*>(edit);
    ASSERT_TRUE(e && e->isVisible()) << edit << " is not shown";
    e->setText(QString::fromLatin1(text));
}

void Check(QWidget* dialog, const char* box, bool on)
{
    auto* b = dialog->findChild<QCheckBox*>(box);
    ASSERT_TRUE(b && b->isVisible()) << box << " is not shown";
    // Sets the state rather than toggling it, so the result does not depend on the module's
    // default.
    b->setChecked(on);
}

void Choose(QWidget* dialog, const char* combo, const char* item)
{
    auto* c = dialog->findChild<QComboBox*>(combo);
    ASSERT_TRUE(c && c->isVisible()) << combo << " is not shown";
    // findText matches the whole text, case included, and gives -1 when there is no such item.
    // Without the check below, index -1 would clear the selection instead of failing.
    const int i = c->findText(QString::fromLatin1(item));
    ASSERT_GE(i, 0) << combo << " has no " << item;
    c->setCurrentIndex(i);
}

// One module of the table: where the designer's menu has it, what the user changes in its
// section, and what the module must hold then (empty when it does).
struct Section {
    const char* Path;
    // The key by which the second run finds the module again, so it must be the type that Path
    // creates.
    int32_t Type;
    // Its place on the canvas (see Spot): the modules that grow with their sections sit lowest.
    int Spot;
    // Runs while the dialog is open and leaves closing it to EditFromBoxMenu.
    std::function<void(QWidget*)> Edit;
    // Called twice per row, after OK and again after the song is reopened. The text it returns is
    // what the failure message shows.
    std::function<std::string(TSPBAse&)> Kept;
};

std::string Expect(bool holds, const char* what) { return holds ? std::string() : std::string(what); }

// Built once and shared by both runs. The rows cast with static_cast, which checks nothing at run
// time, so Path, Type and the class named in Kept must agree. Types must also stay unique among
// the rows, because ModuleOfType returns the first match.
const std::vector<Section>& Sections()
{
    static const std::vector<Section> sections = {
        {"Effects/Delay/Delay", kDelayType, 0,
         [](QWidget* m) {
             Type(m, "edtMaxDelay", "20");
             Choose(m, "cmbxTimeUnit", "Milliseconds");
             Check(m, "cbInterpolate", true);
             Check(m, "cbLoop", true);
         },
         [](TSPBAse& p) {
             auto& d = static_cast<TSPDelay&>(p);
             // TimeUnit 0 is the value expected for "Milliseconds". The 20 is also the ceiling
             // that the rendered onset is measured against at the end of the test.
             return Expect(d.MaxDelay == 20 && d.TimeUnit == 0 && d.Interpolate && d.Loop,
                           "max delay 20 ms, interpolate, loop");
         }},
        {"Utilities/Relay", kRelayType, 8,
         [](QWidget* m) {
             Type(m, "edtSectionCount", "3");
             Check(m, "cbSync", true);
         },
         [](TSPBAse& p) {
             auto& r = static_cast<TSPMultiRelay&>(p);
             // The input count is checked besides the stored number, so a section count that is
             // kept without the inputs to go with it fails.
             return Expect(r.SectionCount == 3 && r.Sync && r.InputCount() > 3, "three sections, sync");
         }},
        {"Envelopes/Envelope", kEnvGenType, 9,
         [](QWidget* m) {
             Type(m, "edtOnSections", "5");
             Type(m, "edtReleaseSections", "3");
         },
         [](TSPBAse& p) {
             auto& e = static_cast<TSPEnvGen&>(p);
             return Expect(e.OnSections == 5 && e.ReleaseSections == 3, "five on and three release sections");
         }},
        {"Oscillators/Whitenoise", kNoiseType, 1,
         [](QWidget* m) {
             Type(m, "edtRandomSeed", "4242");
             Type(m, "edtNoiseAverage", "1");
             Check(m, "cbNoiseResetForNoteOn", false);
         },
         [](TSPBAse& p) {
             auto& n = static_cast<TSPWhiteNoiseOscillator&>(p);
             // The cleared "reset" box is expected as PureRandom 0. An average of 1 leaves single
             // table values in the output, which is what RunOfTable compares with.
             return Expect(n.RandomSeed == 4242 && n.NoiseAverage == 1 && n.PureRandom == 0,
                           "seed 4242, average 1, the seeded generator");
         }},
        {"Panel Controls/Picture", kPictureType, 2,
         [](QWidget* m) {
             Choose(m, "cmbxDrawStyle", "Stretch");
             Check(m, "cbPictureTransparent", true);
         },
         [](TSPBAse& p) {
             auto& pic = static_cast<TSPPicture&>(p);
             return Expect(pic.DrawStyle == 2 && pic.PictureTransparent, "stretched, transparent");
         }},
        {"Panel Controls/MultiSwitch", kMultiSwitchType, 3, [](QWidget* m) { Check(m, "cbFastUpdate", true); },
         [](TSPBAse& p) { return Expect(static_cast<TSPMultiSwitch&>(p).FastUpdate != 0, "fast update"); }},
        {"Panel Controls/Meter", kMeterType, 4, [](QWidget* m) { Choose(m, "cmbxVUMethod", "Average"); },
         [](TSPBAse& p) { return Expect(static_cast<TSPVUMeter&>(p).Averaging == 1, "the average method"); }},
    };
    return sections;
}

// A grid of four columns, 210 apart across and 150 apart down. Spot 6 is column 2, row 1, so {440,
// 170}. The table uses 0 to 4, 8 and 9, and the test puts its constants and output on 5 to 7; a
// new row needs a free number.
QPoint Spot(int i) { return {20 + 210 * (i % 4), 20 + 150 * (i / 4)}; }

// Looks through this one level only, without going into nested ones. Gives the first match in list
// order, or null.
TSPBAse* ModuleOfType(TSPList& level, int32_t type)
{
    for (int32_t i = 0; i < level.ProcessorCount(); ++i)
        if (level.Processor(i).ModuleType == type) return &level.Processor(i);
    return nullptr;
}

// "Properties" from the box's right-click menu, the dialog filled by `edit` and closed with OK.
void EditFromBoxMenu(TSPStructureDlgBase& window, TSPBAse& module, const std::function<void(QWidget*)>& edit)
{
    // Set up before the clicks so that it is already waiting when the dialog appears. It holds
    // `edit` by reference, which is fine because both last until this function returns.
    tlv_test::ModalAnswerer answers;
    answers.Then([&](QWidget* m) {
        edit(m);
        tlv_test::ClickChild(m, "btnOk");
    });
    journey::Click(window.Canvas().viewport(), journey::BoxHeader(window, module), Qt::RightButton);
    ASSERT_TRUE(journey::ChoosePopup("Properties"));
    journey::Pump(20);
    EXPECT_EQ(answers.Answered(), 1) << "Properties opened no dialog";
}

// The first design card in rack order; the dynamic_cast passes over other kinds of card. Null when
// there is none.
TRizudUdivDesignHost* DesignCardIn(TAForm_Main* main)
{
    const TRizudUdivList& cards = main->Project().Synth()->Cards;
    for (int32_t i = 0; i < cards.Count(); ++i)
        if (auto* card = dynamic_cast<TRizudUdivDesignHost*>(cards.CardAt(i))) return card;
    return nullptr;
}

// The left channel of the card's first output over that many of its blocks.
std::vector<float> Render(TRizudUdivDesignHost& card, int blocks)
{
    std::vector<float> left;
    const int32_t frames = card.Info->BlockLength;
    for (int b = 0; b < blocks; ++b) {
        // Each call moves the card on by one block, so a later render continues where this one
        // stopped. A block that did not sound is stored as zeros, not skipped, which keeps the
        // sample index equal to elapsed time.
        const bool sounded = card.ProcessBlock();
        const float* out = card.OutputBlock(0);
        for (int32_t f = 0; f < frames; ++f)
            left.push_back(sounded ? out[2 * f] : 0.0f);
    }
    return left;
}

// The seeded noise table of a white-noise module averaging one number: 2 x state / (2^32 - 1) - 1
// with state = state x 1234567 + 890123 mod 2^32.
std::vector<double> SeededNoise(uint32_t seed, size_t length)
{
    std::vector<double> table(length);
    uint32_t state = seed;
    for (double& v : table) {
        // Unsigned 32-bit arithmetic wraps, which is the mod 2^32. From seed 4242 the first state
        // is 5237923337 - 4294967296 = 942956041, giving a value of about -0.5609. The seed itself
        // is not an entry of the table.
        state = state * 1234567u + 890123u;
        v = 2.0 * state / 4294967295.0 - 1.0;
    }
    return table;
}

// Whether `played` is a run of the table (at some read position and gain).
bool RunOfTable(const std::vector<float>& played, const std::vector<double>& table)
{
    constexpr size_t kRun = 32;
    // The first sample sets the gain, so it must not be near zero. Silence would otherwise give
    // gain 0 and match at nearly any position.
    if (played.size() < kRun || std::fabs(played[0]) < 1e-6f) return false;
    for (size_t start = 0; start + kRun <= table.size(); ++start) {
        // Avoids dividing by an entry close to zero.
        if (std::fabs(table[start]) < 1e-6) continue;
        // The gain that makes the first sample fit; the next 31 must then fit with the same one.
        // If 0.25 was played where the table has 0.5, the gain is 0.5 and each later sample may
        // differ from half its entry by about 0.00005.
        const double gain = played[0] / table[start];
        bool same = true;
        for (size_t i = 1; i < kRun && same; ++i)
            same = std::fabs(played[i] - gain * table[start + i]) < 1e-4 * std::fabs(gain) + 1e-6;
        if (same) return true;
    }
    return false;
}

TEST(JourneyDesignerProperties, EverySectionsValuesAreKeptInTheSongAndPlayAsSet)
{
    journey::Home home;
    home.AsAfterFirstStart();
    const std::string song = home.File("sections.cmc");
    {
        // This inner scope ends the first run's answers before the second run scripts its own,
        // while `home` outlives both and keeps the saved file.
        journey::Answers ui;
        ui.ExpectSaveFile(true, song);
        const int rc = journey::RunStudio(ui, [&] {
            TAForm_Main* main = journey::StudioMain();
            {
                // Left out of the engine, so that the song opened later renders from its start here.
                JOURNEY_STEP("rack menu > Options > Connect Synths To Master, off");
                ASSERT_TRUE(journey::OpenRackMenu(main));
                ASSERT_TRUE(journey::ChoosePopup(QStringList{"Options", "Connect Synths To Master"}));
                journey::Pump();
            }
            TRizudUdivDesignHost* card = nullptr;
            TSPStructureDlgBase* window = journey::NewPlugin(main, card);
            ASSERT_TRUE(window);
            for (const Section& s : Sections()) {
                JOURNEY_STEP(std::string("Properties of ") + s.Path);
                TSPBAse* module = journey::AddModule(*window, Spot(s.Spot), s.Path);
                ASSERT_TRUE(module);
                EditFromBoxMenu(*window, *module, s.Edit);
                // Checking before the save tells a dialog that stored nothing from a song file
                // that lost the value.
                EXPECT_EQ(s.Kept(*module), "") << "the dialog's OK stored nothing";
            }
            {
                JOURNEY_STEP("a constant 1 through the delay, its time input 100 ms, to the output");
                TSPBAse* signal = journey::AddModule(*window, Spot(5), "Math/Constant");
                TSPBAse* time = journey::AddModule(*window, Spot(6), "Math/Constant");
                TSPBAse* out = journey::AddModule(*window, Spot(7), "IO/Plugin Output");
                ASSERT_TRUE(signal && time && out);
                for (auto [module, text] : {std::pair{signal, "1"}, std::pair{time, "100"}})
                    EditFromBoxMenu(*window, *module, [text](QWidget* m) { Type(m, "edtNumber", text); });
                TSPBAse* delay = ModuleOfType(window->CurrentLevel(), kDelayType);
                TSPBAse* noise = ModuleOfType(window->CurrentLevel(), kNoiseType);
                ASSERT_TRUE(delay && noise);
                // The delay feeds output input 0 and the noise input 1, so one card carries both
                // checks: left is the delayed constant, right is the noise.
                journey::Wire(*window, *signal, 0, *delay, 0);
                journey::Wire(*window, *time, 0, *delay, 1);
                journey::Wire(*window, *delay, 0, *out, 0);
                journey::Wire(*window, *noise, 0, *out, 1);
            }
            JOURNEY_STEP("File > Save As");
            ASSERT_TRUE(journey::ChooseMenu(main, "File/Save As ..."));
            ASSERT_TRUE(std::filesystem::exists(song));
        });
        EXPECT_EQ(rc, 0);
        EXPECT_TRUE(ui.AllAnswered());
    }
    journey::Answers ui;
    // The chooser comes first, then the question about the song loaded before.
    ui.ExpectOpenFile(true, song).ExpectMessage("Save changes to project", mrNo);
    const int rc = journey::RunStudio(ui, [&] {
        TAForm_Main* main = journey::StudioMain();
        {
            JOURNEY_STEP("another song first: a design with a sine");
            // Gives the open something to replace: this design has only a sine, so the lookups
            // below would fail if it were still the one found.
            TRizudUdivDesignHost* other = nullptr;
            TSPStructureDlgBase* window = journey::NewPlugin(main, other);
            ASSERT_TRUE(window);
            ASSERT_TRUE(journey::AddModule(*window, {40, 40}, "Oscillators/Sine"));
        }
        JOURNEY_STEP("File > Open the saved song");
        ASSERT_TRUE(journey::ChooseMenu(main, "File/Open"));
        journey::Pump();
        TRizudUdivDesignHost* card = DesignCardIn(main);
        ASSERT_TRUE(card) << "the song came back without its design card";
        TSPList& design = card->Master().Root();
        for (const Section& s : Sections()) {
            SCOPED_TRACE(s.Path);
            TSPBAse* module = ModuleOfType(design, s.Type);
            ASSERT_TRUE(module) << "the module did not come back";
            EXPECT_EQ(s.Kept(*module), "");
        }
        const int32_t rate = card->Info->SampleRate;
        const std::vector<float> left = Render(*card, 160);
        size_t onset = 0;
        // Takes the last sample as the settled level and finds the first one to reach half of it,
        // so the card's gain need not be known. A silent render stops at index 0 and is caught by
        // the next check.
        while (onset < left.size() && left[onset] < 0.5f * left.back())
            ++onset;
        ASSERT_GT(left.back(), 0.0f) << "the delay plays nothing";
        // The 100 ms asked of the delay end at its 20 ms ceiling.
        EXPECT_NEAR(1000.0 * double(onset) / rate, 20.0, 2.0) << "the delay's onset in ms at " << rate << " Hz";
        const std::vector<float> right = [&] {
            std::vector<float> r;
            const int32_t frames = card->Info->BlockLength;
            // One further block after the 160 already rendered. The noise is by then at some
            // unknown place in its table, hence the search over 16000 entries instead of a
            // comparison from the start.
            card->ProcessBlock();
            const float* out = card->OutputBlock(0);
            for (int32_t f = 0; f < frames; ++f)
                r.push_back(out[2 * f + 1]);
            return r;
        }();
        EXPECT_TRUE(RunOfTable(right, SeededNoise(4242, 16000))) << "the noise is not the seeded one";
    });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(ui.AllAnswered());
}

} // namespace
