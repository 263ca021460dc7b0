/*
 * Checks the models behind the designer's dialogs without opening a window. A model is loaded from
 * a module, port, level or master, its fields are changed as a user would type them, and after
 * saving the target is read back. Where a whole `Show...` call is under test, an entry of
 * `DialogWindows()` is replaced by a lambda that plays the user and returns true for OK or false
 * for Cancel. That table is shared by all tests, so each such test first creates a `WindowsScope`.
 * Messages to the user are announced beforehand to a scripted interface.
 */
#include <gtest/gtest.h>

#include "scripted_user_interface.h"
#include "spmodules/decoration_modules.h"
#include "spmodules/delay_modules.h"
#include "spmodules/env_gen_module.h"
#include "spmodules/envelope_modules.h"
#include "spmodules/gui_control.h"
#include "spmodules/math_modules.h"
#include "spmodules/midi_sources.h"
#include "spmodules/mixer_module.h"
#include "spmodules/multi_relay_module.h"
#include "spmodules/one_sample_delay.h"
#include "spmodules/oscillator_modules.h"
#include "spmodules/ramp_osc_module.h"
#include "spmodules/signal_mode_modules.h"
#include "spmodules/switch_modules.h"
#include "spmodules/voice_modules.h"
#include "spmodules/vu_meter_module.h"
#include "structure/designer_dialogs.h"
#include "support/panel_controllers.h"
#include "support/test_host.h"

namespace {

// Restores the dialog windows a test replaced.
struct WindowsScope {
    // The copy is made on construction, so the scope must exist before a test replaces an entry.
    // Restoring in the destructor also covers a test that ends early, and it keeps lambdas that
    // refer to a test's locals from outliving them.
    sct::DesignerDialogWindows Saved = sct::DialogWindows();
    ~WindowsScope() { sct::DialogWindows() = Saved; }
};

// One model is loaded with several kinds of controller in turn, and each load must set the whole
// view. The order is chosen so that a leftover would show: the fader comes once after the meter,
// which hides the value, and once after the multi switch, which renames labels.
TEST(ProcessorPropertiesModel, ControllerSectionFollowsEachKindWhateverCameBefore)
{
    sct_test::Design d;
    // 149 is the VU meter, 89 the multi switch and 26 the fader; the last argument is the control
    // order.
    TSPGuiControl& meter = sct_test::AddController(d, 149, 0);
    TSPGuiControl& multi = sct_test::AddController(d, 89, 1);
    TSPGuiControl& fader = sct_test::AddController(d, 26, 2);
    sct::ProcessorProperties model;

    model.LoadFromProcessor(meter);
    EXPECT_FALSE(model.View.ValueShown);
    EXPECT_EQ(model.View.SliderCaption, "VU meter");
    EXPECT_TRUE(model.View.VUMethodShown);
    EXPECT_FALSE(model.View.MidiGroupShown);
    model.LoadFromProcessor(fader);
    EXPECT_EQ(model.Section, sct::PropertySection::Controller);
    EXPECT_TRUE(model.View.ValueShown);
    EXPECT_TRUE(model.View.MinShown);
    EXPECT_TRUE(model.View.IncrementShown);
    EXPECT_EQ(model.View.SliderCaption, "Slider");
    EXPECT_TRUE(model.View.MidiGroupShown);
    EXPECT_FALSE(model.View.VUMethodShown);
    EXPECT_FALSE(model.View.FastUpdateShown);

    model.LoadFromProcessor(multi);
    // The multi switch reuses the increment and max fields for its sections and inputs, so only
    // the labels tell the user what is being edited.
    EXPECT_EQ(model.View.IncrementLabel, "Sections");
    EXPECT_EQ(model.View.MaxLabel, "Inputs");
    EXPECT_TRUE(model.View.FastUpdateShown);
    EXPECT_EQ(model.View.HorizontalCaption, "On Off Switch");
    model.LoadFromProcessor(fader);
    // The labels must return to the ordinary wording although nothing but the load has touched the
    // model.
    EXPECT_EQ(model.View.IncrementLabel, "Increment");
    EXPECT_EQ(model.View.MaxLabel, "Max");
    EXPECT_FALSE(model.View.FastUpdateShown);
}

// Pitch bend belongs to the MIDI controller section but has no number to choose.
TEST(ProcessorPropertiesModel, PitchBendShowsNoNumberAndKeepsIt)
{
    sct_test::Design d;
    auto& bend = static_cast<TSPMidiControllerBase&>(d.Add(56));
    bend.ControllerNumber = 7;
    sct::ProcessorProperties model;
    model.LoadFromProcessor(bend);
    EXPECT_EQ(model.Section, sct::PropertySection::MidiController);
    EXPECT_EQ(model.ControllerNumber, "N/A");
    EXPECT_FALSE(model.ControllerNumberEnabled);
    // Saving must skip the "N/A" text. Read as a number it would end as 0, as unreadable text does
    // for the controller below, and the stored 7 would be lost.
    model.SaveToProcessor(bend);
    EXPECT_EQ(bend.ControllerNumber, 7);

    auto& cc = static_cast<TSPMidiControllerBase&>(d.Add(57));
    model.LoadFromProcessor(cc);
    EXPECT_TRUE(model.ControllerNumberEnabled);
    model.ControllerNumber = "not a number";
    model.SaveToProcessor(cc);
    // Text that is no number is stored as 0, not refused.
    EXPECT_EQ(cc.ControllerNumber, 0);
}

TEST(ProcessorPropertiesModel, AnEmptyCaptionIsRefusedWithItsMessage)
{
    sct::ProcessorProperties model;
    model.Caption = "";
    tlv_test::ScriptedUserInterface ui;
    // Announced before the call, because the message comes up inside `Validate`.
    ui.ExpectMessage("Must have a caption", mrOk, mtInformation, mbOK);
    EXPECT_FALSE(model.Validate());
    model.Caption = "x";
    EXPECT_TRUE(model.Validate());
}

// Control orders stay distinct: when one controller takes an order that is in use, the others move
// up. Here `c` goes from 2 to 0, `a` from 0 to 1 and `b` from 1 to 2. The shift must also happen
// after Cancel, because the order may have changed while the dialog was open.
TEST(ProcessorPropertiesModel, ControlOrderClashShiftsTheOthersAfterOkAndAfterCancel)
{
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        sct_test::Design d;
        TSPGuiControl& a = sct_test::AddController(d, 26, 0);
        TSPGuiControl& b = sct_test::AddController(d, 26, 1);
        TSPGuiControl& c = sct_test::AddController(d, 29, 2);
        WindowsScope scope;
        sct::DialogWindows().ProcessorProperties = [&](sct::ProcessorProperties& m) {
            // With OK this text is what sets the order. With Cancel it is discarded, and the clash
            // comes only from the line below.
            m.ControlOrder = "0";
            if (!ok) c.SetControlIndex(0); // an order set elsewhere while the dialog was open
            return ok;
        };
        EXPECT_EQ(ShowProcessorProperties(c), ok);
        EXPECT_EQ(c.ControlOrder, 0);
        EXPECT_EQ(a.ControlOrder, 1);
        EXPECT_EQ(b.ControlOrder, 2);
    }
}

// Validation reports each empty field in turn, label before name, and does not stop at the first.
// It works on the model alone; the port changes only in `SavePort`.
TEST(PortPropertiesModel, BothEmptyFieldsAreReportedInOrderAndNothingIsStored)
{
    TSPIOPort port;
    port.Name = "Freq";
    port.Label = "F";
    port.Kind = kPortKindOutput;
    sct::PortProperties model;
    model.LoadPort(port);
    EXPECT_EQ(model.TypeText, "Audio Processor Output");
    // Two blanks count as empty, so the name is judged without its surrounding spaces.
    model.Name = "  ";
    model.Label = "";
    {
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("Must have a label", mrOk);
        ui.ExpectMessage("Must have a name", mrOk);
        EXPECT_FALSE(model.Validate());
    }
    EXPECT_EQ(port.Name, "Freq");
    model.Name = std::string(40, 'n');
    model.Label = "L";
    EXPECT_TRUE(model.Validate());
    model.SavePort(port);
    // The name of 40 letters passes validation and is cut to 32 when it is stored.
    EXPECT_EQ(port.Name.size(), 32u);
}

// The id has exactly four characters: a longer text is cut and an empty one is replaced by a
// random draw.
TEST(DesignInfoModel, VstIdKeepsFourLettersAndAnEmptyOneIsDrawnAnew)
{
    sct_test::Design d;
    double draws[] = {0.7, 0.0, 0.2, 0.5, 0.9, 0.99, 0.1, 0.3};
    size_t next = 0;
    // Replaces the random source with a fixed series that starts over after eight numbers, so the
    // result does not vary between runs however many draws are made.
    d.Master.UniqueIdRandom = [&] { return draws[next++ % 8]; };
    TSPList& root = d.Master.Root();
    root.SetRoot(true);
    sct::DesignInfo model;
    model.LoadInfo(root);
    EXPECT_TRUE(model.ShowVSTId);
    // Six letters go in and the first four, "ABCD", are kept.
    model.VSTId = "ABCDEF";
    model.Designer = "Someone";
    model.SaveInfo(root);
    EXPECT_EQ(root.UniqueId(), "ABCD");
    EXPECT_EQ(root.FileFields.DesignerName, "Someone");

    model.VSTId = "";
    model.SaveInfo(root);
    // Checked with an assertion first, since an empty id would let the letter loop below pass
    // without looking at anything.
    ASSERT_EQ(root.UniqueId().size(), 4u);
    for (char ch : root.UniqueId())
        EXPECT_TRUE((ch >= 'A' && ch <= 'X') || (ch >= 'a' && ch <= 'x')) << ch;
    // The earlier id must not survive: an empty field asks for a new one and does not mean "leave
    // it as it is".
    EXPECT_NE(root.UniqueId(), "ABCD");
}

TEST(DesignSettingsModel, DefaultsThenCancelChangeNothing)
{
    sct_test::Design d;
    // Both start values are the opposite of the defaults, 1 and 0, so a stray write after Cancel
    // would be seen.
    d.Master.FeedbackMethod = 0;
    d.Master.UndenormalizationMethod = 1;
    WindowsScope scope;
    sct::DialogWindows().DesignSettings = [](sct::DesignSettings& m) {
        EXPECT_EQ(m.FeedbackMethod, 0);
        EXPECT_EQ(m.UndenormalizationMethod, 1);
        // Changes the model only; the master takes the values over once the dialog returns true.
        m.Defaults();
        return false;
    };
    EXPECT_FALSE(ShowDesignSettings(d.Master));
    EXPECT_EQ(d.Master.FeedbackMethod, 0);
    EXPECT_EQ(d.Master.UndenormalizationMethod, 1);

    sct::DialogWindows().DesignSettings = [](sct::DesignSettings& m) {
        m.Defaults();
        return true;
    };
    EXPECT_TRUE(ShowDesignSettings(d.Master));
    EXPECT_EQ(d.Master.FeedbackMethod, 1);
    EXPECT_EQ(d.Master.UndenormalizationMethod, 0);
}

// An odd rate is raised to the next even number, and the limits are applied to the result. So 3999
// becomes 4000 and is accepted, while 10000001 becomes 10000002 and is refused. Text that is no
// number reads as 0 and falls under the minimum.
TEST(CustomSampleRateModel, RatesAreEvenAndWithinTheLimits)
{
    struct Case {
        const char* Text;
        int32_t Rate;
        const char* Message; // empty: accepted
    };
    const Case cases[] = {
        {"44101", 44102, ""},
        {"9999999", 10000000, ""},
        {"10000001", 10000002, "The maximum rate is 10000000 (10 MGhz)."},
        {"3999", 4000, ""},
        {"3998", 3998, "The minimum rate is 4000 Hz"},
        {"abc", 0, "The minimum rate is 4000 Hz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        sct::CustomSampleRate model;
        model.Text = c.Text;
        EXPECT_EQ(model.GetRate(), c.Rate);
        tlv_test::ScriptedUserInterface ui;
        // An accepted rate announces no message; a refused one must bring up exactly the text of
        // its row.
        if (*c.Message) ui.ExpectMessage(c.Message, mrOk, mtInformation, mbOK);
        EXPECT_EQ(model.Ok(), *c.Message == 0);
    }

    sct::CustomSampleRate model(44101);
    model.Half();
    // The rate is made even before it is halved: 44101 becomes 44102, and half of that is 22051.
    EXPECT_EQ(model.Text, "22051");
    model.Text = "44100";
    model.TimesOneAndAHalf();
    // The buttons work on the current text, one after the other: 44100 becomes 66150 and then
    // 132300.
    EXPECT_EQ(model.Text, "66150");
    model.Times2();
    EXPECT_EQ(model.Text, "132300");
    ASSERT_EQ(model.Rates.size(), 44u);
    EXPECT_EQ(model.Rates[14], "44100");
    EXPECT_EQ(model.Rates.back(), "1102500");
    // Picks by position in the rate list: 44100 is at 14, so 15 is the next entry, 48000.
    model.ChooseRate(15);
    EXPECT_EQ(model.Text, "48000");

    WindowsScope scope;
    sct::DialogWindows().CustomSampleRate = [](sct::CustomSampleRate& m) {
        m.Text = "44101";
        return true;
    };
    // The caller receives the rate made even, not the number as typed.
    EXPECT_EQ(ShowCustomSampleRateDialog(48000), 44102);
    sct::DialogWindows().CustomSampleRate = nullptr;
    // With no window installed the call returns -1 and not the rate it was given.
    EXPECT_EQ(ShowCustomSampleRateDialog(48000), -1);
}

} // namespace

namespace {

// Runs each kind of module through the full round trip: load, type, save, check, load again. A new
// kind of module needs only a row of its own.
TEST(ProcessorPropertiesModel, EachKindShowsItsSectionAndStoresWhatWasTyped)
{
    // `Type` is the module's type id, `Type_` plays the user's typing on the loaded model, and
    // `Check` looks at the module after saving. Expectations inside `Type_` concern what the load
    // has filled in.
    struct Case {
        int32_t Type;
        sct::PropertySection Section;
        std::function<void(sct::ProcessorProperties&)> Type_;
        std::function<void(TSPBAse&)> Check;
    };
    const Case cases[] = {
        {28, sct::PropertySection::OneNumber, [](auto& m) { m.NumberText = "2.5"; },
         [](TSPBAse& p) {
             auto& k = dynamic_cast<TSPConstant&>(p);
             // The constant keeps the text as typed next to the parsed number.
             EXPECT_EQ(k.ValueText, "2.5");
             EXPECT_FLOAT_EQ(k.Value, 2.5f);
         }},
        {28, sct::PropertySection::OneNumber, [](auto& m) { m.NumberText = "lots"; },
         [](TSPBAse& p) { EXPECT_EQ(dynamic_cast<TSPConstant&>(p).Value, 0.0f) << "a text that is no number"; }},
        {170, sct::PropertySection::OneSampleDelay,
         [](auto& m) {
             m.InitialValue = "0.25";
             m.ResetForNoteOn = true;
             m.Undenormalize = 4;
         },
         [](TSPBAse& p) {
             auto& d = dynamic_cast<TSPOneSampleDelay&>(p);
             EXPECT_FLOAT_EQ(d.InitialValue, 0.25f);
             EXPECT_TRUE(d.ResetForNoteOn);
             EXPECT_EQ(d.UndenormalizeMode, 4);
         }},
        {93, sct::PropertySection::WhiteNoise,
         [](auto& m) {
             m.RandomSeed = "77";
             m.NoiseAverage = "x";
         },
         [](TSPBAse& p) {
             auto& n = dynamic_cast<TSPWhiteNoiseOscillator&>(p);
             EXPECT_EQ(n.RandomSeed, 77);
             // "x" is no number and is stored as 0, while the seed beside it is still taken over.
             EXPECT_EQ(n.NoiseAverage, 0);
         }},
        {122, sct::PropertySection::AAOscillator, [](auto& m) { m.IntegratorCutoff = "0.002"; },
         [](TSPBAse& p) { EXPECT_EQ(dynamic_cast<TSPAAOscillator&>(p).IntegratorCutoffText, "0.002"); }},
        {105, sct::PropertySection::VoiceReduction, [](auto& m) { m.VoiceTimeout = "40"; },
         [](TSPBAse& p) { EXPECT_EQ(dynamic_cast<TSPVoiceReduction&>(p).VoiceTimeout, 40); }},
        {54, sct::PropertySection::VoicedMidi,
         [](auto& m) {
             // Checked before anything is typed, so it is the load that has to recognise the gate.
             EXPECT_TRUE(m.IsGate);
             m.MinimumKey = "10";
             m.UseVelocity = false;
         },
         [](TSPBAse& p) {
             auto& g = dynamic_cast<TSPGate&>(p);
             EXPECT_EQ(g.MinimumKey, 10);
             EXPECT_FALSE(g.UseVelocity);
         }},
        {70, sct::PropertySection::Tempo, [](auto& m) { m.IncludeTempoPercent = false; },
         [](TSPBAse& p) { EXPECT_FALSE(dynamic_cast<TSPTempo&>(p).IncludeTempoPercent); }},
        {93, sct::PropertySection::WhiteNoise, [](auto& m) { m.PureRandom = false; },
         [](TSPBAse& p) { EXPECT_EQ(dynamic_cast<TSPWhiteNoiseOscillator&>(p).PureRandom, 0); }},
        {91, sct::PropertySection::OneNumber,
         [](auto& m) {
             // Several kinds share the section with a single number and differ in its label, which
             // the load has to set.
             EXPECT_EQ(m.NumberLabel, "Initial Value");
             m.NumberText = "0.75";
         },
         [](TSPBAse& p) { EXPECT_FLOAT_EQ(dynamic_cast<TSPSetDelay&>(p).InitialValue, 0.75f); }},
        {100, sct::PropertySection::OneNumber,
         [](auto& m) {
             EXPECT_EQ(m.NumberLabel, "Mixer Input Count");
             m.NumberText = "5";
         },
         [](TSPBAse& p) {
             // Saving stores only the count; this call rebuilds the inputs to match. Five channels
             // with two inputs each make 10.
             p.PropertiesChanged();
             EXPECT_EQ(dynamic_cast<TSPMixer&>(p).Channels, 5);
             EXPECT_EQ(p.InputCount(), 10) << "a signal and a level input per channel";
         }},
        {173, sct::PropertySection::EnvGen,
         [](auto& m) {
             EXPECT_EQ(m.OnSections, "2");
             m.OnSections = "3";
             m.ReleaseSections = "2";
         },
         [](TSPBAse& p) {
             // Needed before the inputs are counted, as for the mixer.
             p.PropertiesChanged();
             auto& e = dynamic_cast<TSPEnvGen&>(p);
             EXPECT_EQ(e.OnSections, 3);
             EXPECT_EQ(e.ReleaseSections, 2);
             // Three "on" and two release sections make five, with three inputs each, plus three
             // inputs that do not depend on the sections: 18.
             EXPECT_EQ(p.InputCount(), 3 + 3 * 5);
         }},
        {95, sct::PropertySection::Delay,
         [](auto& m) {
             EXPECT_TRUE(m.DelayOptionsShown);
             // The unit is chosen from the list the load has filled, so the list must be there
             // before an entry can be selected.
             EXPECT_EQ(m.TimeUnits.size(), 2u);
             m.MaxDelay = "1500";
             m.TimeUnit = SelectTimeUnit(m.TimeUnits, 1);
             m.Loop = true;
         },
         [](TSPBAse& p) {
             auto& d = dynamic_cast<TSPDelay&>(p);
             EXPECT_EQ(d.MaxDelay, 1500);
             EXPECT_EQ(d.TimeUnit, 1);
             EXPECT_EQ(d.Loop, 1);
             EXPECT_EQ(d.Interpolate, 0);
         }},
        {12, sct::PropertySection::Delay,
         [](auto& m) {
             // The reverb uses the same section as the delays but hides the part that does not
             // apply to it.
             EXPECT_FALSE(m.DelayOptionsShown) << "the reverb has no loop or interpolation";
             m.MaxDelay = "800";
             m.TimeUnit = SelectTimeUnit(m.TimeUnits, 1);
         },
         [](TSPBAse& p) {
             auto& r = dynamic_cast<TSPSchroederReverb&>(p);
             EXPECT_EQ(r.MaxDelay, 800);
             EXPECT_EQ(r.TimeUnit, 1);
         }},
        {65, sct::PropertySection::Envelope, [](auto& m) { m.Logarithmic = true; },
         [](TSPBAse& p) { EXPECT_EQ(dynamic_cast<TSPEnvelope&>(p).Logarithmic, 1); }},
        {174, sct::PropertySection::RampOsc,
         [](auto& m) {
             m.RampCount = "3";
             m.Blend = false;
             m.TableLength = "4096";
             m.Oversample = "4";
         },
         [](TSPBAse& p) {
             auto& r = dynamic_cast<TSPRampOsc&>(p);
             EXPECT_EQ(r.RampCount, 3);
             EXPECT_FALSE(r.Blend);
             EXPECT_EQ(r.TableLength, 4096);
             EXPECT_FLOAT_EQ(r.Oversample, 4.0f);
         }},
        {90, sct::PropertySection::MultiRelay,
         [](auto& m) {
             m.SectionCount = "4";
             m.Sync = true;
         },
         [](TSPBAse& p) {
             auto& r = dynamic_cast<TSPMultiRelay&>(p);
             EXPECT_EQ(r.SectionCount, 4);
             EXPECT_EQ(r.Sync, 1);
         }},
        {141, sct::PropertySection::Picture,
         [](auto& m) {
             // Selects by the style's value through the list offered by the model, the way a combo
             // box would.
             m.DrawStyle = SelectDrawStyle(m.DrawStyles, TSPPicture::kStretch);
             m.PictureTransparent = true;
         },
         [](TSPBAse& p) {
             auto& pic = dynamic_cast<TSPPicture&>(p);
             EXPECT_EQ(pic.DrawStyle, TSPPicture::kStretch);
             EXPECT_TRUE(pic.PictureTransparent);
         }},
        {89, sct::PropertySection::Controller, [](auto& m) { m.FastUpdate = true; },
         [](TSPBAse& p) { EXPECT_EQ(dynamic_cast<TSPMultiSwitch&>(p).FastUpdate, 1); }},
        {149, sct::PropertySection::Controller,
         [](auto& m) { m.VUMethod = SelectVUMethod(m.VUMethods, 1); },
         [](TSPBAse& p) { EXPECT_EQ(dynamic_cast<TSPVUMeter&>(p).Averaging, 1); }},
        {92, sct::PropertySection::None, [](auto& m) { m.Caption = std::string(300, 'c'); },
         [](TSPBAse& p) { EXPECT_EQ(p.Caption.size(), 255u) << "a short string"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Type);
        // Each row gets a fresh design and model, so no row depends on what an earlier one stored.
        sct_test::Design d;
        TSPBAse& p = d.Add(c.Type);
        sct::ProcessorProperties model;
        model.LoadFromProcessor(p);
        EXPECT_EQ(model.Section, c.Section);
        c.Type_(model);
        model.SaveToProcessor(p);
        c.Check(p);
        // What was stored is what the dialog shows the next time.
        sct::ProcessorProperties again;
        again.LoadFromProcessor(p);
        EXPECT_EQ(again.Section, c.Section);
        // These selections are compared for all kinds. A kind that lacks one of them must still
        // load the same value twice.
        EXPECT_EQ(again.DrawStyle, model.DrawStyle);
        EXPECT_EQ(again.VUMethod, model.VUMethod);
        EXPECT_EQ(again.FastUpdate, model.FastUpdate);
        EXPECT_EQ(again.TimeUnit, model.TimeUnit);
    }
}

// The master's counter of open property dialogs is 1 while a dialog is up and 0 afterwards,
// whether it ends with Cancel or with OK. Module properties and design info share the one counter.
TEST(ProcessorPropertiesModel, TheMasterCountsItsOpenPropertyDialogs)
{
    sct_test::Design d;
    TSPBAse& k = d.Add(28);
    WindowsScope scope;
    // -1 is no possible count, so finding 1 later proves that the lambda ran.
    int32_t seen = -1;
    sct::DialogWindows().ProcessorProperties = [&](sct::ProcessorProperties&) {
        // Read from within the dialog, because the counter is back at 0 by the time the call
        // returns.
        seen = d.Master.OpenPropertyDialogs;
        return false;
    };
    sct::DialogWindows().DesignInfo = [&](sct::DesignInfo&) {
        seen = d.Master.OpenPropertyDialogs;
        return true;
    };
    EXPECT_FALSE(ShowProcessorProperties(k));
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(d.Master.OpenPropertyDialogs, 0);
    // Set back so that the second dialog cannot pass on the value left by the first.
    seen = -1;
    EXPECT_TRUE(ShowDesignInfo(d.Master.Root()));
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(d.Master.OpenPropertyDialogs, 0);
}

} // namespace
