// After the real start-up of the studio, the process-wide hooks that windows, menus, keys and
// card requests reach are filled, but those their declaration lets stay empty and those still
// waiting for their work (support/hook_scan.h). A hook struct's new member must join this table:
// the check of test_app fails otherwise. Beside it, the providers, outputs, folders and record
// sources that the program's start-up installs: a new one joins that table.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/keyboard_controller.h"
#include "app/project.h"
#include "audiofiles/edit_commands.h"
#include "audiofiles/file_hooks.h"
#include "audiofiles/media_preview.h"
#include "audiofiles/ui/wave_editor_form.h"
#include "dsp/dsp_hooks.h"
#include "dsp/mp_envelope_data.h"
#include "dsp/value_maps.h"
#include "foundation/application_hooks.h"
#include "foundation/audio_folder.h"
#include "platform/platform_hooks.h"
#include "playback/audio_export.h"
#include "app/midi_routing.h"
#include "app/ui/main_window.h"
#include "playback/midi_output.h"
#include "playback/offline_render.h"
#include "playback/track_freezing.h"
#include "plugins/card_hooks.h"
#include "plugins/effect_samples.h"
#include "plugins/vst_info_cache.h"
#include "plugins/ui/dsp_editor_window.h"
#include "rack/rack_hooks.h"
#include "rack/synth.h"
#include "sampler/sampler_hooks.h"
#include "song/clip_operations.h"
#include "song/midi_song_file.h"
#include "song/song_hooks.h"
#include "song/sysx_banks.h"
#include "soundengine/engine_hooks.h"
#include "soundengine/recorders.h"
#include "spmodules/module_hooks.h"
#include "structure/design_card.h"
#include "structure/designer_dialogs.h"
#include "synthengine/compose_hooks.h"
#include "waveapp/document_effects.h"
#include "widgets/kit_hooks.h"

#include "support/hook_scan.h"
#include "ui/journey/journey_rig.h"

namespace {

// The values are bits: kBoth is 1 | 2 = 3, and a row concerns a program when reached & program is
// not zero. A kStudio row gives 1 & 2 = 0 for Ferrolyn and is passed over, a kBoth row gives 3 & 2
// = 2 and is checked. A further program would need the next free bit, 4, and would not be part of
// kBoth by itself.
enum Program { kStudio = 1, kFerrolyn = 2, kBoth = 3 };

// A row is a snapshot: the flag is worked out when the table is built and does not follow the hook
// afterwards. That is why the tables can be judged after the programs have ended.
struct Filled {
    // Points at a string literal, so copies of a row stay valid after the run. For hooks it must
    // match the scanned owner + "." + name letter for letter, or the row loses its mark or its
    // place on the waiting list.
    const char* name; // Struct.Member
    bool filled;
    // An int of Program bits, to be tested with &, not compared with ==.
    int reached; // the programs whose windows reach it
};

// Read while the studio runs.
std::vector<Filled> ProcessHooks()
{
    // bool(...) asks whether a hook holds something to call, without calling it. Rows are
    // independent, and their order only sets the order in which failures are listed. A new row
    // needs the right program bits: too many, and a program that never fills the hook fails; too
    // few, and an empty hook goes unnoticed there. EditDialogs.OpenExtract, for one, is asked of
    // Ferrolyn alone, while the EditDialogs rows beside it are asked of both.
    return {
        {"DesignCardWindows.ShowDesignWindow", bool(sct::DesignCardWindowHooks().ShowDesignWindow), kStudio},
        {"DesignCardWindows.ShowPanelWindow", bool(sct::DesignCardWindowHooks().ShowPanelWindow), kStudio},
        {"DesignCardWindows.FreeWindows", bool(sct::DesignCardWindowHooks().FreeWindows), kStudio},
        {"PlatformHooks.CreateCanvas", bool(plat::Hooks().CreateCanvas), kBoth},
        {"ModuleHooks.MainWindowMessage", bool(spm::Hooks().MainWindowMessage), kStudio},
        {"EngineHooks.CreateMidiDriver", bool(engine::Hooks().CreateMidiDriver), kBoth},
        {"EngineHooks.MidiBackends", bool(engine::Hooks().MidiBackends), kBoth},
        {"EngineHooks.ShowEngineSetup", bool(engine::Hooks().ShowEngineSetup), kBoth},
        {"EngineHooks.ShowAlsaSetup", bool(engine::Hooks().ShowAlsaSetup), kBoth},
        {"EngineHooks.ShowJackSetup", bool(engine::Hooks().ShowJackSetup), kBoth},
        {"EngineHooks.ShowMidiSetup", bool(engine::Hooks().ShowMidiSetup), kBoth},
        {"EngineHooks.ProviderStartHandler", bool(engine::Hooks().ProviderStartHandler), kBoth},
        {"EngineHooks.ProviderStopHandler", bool(engine::Hooks().ProviderStopHandler), kBoth},
        {"FileHooks.CreateEditor", bool(files::Hooks().CreateEditor), kBoth},
        {"FileHooks.ExportToFormat", bool(files::Hooks().ExportToFormat), kBoth},
        {"FileHooks.ChangeSpeed", bool(files::Hooks().ChangeSpeed), kBoth},
        {"FileHooks.FadeRegion", bool(files::Hooks().FadeRegion), kBoth},
        {"FileHooks.FadeIn", bool(files::Hooks().FadeIn), kBoth},
        {"FileHooks.FadeOut", bool(files::Hooks().FadeOut), kBoth},
        {"FileHooks.RepeatRegion", bool(files::Hooks().RepeatRegion), kBoth},
        {"FileHooks.AudioFileFormat", bool(files::Hooks().AudioFileFormat), kBoth},
        {"FileHooks.NewFileFormat", bool(files::Hooks().NewFileFormat), kBoth},
        {"FileHooks.ConvertFormat", bool(files::Hooks().ConvertFormat), kBoth},
        {"FileHooks.BladeOptions", bool(files::Hooks().BladeOptions), kBoth},
        {"FileHooks.LameOptions", bool(files::Hooks().LameOptions), kBoth},
        {"FileHooks.OggOptions", bool(files::Hooks().OggOptions), kBoth},
        {"FileHooks.SndFileFormat", bool(files::Hooks().SndFileFormat), kBoth},
        {"FileHooks.AcmChooser", bool(files::Hooks().AcmChooser), kBoth},
        {"FileHooks.ExportFormat", bool(files::Hooks().ExportFormat), kBoth},
        {"FileHooks.ShowAbout", bool(files::Hooks().ShowAbout), kBoth},
        {"FileHooks.ShowOptions", bool(files::Hooks().ShowOptions), kBoth},
        {"KeyboardHooks.SamplerPlayNote", bool(app::KeyboardSamplerHooks().SamplerPlayNote), kStudio},
        {"KeyboardHooks.SamplerPlayEvent", bool(app::KeyboardSamplerHooks().SamplerPlayEvent), kStudio},
        {"ProjectHooks.CreateMainWindow", bool(app::Hooks().CreateMainWindow), kStudio},
        {"ProjectHooks.ShowRackWindow", bool(app::Hooks().ShowRackWindow), kStudio},
        {"ProjectHooks.ImportMidiDialog", bool(app::Hooks().ImportMidiDialog), kStudio},
        {"ProjectHooks.MakeSequencer", bool(app::Hooks().MakeSequencer), kStudio},
        {"ProjectHooks.MakeSynth", bool(app::Hooks().MakeSynth), kStudio},
        {"ProjectHooks.MakeSampler", bool(app::Hooks().MakeSampler), kStudio},
        {"OfflineRenderHooks.FindRack", bool(song::RenderHooks().FindRack), kStudio},
        {"OfflineRenderHooks.RenderRunning", bool(song::RenderHooks().RenderRunning), kStudio},
        {"MidiFileHooks.ExportOptions", bool(song::MidiHooks().ExportOptions), kStudio},
        {"MidiFileHooks.ConvertOptions", bool(song::MidiHooks().ConvertOptions), kStudio},
        {"MidiFileHooks.ConvertTracks", bool(song::MidiHooks().ConvertTracks), kStudio},
        {"ExportHooks.ExportDialog", bool(song::ExportAudioHooks().ExportDialog), kStudio},
        {"ExportHooks.SamplerBank", bool(song::ExportAudioHooks().SamplerBank), kStudio},
        {"ExportHooks.StopRequested", bool(song::ExportAudioHooks().StopRequested), kStudio},
        {"ExportHooks.ShowProgress", bool(song::ExportAudioHooks().ShowProgress), kStudio},
        {"ExportHooks.UpdateProgress", bool(song::ExportAudioHooks().UpdateProgress), kStudio},
        {"ExportHooks.HideProgress", bool(song::ExportAudioHooks().HideProgress), kStudio},
        {"FreezeHooks.FreezeDialog", bool(song::FreezingHooks().FreezeDialog), kStudio},
        {"FreezeHooks.FrozenTracksChanged", bool(song::FreezingHooks().FrozenTracksChanged), kStudio},
        {"FreezeHooks.FrozenTracksReleasing", bool(song::FreezingHooks().FrozenTracksReleasing), kStudio},
        {"SongHooks.CreateAudioPattern", bool(song::Hooks().CreateAudioPattern), kStudio},
        {"SongHooks.CreateTrack", bool(song::Hooks().CreateTrack), kStudio},
        {"SongHooks.CreatePoolWindow", bool(song::Hooks().CreatePoolWindow), kStudio},
        {"SongHooks.CreatePlayBuffer", bool(song::Hooks().CreatePlayBuffer), kStudio},
        {"SongHooks.SamplerRefresh", bool(song::Hooks().SamplerRefresh), kStudio},
        {"SongHooks.ShowClipEventList", bool(song::Hooks().ShowClipEventList), kStudio},
        {"SongHooks.CloseClipEventList", bool(song::Hooks().CloseClipEventList), kStudio},
        {"SongHooks.ComposeClip", bool(song::Hooks().ComposeClip), kStudio},
        {"SongHooks.ComposerShown", bool(song::Hooks().ComposerShown), kStudio},
        {"SongHooks.ReleaseComposer", bool(song::Hooks().ReleaseComposer), kStudio},
        {"ComposeHooks.SeqDialog", bool(synth::ComposeDialogHooks().SeqDialog), kStudio},
        {"ComposeHooks.Seq64Dialog", bool(synth::ComposeDialogHooks().Seq64Dialog), kStudio},
        {"ComposeHooks.RozuDialog", bool(synth::ComposeDialogHooks().RozuDialog), kStudio},
        {"RackHooks.CreatePanel", bool(rack::Hooks().CreatePanel), kStudio},
        {"RackHooks.FreePanel", bool(rack::Hooks().FreePanel), kStudio},
        {"RackHooks.RefreshPanel", bool(rack::Hooks().RefreshPanel), kStudio},
        {"RackHooks.CloseCardEditors", bool(rack::Hooks().CloseCardEditors), kStudio},
        {"RackHooks.OfferTrack", bool(rack::Hooks().OfferTrack), kStudio},
        {"RackHooks.TimerTick", bool(rack::Hooks().TimerTick), kStudio},
        {"RackHooks.StreamAllowsReset", bool(rack::Hooks().StreamAllowsReset), kStudio},
        {"RackHooks.ConnectorAnchor", bool(rack::Hooks().ConnectorAnchor), kStudio},
        {"RackHooks.PanelBounds", bool(rack::Hooks().PanelBounds), kStudio},
        {"RackHooks.ScopeOutput", bool(rack::Hooks().ScopeOutput), kStudio},
        {"RackHooks.StreamOutput", bool(rack::Hooks().StreamOutput), kStudio},
        {"RackHooks.Streaming", bool(rack::Hooks().Streaming), kStudio},
        {"SamplerHooks.SelectBankNumber", bool(smp::Hooks().SelectBankNumber), kStudio},
        {"SamplerHooks.ShowEditor", bool(smp::Hooks().ShowEditor), kStudio},
        {"SamplerHooks.AuditionCard", bool(smp::Hooks().AuditionCard), kStudio},
        {"SamplerHooks.SetKeyboardDest", bool(smp::Hooks().SetKeyboardDest), kStudio},
        {"SamplerHooks.EditBankInfo", bool(smp::Hooks().EditBankInfo), kStudio},
        {"SamplerHooks.ChooseSampleFiles", bool(smp::Hooks().ChooseSampleFiles), kStudio},
        {"ApplicationHooks.ShowAboutWindow", bool(fnd::Hooks().ShowAboutWindow), kStudio},
        {"ApplicationHooks.ShowSCDColorsDialog", bool(fnd::Hooks().ShowSCDColorsDialog), kStudio},
        {"ApplicationHooks.LoadPCKeyboardMap", bool(fnd::Hooks().LoadPCKeyboardMap), kStudio},
        {"ApplicationHooks.SavePCKeyboardMap", bool(fnd::Hooks().SavePCKeyboardMap), kStudio},
        {"ApplicationHooks.CreateGlobalColors", bool(fnd::Hooks().CreateGlobalColors), kStudio},
        {"ApplicationHooks.FreeGlobalColors", bool(fnd::Hooks().FreeGlobalColors), kStudio},
        {"ApplicationHooks.SetShowHints", bool(fnd::Hooks().SetShowHints), kStudio},
        {"ApplicationHooks.SuspendAudio", bool(fnd::Hooks().SuspendAudio), kStudio},
        {"ApplicationHooks.ResumeAudio", bool(fnd::Hooks().ResumeAudio), kStudio},
        {"ApplicationHooks.SetPlainDrawing", bool(fnd::Hooks().SetPlainDrawing), kStudio},
        {"ApplicationHooks.HelpViewer", bool(fnd::Hooks().HelpViewer), kStudio},
        {"ApplicationHooks.FolderWithMaskChooser", bool(fnd::Hooks().FolderWithMaskChooser), kStudio},
        {"ApplicationHooks.FoundFilesChooser", bool(fnd::Hooks().FoundFilesChooser), kStudio},
        {"EditorWindowHooks.Activated", bool(cards::EditorHooks().Activated), kBoth},
        {"CardHooks.CreateEditorWindow", bool(cards::Hooks().CreateEditorWindow), kBoth},
        {"CardHooks.CreateVstEditor", bool(cards::Hooks().CreateVstEditor), kBoth},
        {"CardHooks.ScaleDialog", bool(cards::Hooks().ScaleDialog), kBoth},
        {"CardHooks.ShowControllerMap", bool(cards::Hooks().ShowControllerMap), kBoth},
        {"CardHooks.ShowQuickHelp", bool(cards::Hooks().ShowQuickHelp), kBoth},
        {"CardHooks.ShowParameterDetails", bool(cards::Hooks().ShowParameterDetails), kBoth},
        {"CardHooks.MapParameter", bool(cards::Hooks().MapParameter), kBoth},
        {"CardHooks.AskOldControllers", bool(cards::Hooks().AskOldControllers), kBoth},
        {"CardHooks.WriteControllersToTrack", bool(cards::Hooks().WriteControllersToTrack), kBoth},
        {"CardHooks.ChangePluginPort", bool(cards::Hooks().ChangePluginPort), kBoth},
        // Ferrolyn has no rack: its effects' editors wait for the lock as the card's Lock does.
        {"CardHooks.HoldForCommand", bool(cards::Hooks().HoldForCommand), kStudio},
        {"DspHooks.RiffDialog", bool(dsp::Hooks().RiffDialog), kBoth},
        {"KitHooks.EditColours", bool(kit::Hooks().EditColours), kBoth},
        {"KitHooks.MessageDialogHelp", bool(kit::Hooks().MessageDialogHelp), kBoth},
        {"KitHooks.ChooseFile", bool(kit::Hooks().ChooseFile), kBoth},
        {"DesignerDialogWindows.ProcessorProperties", bool(sct::DialogWindows().ProcessorProperties), kStudio},
        {"DesignerDialogWindows.PortProperties", bool(sct::DialogWindows().PortProperties), kStudio},
        {"DesignerDialogWindows.DesignInfo", bool(sct::DialogWindows().DesignInfo), kStudio},
        {"DesignerDialogWindows.DesignSettings", bool(sct::DialogWindows().DesignSettings), kStudio},
        {"DesignerDialogWindows.CustomSampleRate", bool(sct::DialogWindows().CustomSampleRate), kStudio},
        {"DocumentCommands.Execute", bool(files::CurrentDocumentCommands().Execute), kBoth},
        {"EditDialogs.Fade", bool(files::CurrentEditDialogs().Fade), kBoth},
        {"EditDialogs.Scale", bool(files::CurrentEditDialogs().Scale), kBoth},
        {"EditDialogs.PasteOptions", bool(files::CurrentEditDialogs().PasteOptions), kBoth},
        {"EditDialogs.OpenExtract", bool(files::CurrentEditDialogs().OpenExtract), kFerrolyn},
        {"ClipOperationHooks.LinkDialog", bool(song::ClipOperations().LinkDialog), kStudio},
        {"ClipOperationHooks.ChopDialog", bool(song::ClipOperations().ChopDialog), kStudio},
        {"EffectDialogs.Apply", bool(wave::CurrentEffectDialogs().Apply), kBoth},
    };
}

// Read while the program runs: what lower layers hand their work to, or keep their files in.
// Each is installed where the program starts, never only by a test.
std::vector<Filled> ProcessRegistries()
{
    // Unlike the hooks these have no common shape, so each row brings its own test: a pointer that
    // is set, a source function found among the registered ones, a folder name that is not empty.
    // StudioMain() is tested before Router() is called on it, so that the row reads false rather
    // than following a null pointer when there is no studio window. The AudioFolder row stands for
    // three folders, and one empty name among them fails it.
    return {
        {"EffectBankProvider", cards::InstalledEffectBankProvider() != nullptr, kStudio},
        {"MidiOutput", song::InstalledMidiOutput() != nullptr, kStudio},
        {"SysExOutput", song::InstalledSysExOutput() != nullptr, kStudio},
        {"PreviewEngineClient", files::PreviewEngineClient() != nullptr, kBoth},
        {"EditorFormEngineClient", files::EditorFormEngineClient() != nullptr, kBoth},
        {"RecordSources.EngineAudioInputs", HasRecordSourceProvider(&EngineAudioInputSources), kBoth},
        {"RecordSources.RackOutputs", HasRecordSourceProvider(&TSynth::FillRecordSources), kStudio},
        // Live MIDI reaches the cards on the MIDI input thread, not through the window.
        {"LiveMidiRoute", journey::StudioMain() && journey::StudioMain()->Router().Live(), kStudio},
        {"Folders.AudioFolder", !AudioFolder.empty() && !AudioTempFolder.empty() && !OfflineFolder.empty(), kBoth},
        // Named by the first card, which the studio's new song makes.
        {"Folders.EnvelopeFolder", !::EnvelopeFolder.empty(), kStudio},
        {"Folders.ValueMapFolder", !dsp::ValueMapFolder.empty(), kStudio},
        {"Folders.VstInfoFolder", !cards::VstInfoFolder().empty(), kStudio},
    };
}

// Registries still left unset by the start-up, with the work that installs them. An entry
// leaves the list when its registry is set (the check fails on a listed one that is set).
const std::map<std::string, std::string>& WaitingRegistries()
{
    // The key is a row's name as ProcessRegistries spells it, the value the work awaited, which is
    // printed when the key matches no row. While the map is empty nothing is excused: an unset
    // registry that the program reaches fails the check.
    static const std::map<std::string, std::string> waiting = {};
    // The map is static, so the reference stays valid for the callers that loop over it or look
    // names up in it.
    return waiting;
}

// The hooks of that program that are empty but may not be, and those filled but still listed.
void CheckFilled(const std::vector<Filled>& hooks, Program program)
{
    // With no rows the loops below would find nothing wrong and the test would pass. The table is
    // empty when the program never got as far as the callback that reads it.
    ASSERT_FALSE(hooks.empty());
    std::set<std::string> marked, waiting;
    // The declarations are sorted into two sets by their full name: marked hooks may stay empty
    // for good, waiting ones only until their work is done. A hook may be in both.
    for (const hook_scan::Declared& d : hook_scan::DeclaredHooks()) {
        if (d.marked) marked.insert(d.owner + "." + d.name);
        if (hook_scan::IsWaiting(d.owner, d.name)) waiting.insert(d.owner + "." + d.name);
    }
    // Names are gathered first and reported together, so one run shows them all instead of
    // stopping at the first.
    std::string empty, nowFilled;
    for (const Filled& h : hooks) {
        // Rows of the other program are left out; what they hold during this run says nothing
        // about it.
        if (!(h.reached & program)) continue;
        // Only an empty hook with neither excuse is a failure. An empty marked hook passes, and so
        // does an empty waiting one.
        if (!h.filled && !marked.count(h.name) && !waiting.count(h.name)) empty += std::string("\n  ") + h.name;
        // The opposite slip: a hook that is filled but still listed as waiting. If the entry
        // stayed, the hook could become empty again later and nobody would be told.
        if (h.filled && waiting.count(h.name)) nowFilled += std::string(" ") + h.name;
    }
    EXPECT_TRUE(empty.empty()) << "empty after the start-up:" << empty;
    EXPECT_TRUE(nowFilled.empty()) << "filled now: take these out of the waiting list:" << nowFilled;
}

// The same check for the registries, but with one excuse instead of two: there is no mark in a
// declaration, so an unset registry passes only when WaitingRegistries() names it.
void CheckRegistries(const std::vector<Filled>& registries, Program program)
{
    // Fails when the table was never read, which would otherwise look like a table without faults.
    ASSERT_FALSE(registries.empty());
    std::string unset, nowSet;
    for (const Filled& r : registries) {
        if (!(r.reached & program)) continue;
        // Looked up by the row's name, so an entry that fits no row has no effect here; the test
        // below looks for such entries itself.
        const bool waiting = WaitingRegistries().count(r.name) > 0;
        if (!r.filled && !waiting) unset += std::string("\n  ") + r.name;
        // A listed registry that is set fails too, which forces the list to shrink as the work
        // gets done.
        if (r.filled && waiting) nowSet += std::string(" ") + r.name;
    }
    EXPECT_TRUE(unset.empty()) << "unset after the start-up:" << unset;
    EXPECT_TRUE(nowSet.empty()) << "set now: take these out of the waiting list:" << nowSet;
}

// The table as each program's real start-up left it: the studio's, then Ferrolyn's.
struct AfterStartUps {
    // A table stays empty when its program did not reach the callback, and the checks reject an
    // empty table.
    std::vector<Filled> studio, ferrolyn;
};
// Runs the studio and then Ferrolyn in the same home and calls the given function inside each run,
// since hooks and registries have to be read while the program is up. Each call starts both
// programs anew, so the tests share no tables.
AfterStartUps ReadAfterStartUps(std::vector<Filled> (*read)())
{
    journey::Home home;
    home.AsAfterFirstStart();
    AfterStartUps seen;
    {
        // Each program has its own Answers, gone before the next program starts.
        journey::Answers ui;
        // EXPECT, as ASSERT cannot be used in a function that returns a value. It also lets
        // Ferrolyn run when the studio ended badly.
        EXPECT_EQ(journey::RunStudio(ui, [&] { seen.studio = read(); }), 0);
    }
    {
        // Names the second run in failure messages, as both runs report the same kind of exit
        // code.
        SCOPED_TRACE("Ferrolyn");
        journey::Answers ui;
        EXPECT_EQ(journey::RunFerrolyn(ui, {}, [&] { seen.ferrolyn = read(); }), 0);
    }
    return seen;
}

// The waiting list is checked from both sides: here each entry must belong to a row, and in
// CheckRegistries each reached row must be either set or listed, not both.
TEST(JourneyHooks, AfterTheStartUpEveryProviderOutputFolderAndSourceIsSet)
{
    const auto [studio, ferrolyn] = ReadAfterStartUps(&ProcessRegistries);
    // A misspelt or outdated entry would otherwise go unnoticed, because CheckRegistries goes from
    // rows to entries and not back. The studio's table is enough for this: both tables come from
    // the same function and have the same names. The comparison is of text, as name is a
    // std::string.
    for (const auto& [name, work] : WaitingRegistries())
        EXPECT_TRUE(std::ranges::any_of(studio, [&](const Filled& r) { return r.name == name; }))
            << name << " (" << work << ") is no row of the table";
    {
        SCOPED_TRACE("the studio");
        // Skips no row at present, since each one has the studio's bit.
        CheckRegistries(studio, kStudio);
    }
    {
        SCOPED_TRACE("Ferrolyn");
        // Looks at the kBoth rows only: PreviewEngineClient gives 3 & 2 = 2 and is checked,
        // MidiOutput gives 1 & 2 = 0 and is not.
        CheckRegistries(ferrolyn, kFerrolyn);
    }
}

TEST(JourneyHooks, AfterTheStartUpNoReachableHookIsEmpty)
{
    // Both runs are over before anything is judged, so a failure in the studio's table does not
    // keep Ferrolyn's from being read.
    const auto [studio, ferrolyn] = ReadAfterStartUps(&ProcessHooks);
    {
        SCOPED_TRACE("the studio");
        // The ASSERT inside CheckFilled leaves that function only; Ferrolyn's table is checked
        // whatever happens here.
        CheckFilled(studio, kStudio);
    }
    {
        SCOPED_TRACE("Ferrolyn");
        // The same names with another mask: rows marked kStudio drop out, and
        // EditDialogs.OpenExtract, skipped for the studio, is checked here.
        CheckFilled(ferrolyn, kFerrolyn);
    }
}

// The song's MIDI tracks, metronome notes and SysEx banks go to the engine's MIDI outputs while
// the studio runs, and nowhere once it has let the engine go.
TEST(JourneyHooks, TheStudioSendsTheSongsMidiToTheEnginesOutputs)
{
    journey::Home home;
    home.AsAfterFirstStart();
    // False from the start, so a run that never reaches the callback fails the expectations below.
    bool engineOutput = false, engineSysEx = false;
    // Asks more than the registry table does, which is content with any output that is set: here
    // it must be the engine's own class. dynamic_cast gives null both for no output and for one of
    // another class, so either reads as false. The kind is noted during the run because the
    // outputs are expected to be gone after it.
    const auto whileRunning = [&] {
        engineOutput = dynamic_cast<song::EngineMidiOutput*>(song::InstalledMidiOutput()) != nullptr;
        engineSysEx = dynamic_cast<song::EngineSysExOutput*>(song::InstalledSysExOutput()) != nullptr;
    };
    {
        journey::Answers ui;
        // Returns once the studio has ended, which is what lets the lines after this block look at
        // the state it leaves behind.
        EXPECT_EQ(journey::RunStudio(ui, whileRunning), 0);
    }
    EXPECT_TRUE(engineOutput);
    EXPECT_TRUE(engineSysEx) << "Send Bank and the song's SysEx events reach a device";
    // Both must be null again: the registries are process-wide and outlive the studio, and an
    // output left in them would still be offered to whatever runs next in this process.
    EXPECT_EQ(song::InstalledMidiOutput(), nullptr);
    EXPECT_EQ(song::InstalledSysExOutput(), nullptr);
}

} // namespace
