// The main window's settings menus: the song's rate and bank-select method in "Project", the
// program-wide options in "Options" and the sound engine's quick settings in "AudioX".
#include "app/ui/main_window.h"

#include <filesystem>

#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

#include "app/option_menus.h"
#include "app/project_list.h"
#include "app/startup.h"
#include "app/ui/launcher_window.h"
#include "foundation/application.h"
#include "foundation/audio_folder.h"
#include "foundation/file_utils.h"
#include "foundation/settings.h"
#include "platform/user_interface.h"
#include "playback/step_recording.h"
#include "playback/transport.h"
#include "rack/synth.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/song_list_lock.h"
#include "song/track_master.h"
#include "soundengine/engine_client_calls.h"
#include "soundengine/sound_engine.h"
#include "soundengine/sound_engine_types.h"
#include "structure/designer_dialogs.h"

namespace {

// Broadcast to the rack's cards after the block-size choice and, as 8051, after the voices choice
// in BuildAudioMenu. Both go out with a null pointer and zeros, so the number is the entire
// message and the new value has to be stored before it is sent.
constexpr int32_t kCardCommandBlockSize = 8050;
constexpr int32_t kCardCommandVoices = 8051;
// Added to the clip quality index to form the menu tag, so quality 0 is tagged 100 and quality 2
// is tagged 102. BuildSettingsMenus and RefreshOptionChecks must add the same base, or no tick
// would match.
constexpr int32_t kClipInterpTagBase = 100;
// The base is 99 because SoundFont choices count from 1: choice 1 becomes tag 100 and choice 3
// becomes tag 102.
constexpr int32_t kSoundFontTagBase = 99;

const char* const kRateHelp =
    "Override the output samplerate here to save CPU time when sequencing, or boost sound quality for live "
    "performance.A lower samplerate works the plugins faster but with less quality the lower it goes. Example: "
    "32000Hz will work 1.5 times faster than 44100Hz...\r\nIf your PC is very fast then use this option for better "
    "quality sound during live performance. Example: 200Khz+ will sound very bright and clear but use plenty "
    "CPU.\r\nCheck the save with project option so that the song will always play at the specified rate.\r\n\r\nDo "
    "not confuse the project samplerate with the output samplerate. A very high samplerate for the project will still "
    "sound brighter and better even if the output soundcard samplerate is only 44100Hz. The sound is just "
    "resampled.\r\nNot all plugins and instruments work well or handle all samplerates. Very low rates will cause "
    "noise in high frequencies and some physical model instruments will not always work.";

// Ticks the items whose stored tag equals Tag and unticks the other checkable ones, so a value
// that is not on the menu leaves it with no tick at all. Menu must not be null.
void CheckByTag(QMenu* Menu, int32_t Tag)
{
    // Separators and the "Whats this?" entries are in this list too. They are not checkable, so
    // they are passed over even if their data would read as a matching number.
    for (QAction* a : Menu->actions())
        if (a->isCheckable()) a->setChecked(a->data().toInt() == Tag);
}

// Makes a menu item tickable and stores in its data the tag that CheckByTag compares later. It
// hands back the same action, so the call can wrap AddMenuItem directly.
QAction* Checkable(QAction* a, int32_t Tag)
{
    a->setCheckable(true);
    a->setData(Tag);
    return a;
}

// Reads the sample rate out of an engine port. A missing port or one without a format gives 0,
// which the callers pass on as "no known rate".
int32_t FormatRate(const TSPPortTable* Table)
{
    return Table && Table->Format ? int32_t(Table->Format->nSamplesPerSec) : 0;
}

} // namespace

// Builds the "Project" and "Options" entries once and wires their handlers. Handlers store a value
// and mostly end in RefreshOptionChecks, which reads the values back, so the ticks follow the
// stored settings and not the click. Submenus are kept in members because the refresh methods walk
// them later; a submenu added here with tagged items also needs its line there.
void TAForm_Main::BuildSettingsMenus(QMenu* Options)
{
    // ---- "Project": rate and bank-select method ----
    FRateMenu = new QMenu(QStringLiteral("Custom Samplerate"), FMenus->ProjectMenu());
    FRateMenu->setObjectName(QStringLiteral("CustomSamplerate1"));
    // Inserts before the action now at index 3, making this the fourth entry. If the menu has
    // fewer than four actions, value(3) yields null and Qt appends the submenu at the end instead
    // of failing.
    FMenus->ProjectMenu()->insertMenu(FMenus->ProjectMenu()->actions().value(3), FRateMenu);
    // The rate list is rebuilt at each opening, because the song's rate or its save flag may have
    // changed since. The direct call that follows fills it once right away, so the named items
    // exist before the first opening.
    connect(FRateMenu, &QMenu::aboutToShow, this, [this] { BuildRateMenu(); });
    BuildRateMenu();

    FSongBankMenu = FMenus->ProjectMenu()->addMenu(QStringLiteral("Project MIDI Bank Select Method"));
    FSongBankMenu->setObjectName(QStringLiteral("ProjectBankSelect1"));
    // The method number m serves as item name suffix, caption index and tag at once, so the tag
    // can be compared directly with FSeq.SongBankSelectMethod().
    for (int32_t m = 0; m < app::kBankSelectMethodCount; ++m)
        Checkable(app::AddMenuItem(FSongBankMenu, QStringLiteral("PBS_%1").arg(m), app::BankSelectCaption(m, true), {},
                          [this, m] {
                              // A refused edit returns before anything is stored, so the song and
                              // its modified flag stay as they were.
                              if (!EditCheck()) return;
                              song::SetBankSelectMethod(FSeq, m);
                              // The outputs are resolved again after the method is set, so that
                              // the tracks are worked out with the new method and not the previous
                              // one.
                              FSeq.Tracks().ResolveOutputs();
                              FSeq.Modified = true;
                              RefreshOptionChecks();
                          }),
                  m);
    FSongBankMenu->addSeparator()->setData(app::kWhatsThisTag);
    app::AddMenuItem(FSongBankMenu, {}, "Whats this?", {}, [] {
        ShowInfoMessage("Specifies how to send bank select controllers for MIDI tracks for the project, adjust this if "
                        "your external MIDI device does not change programs correctly.");
    })->setData(app::kWhatsThisTag);
    // The project bank-select ticks are brought up to date when "Project" opens, since the method
    // can differ from what was last shown.
    connect(FMenus->ProjectMenu(), &QMenu::aboutToShow, this, [this] { RefreshOptionChecks(); });

    // ---- "Options" ----
    app::AddMenuItem(Options, "AudioAndMidiSetup1", "Audio And Midi Setup", QKeySequence(QStringLiteral("Ctrl+Alt+S")),
            [this] { AudioSetup(); });
    app::AddMenuItem(Options, "ResetEditingParameters1", "Reset Editing Parameters", {}, [this] {
        if (EditCheck()) TSequencer::DefaultEditParams(FSeq.EditParams);
    });
    app::AddMenuItem(Options, "UserInterface1", "User Interface", {}, nullptr)->setVisible(false);
    app::AddMenuItem(Options, "MIDIInstruments1", "MIDI Instruments", {}, nullptr)->setVisible(false);

    FGlobalBankMenu = Options->addMenu(QStringLiteral("Global MIDI Bank Select Method"));
    FGlobalBankMenu->setObjectName(QStringLiteral("GlobalBankSelect1"));
    for (int32_t m = 0; m < app::kBankSelectMethodCount; ++m)
        Checkable(app::AddMenuItem(FGlobalBankMenu, QStringLiteral("GBS_%1").arg(m), app::BankSelectCaption(m, false), {},
                          [this, m] {
                              // The global method is stored twice, in the program's options and in
                              // this song's sequencer, and RefreshOptionChecks reads the
                              // sequencer's copy. Unlike the project method, this choice neither
                              // asks EditCheck nor marks the song as modified, because it is not
                              // part of the song.
                              app::SetGlobalBankSelectMethod(m);
                              FSeq.SetGlobalBankSelectMethod(m);
                              FSeq.Tracks().ResolveOutputs();
                              RefreshOptionChecks();
                          }),
                  m);
    FGlobalBankMenu->addSeparator()->setData(app::kWhatsThisTag);
    app::AddMenuItem(FGlobalBankMenu, {}, "Whats this?", {}, [] {
        ShowInfoMessage("Specifies how to send bank select controllers for MIDI tracks, adjust if your external MIDI "
                        "device does not change programs correctly.");
    })->setData(app::kWhatsThisTag);

    app::AddMenuItem(Options, "ChangeAudioWorkFolder1", "Change Audio Work Folder", {}, [] { ChooseAudioFolder(); });
    app::AddMenuItem(Options, "ClearFrozenTracks1", "Clear frozen tracks offline folder", {}, [this] { ClearFrozenFolder(); });

    FClipBufferMenu = Options->addMenu(QStringLiteral("Audio Clip Buffer Length"));
    FClipBufferMenu->setObjectName(QStringLiteral("AudioClipBufferLength1"));
    // The length itself is the tag, so an item for 512 would be named ACB_512, show "512" and be
    // ticked when AudioClipBufferLength() returns 512.
    for (int32_t len : app::kClipBufferLengths)
        Checkable(app::AddMenuItem(FClipBufferMenu, QStringLiteral("ACB_%1").arg(len), QString::number(len), {},
                          [this, len] {
                              app::SetAudioClipBufferLength(len);
                              ShowInfoMessage("Re-open the song for this change to take effect");
                              RefreshOptionChecks();
                          }),
                  len);
    FClipBufferMenu->addSeparator();
    app::AddMenuItem(FClipBufferMenu, {}, "Whats this?", {}, [] {
        ShowInfoMessage("If Audio Clips(Waves in sequencer tracks) do not play properly you can try to adjust this "
                        "setting. Larger values will require a faster hard disk and computer. Default is 512.");
    });

    FClipInterpMenu = Options->addMenu(QStringLiteral("Audio Clip Interp Quality"));
    FClipInterpMenu->setObjectName(QStringLiteral("AudioClipInterpQuality1"));
    // q runs from 0 and indexes the captions directly. The setting stores plain q; just the menu
    // tag carries the base.
    for (int32_t q = 0; q < int32_t(app::kClipInterpCaptions.size()); ++q)
        Checkable(app::AddMenuItem(FClipInterpMenu, QStringLiteral("ACI_%1").arg(q), app::kClipInterpCaptions[size_t(q)], {},
                          [this, q] {
                              app::SetAudioClipInterpQuality(q);
                              RefreshOptionChecks();
                          }),
                  q + kClipInterpTagBase);
    FClipInterpMenu->addSeparator();
    app::AddMenuItem(FClipInterpMenu, {}, "Whats this?", {}, [] {
        ShowInfoMessage("When the audio clip wave's samplerate is not the same as the system samplerate, the wave "
                        "must be resampled. This controls the resample quality. Note this is always forced highest "
                        "when exporting to audio file.");
    });

    FSoundFontMenu = Options->addMenu(QStringLiteral("Default Soundfont Interp Quality"));
    FSoundFontMenu->setObjectName(QStringLiteral("DefaultSoundfontInterpQuality1"));
    // i runs from 1, so the caption index is i - 1 while the stored default is i. The first item
    // is named SFI_1, uses caption 0, stores 1 and has tag 100.
    for (int32_t i = 1; i <= int32_t(app::kSoundFontInterpCaptions.size()); ++i)
        Checkable(app::AddMenuItem(FSoundFontMenu, QStringLiteral("SFI_%1").arg(i), app::kSoundFontInterpCaptions[size_t(i - 1)],
                          {},
                          [this, i] {
                              app::SetSoundFontInterpDefault(i);
                              RefreshOptionChecks();
                          }),
                  i + kSoundFontTagBase);
    FSoundFontMenu->addSeparator();
    app::AddMenuItem(FSoundFontMenu, {}, "Whats this?", {}, [] {
        ShowInfoMessage("Soundfont synthesizers with the interp parameter set to default will use this value when "
                        "interpolating waves in Soundfont instruments.\r\nBetter interpolation requires more CPU time "
                        "and is not needed for all Soundfont instruments.\r\nThe highest quality is always used when "
                        "exporting audio.");
    });

    app::AddMenuItem(Options, "ShowLeftRight1", "Show LEFT/RIGHT Sources For Audio Record", {}, [this] {
        app::SetShowLeftRightSources(!Action("ShowLeftRight1")->isChecked());
        RecordSourcesOutOfDate = true;
        // An empty refresh bracket schedules the arrangement's refresh.
        FMaster.BeginRefreshLock();
        FMaster.EndRefreshLock();
        RefreshOptionChecks();
    })->setCheckable(true);
    app::AddMenuItem(Options, "MetronomeOnWhenNotPlaying1", "Metronome On When Not Playing", {}, [this] {
        {
            // The clock ticks the metronome in every block.
            const song::SongListLock lock;
            TMetronome& m = FSeq.Metronome();
            // The flag is a number used as a switch: nonzero becomes 0 and 0 becomes 1. The reset
            // to the current play tick stays under the same lock, so the clock cannot run the
            // metronome between the two changes.
            m.OnWhenNotPlaying = m.OnWhenNotPlaying ? 0 : 1;
            m.Reset(FSeq.PlayTick);
        }
        // Runs after the inner block has ended, so the song list lock is already released while
        // the menus are updated.
        RefreshOptionChecks();
    })->setCheckable(true);

    FKeyChannelMenu = Options->addMenu(QStringLiteral("PC Keyboard Channel"));
    FKeyChannelMenu->setObjectName(QStringLiteral("PCKeyboardChannel1"));
    // Channels are stored from 0 but shown from 1: c = 9 is named PCK_10, reads "10" and has tag
    // 9. The refresh compares the stored, zero-based channel with the tag.
    for (int32_t c = 0; c < 16; ++c)
        Checkable(app::AddMenuItem(FKeyChannelMenu, QStringLiteral("PCK_%1").arg(c + 1), QString::number(c + 1), {},
                          [this, c] {
                              app::SetPcKeyboardChannel(c);
                              RefreshOptionChecks();
                          }),
                  c);

    app::AddMenuItem(Options, "SaveCPUMinimizing1", "Save CPU by minimizing drawing", {}, nullptr)->setVisible(false);
    app::AddMenuItem(Options, "SaveCPUGradients1", "Save CPU by cancelling gradient panels", {}, nullptr)->setVisible(false);
    app::AddMenuItem(Options, "UseMDIForMainPanels1", "Use MDI For Main Panels", {}, [] {
        if (!TheApplication) return;
        // Flips the setting in memory and writes the result to the ini file in the same step, so
        // both agree. The tick is set from memory when "Options" next opens.
        TheApplication->Settings.MDIMainWindows = !TheApplication->Settings.MDIMainWindows;
        IniWriteBool("WINDOW", "MDIMainWindows", TheApplication->Settings.MDIMainWindows);
        TheApplication->ApplyHintSetting();
        ShowInfoMessage("You must restart the application for this to take effect.");
    })->setCheckable(true);
    app::AddMenuItem(Options, "ShowHints1", "Show hints (Tooltips)", {}, [] {
        if (!TheApplication) return;
        TheApplication->Settings.ShowHints = !TheApplication->Settings.ShowHints;
        IniWriteBool("APP", "SHOWHINTS", TheApplication->Settings.ShowHints);
        TheApplication->ApplyHintSetting();
    })->setCheckable(true);
    // The MDI and hint ticks are set here and not in RefreshOptionChecks, so they are updated just
    // when "Options" opens. Without an application object both show as on.
    connect(Options, &QMenu::aboutToShow, this, [this] {
        RefreshOptionChecks();
        const bool mdi = !TheApplication || TheApplication->Settings.MDIMainWindows;
        const bool hints = !TheApplication || TheApplication->Settings.ShowHints;
        Action("UseMDIForMainPanels1")->setChecked(mdi);
        Action("ShowHints1")->setChecked(hints);
    });
}

// Empties and refills the rate submenu from the song's project settings. It is safe to repeat,
// since clear() deletes the actions the menu owns and the members point to the submenu and not to
// its items.
void TAForm_Main::BuildRateMenu()
{
    FRateMenu->clear();
    const int32_t custom = app::SongCustomRate(FSeq.ProjectSettings);
    // Turns the song's rate into the tag of the one entry to tick: a listed rate, the driver entry
    // or the custom entry. Items then compare their own tag with it while being made, so no
    // CheckByTag pass is needed.
    const int32_t checked = app::CheckedRateTag(custom);
    auto rateItem = [&](const QString& Name, const QString& Caption, int32_t Tag) {
        QAction* a = Checkable(app::AddMenuItem(FRateMenu, Name, Caption, {}, [this, Tag] { ChooseSongRate(Tag); }), Tag);
        a->setChecked(Tag == checked);
    };
    for (int32_t rate : app::kProjectRates)
        rateItem(QStringLiteral("SR_%1").arg(rate), QString::number(rate), rate);
    FRateMenu->addSeparator();
    rateItem(QStringLiteral("UseOutputDriverSamplerate1"), QStringLiteral("Use Output Driver Samplerate"),
             app::kDriverRateTag);
    rateItem(QStringLiteral("CustomSamplerateDialog1"), QStringLiteral("Custom Samplerate..."), app::kCustomRateTag);
    FRateMenu->addSeparator();
    QAction* save =
        app::AddMenuItem(FRateMenu, QStringLiteral("SaveSamplerateWithProject1"), QStringLiteral("Save samplerate with project"),
                {}, [this] {
                    // Flips the flag kept in the song's settings, which is why the song is marked
                    // modified. The tick is read from the settings again at the next rebuild.
                    app::SetSaveRateWithProject(FSeq.ProjectSettings, !app::SaveRateWithProject(FSeq.ProjectSettings));
                    FSeq.Modified = true;
                });
    save->setCheckable(true);
    save->setChecked(app::SaveRateWithProject(FSeq.ProjectSettings));
    app::AddMenuItem(FRateMenu, {}, "Whats this?", {}, [] { ShowInfoMessage(kRateHelp); });
}

// Applies a choice from the rate menu. Tag is either a rate in Hz, such as 48000, or one of two
// special tags: the custom tag opens a dialog to obtain the rate, while the driver tag is stored
// as it is and stands for following the output driver.
void TAForm_Main::ChooseSongRate(int32_t Tag)
{
    if (!EditCheck()) return;
    int32_t rate = Tag;
    if (Tag == app::kCustomRateTag) {
        // The dialog's starting value is worked out from the song's own rate and the rack's
        // current one, with 44100 standing in when the rack has no info.
        const int32_t rack = FRack.Info ? FRack.Info->SampleRate : 44100;
        const std::optional<int32_t> chosen = app::CustomDialogResult(
            ShowCustomSampleRateDialog(app::CustomDialogStartRate(app::SongCustomRate(FSeq.ProjectSettings), rack)));
        // No result from the dialog ends the method before the song is changed, so the audio keeps
        // running undisturbed.
        if (!chosen) return;
        rate = *chosen;
    }
    app::SetSongCustomRate(FSeq.ProjectSettings, rate);
    FSeq.Modified = true;
    // Audio and MIDI are reset after the rate is stored, so the restart can pick up the new value.
    // The menu is rebuilt last to move the tick.
    ResetAudioMidi();
    BuildRateMenu();
}

// Sets the ticks of the option submenus from the current settings. It needs BuildSettingsMenus to
// have run, as it uses the submenu members and looks up actions by name without testing for null.
void TAForm_Main::RefreshOptionChecks()
{
    // While the transport is starting a recording the ticks are left as they are; the next opening
    // of "Project" or "Options" brings them up to date.
    if (FProject.Transport()->StartingRecord) return;
    CheckByTag(FKeyChannelMenu, app::PcKeyboardChannel());
    CheckByTag(FGlobalBankMenu, FSeq.GlobalBankSelectMethod());
    CheckByTag(FSongBankMenu, FSeq.SongBankSelectMethod());
    Action("MetronomeOnWhenNotPlaying1")->setChecked(FSeq.Metronome().OnWhenNotPlaying != 0);
    Action("ShowLeftRight1")->setChecked(app::ShowLeftRightSources());
    CheckByTag(FClipBufferMenu, app::AudioClipBufferLength());
    CheckByTag(FClipInterpMenu, app::AudioClipInterpQuality() + kClipInterpTagBase);
    CheckByTag(FSoundFontMenu, app::SoundFontInterpDefault() + kSoundFontTagBase);
}

// Opens the audio setup. Outside single-project mode an existing launcher window takes over
// through its own menu action; otherwise the project list may refuse the change, and the setup
// dialog needs an engine client, without which nothing opens.
void TAForm_Main::AudioSetup()
{
    if (!EditCheck()) return;
    if (!SingleProjectMode && TAForm_Tonekeep::Instance()) {
        TAForm_Tonekeep::Instance()->Action(QStringLiteral("MediaServer1"))->trigger();
        return;
    }
    if (MirelProjects && !MirelProjects->CanChangeAudioSetup()) return;
    if (FSeq.EngineClient) SEShowSetup(FSeq.EngineClient);
}

void TAForm_Main::ClearFrozenFolder()
{
    if (!EditCheck()) return;
    if (!ConfirmYesNo("This will delete all files created by the freeze tracks command for all songs. Use this "
                      "command every so often if the offline files take up to much disk space. Continue?"))
        return;
    // Unfreezing comes before the deletion, because the loop below removes .wav files by extension
    // alone and does not check whether a track still plays from them.
    FMaster.UnfreezeAllTracks();
    namespace fs = std::filesystem;
    std::error_code ec;
    if (OfflineFolder.empty()) return;
    // If the folder cannot be opened, the error code makes the iterator start at its end and the
    // loop does nothing. Subfolders are not entered, and the lower-cased comparison also catches
    // names such as "Take.WAV".
    for (const fs::directory_entry& e : fs::directory_iterator(OfflineFolder, ec))
        if (e.is_regular_file(ec) && fnd::LowerCase(e.path().extension().string()) == ".wav") fs::remove(e.path(), ec);
}

// ---- "AudioX" ----

void TAForm_Main::BuildAudioMenu(QMenu* Audio)
{
    FDriverMenu = Audio->addMenu(QStringLiteral("Audio Driver"));
    FDriverMenu->setObjectName(QStringLiteral("AudioDriver1"));
    for (const app::MenuChoice& c : app::kDriverItems)
        Checkable(app::AddMenuItem(FDriverMenu, c.Name, c.Caption, {},
                          [this, tag = c.Tag] {
                              // Both the song's edit check and the project list must agree before
                              // the driver is switched, as the device may be shared with other
                              // projects.
                              if (!EditCheck() || (MirelProjects && !MirelProjects->CanChangeAudioSetup())) return;
                              if (FSeq.EngineClient) SESetDriverIndex(FSeq.EngineClient, tag);
                          }),
                  c.Tag);
    FDriverMenu->addSeparator();
    app::AddMenuItem(FDriverMenu, "Setup1", "Setup", {}, [this] { AudioSetup(); });

    // Builds one engine submenu whose items all call the same setter with their own tag. The items
    // outlive this call, so they copy Set, Refusal and the tag; Refusal is copied as a pointer and
    // must therefore be a string literal or live as long as the menu.
    auto engineMenu = [&](const char* Name, const char* Caption, auto Items, const char* Refusal,
                          bool (*Set)(TSoundEngineClient*, int32_t)) {
        QMenu* m = Audio->addMenu(QString::fromLatin1(Caption));
        m->setObjectName(QString::fromLatin1(Name));
        for (const app::MenuChoice& c : Items)
            Checkable(app::AddMenuItem(m, QStringLiteral("%1_%2").arg(QString::fromLatin1(Name)).arg(c.Tag), c.Caption, {},
                              [this, Set, Refusal, tag = c.Tag] {
                                  if (!EditCheck()) return;
                                  // The same message covers both cases: no engine client, and a
                                  // setter that returned false. On success nothing is shown, and
                                  // the tick follows when the menu is next opened.
                                  if (!FSeq.EngineClient || !Set(FSeq.EngineClient, tag)) ShowInfoMessage(Refusal);
                              }),
                      c.Tag);
        return m;
    };
    FOutQualityMenu = engineMenu("OutputQuality1", "Output Quality", app::kQualityItems,
                                 "Did not set output samplerate", SESetOutputSampleRate);
    FOutLatencyMenu =
        engineMenu("OutputLatency1", "Output Latency", app::kOutputLatencyItems,
                   "Did not set output latency. Use Directsound driver for this to work.", SESetOutputLatency);
    FInQualityMenu = engineMenu("InputQuality1", "Input Quality", app::kQualityItems, "Did not set input samplerate",
                                SESetInputSampleRate);
    FInLatencyMenu = engineMenu("InputLatency1", "Input Latency", app::kInputLatencyItems, "Did not set input latency",
                                SESetInputLatency);

    FBlockMenu = Audio->addMenu(QStringLiteral("Block Size"));
    FBlockMenu->setObjectName(QStringLiteral("BlockSize1"));
    // Hides the submenu's entry in "AudioX". The submenu itself must still be made, since
    // RefreshAudioChecks walks it at every opening.
    FBlockMenu->menuAction()->setVisible(false);
    for (int32_t ms : app::kBlockSizes)
        Checkable(app::AddMenuItem(FBlockMenu, QStringLiteral("Block_%1").arg(ms), QStringLiteral("%1ms").arg(ms), {},
                          [this, ms] {
                              if (!EditCheck()) return;
                              if (TheApplication) TheApplication->Settings.AudioBlockSize = app::BlockSizeForItem(ms);
                              ResetAudioMidi();
                              FRack.BroadcastPerform(kCardCommandBlockSize, nullptr, 0, 0, 0);
                          }),
                  ms);
    FBlockMenu->addSeparator();
    app::AddMenuItem(FBlockMenu, {}, "Whats this?", {}, [] {
        ShowInfoMessage("Block size in milliseconds for synthesizer. The length of one round of processing for the "
                        "synth. Bigger values may improve processing speed marginally. For best controller and note "
                        "performance, choose 1ms.");
    });

    FVoicesMenu = Audio->addMenu(QStringLiteral("Voices"));
    FVoicesMenu->setObjectName(QStringLiteral("Voices1"));
    // Makes 17 items: -1 for "Let Plugins Choose" and 1 to 16 for a fixed count. Zero is skipped,
    // as it is not a choice.
    for (int32_t v = -1; v <= 16; ++v) {
        if (v == 0) continue;
        Checkable(app::AddMenuItem(FVoicesMenu, QStringLiteral("Voices_%1").arg(v),
                          v < 0 ? QStringLiteral("Let Plugins Choose") : QString::number(v), {},
                          [this, v] {
                              if (!EditCheck()) return;
                              // The override is stored before the broadcast, which carries no
                              // count of its own.
                              app::SetVoicesOverride(v);
                              FRack.BroadcastPerform(kCardCommandVoices, nullptr, 0, 0, 0);
                          }),
                  v);
    }
    FVoicesMenu->addSeparator();
    app::AddMenuItem(FVoicesMenu, {}, "Whats This?", {}, [] {
        ShowInfoMessage("The built in plugins allocate a variable number(usually small) of voices. This is done to "
                        "minimize CPU usage. If you need voices for something like playing the keyboard piano style "
                        "where you require at least ten voices, choose the number here and the voices become "
                        "available.");
    });

    FTimerMenu = Audio->addMenu(QStringLiteral("Timer"));
    FTimerMenu->setObjectName(QStringLiteral("Timer1"));
    for (int32_t t = 1; t <= 5; ++t)
        Checkable(app::AddMenuItem(FTimerMenu, QStringLiteral("Timer_%1").arg(t), QString::number(t), {},
                          [this, t] {
                              if (!EditCheck()) return;
                              app::SetRackTimerLength(t);
                              // The block period changes under the sequencer lock, so playback
                              // does not meet it halfway. The lock is paired by hand, so no return
                              // may be placed between the two calls.
                              TSequencer::LockSequencer();
                              FRack.SetBlockPeriod(t);
                              TSequencer::UnlockSequencer();
                          }),
                  t);
    FTimerMenu->addSeparator();
    app::AddMenuItem(FTimerMenu, {}, "Whats this?", {}, [] {
        ShowInfoMessage("Millisecond based timer interval for events playback. Choose 1 for highest accuracy, and "
                        "higher intervals to save a little CPU time.");
    });

    Audio->addSeparator();
    app::AddMenuItem(Audio, {}, "Whats this?", {}, [] {
        ShowInfoMessage("Speed commands for adjusting the audio output quality and latency. Configure finer details by "
                        "opening the Audio and MIDI devices setup.");
    });
    connect(Audio, &QMenu::aboutToShow, this, [this] { RefreshAudioChecks(); });
}

// Reads the engine's, the rack's and the program's present values and ticks the matching "AudioX"
// items. Values are fetched again at each opening because the engine may have settled on something
// other than what was clicked.
void TAForm_Main::RefreshAudioChecks()
{
    TSoundEngineClient* client = FSeq.EngineClient;
    // Without a client the wave mapper driver and zero latencies are assumed, so the menu can
    // still open before the engine exists.
    const int32_t driver = client ? SEGetDriverIndex(client) : app::kDriverWaveMapper;
    const int32_t outLatency = client ? SEGetOutputLatency(client) : 0;
    const int32_t inLatency = client ? SEGetInputLatency(client) : 0;
    const TSoundEnginePorts* ports = client ? client->Ports : nullptr;
    const int32_t outRate = FormatRate(ports ? ports->AudioOut : nullptr);
    const int32_t inRate = FormatRate(ports ? ports->AudioIn : nullptr);
    const int32_t rackRate = FRack.Info ? FRack.Info->SampleRate : 0;

    CheckByTag(FDriverMenu, driver);
    // Latencies are mapped to a menu item's tag first, since the engine's figure need not equal
    // one of the choices.
    CheckByTag(FOutLatencyMenu, app::OutputLatencyItem(outLatency));
    CheckByTag(FInLatencyMenu, app::InputLatencyItem(inLatency));
    // The output tick depends on three rates: the rack's, the song's own and the one the output
    // port runs at. The input tick needs the input port's rate alone.
    CheckByTag(FOutQualityMenu, app::OutputQualityItem(rackRate, app::SongCustomRate(FSeq.ProjectSettings), outRate));
    CheckByTag(FInQualityMenu, app::InputQualityItem(inRate));
    CheckByTag(FBlockMenu, TheApplication ? TheApplication->Settings.AudioBlockSize : 1);
    CheckByTag(FVoicesMenu, app::VoicesOverride());
    CheckByTag(FTimerMenu, FRack.BlockPeriod);
    const bool visible = app::QualityMenusVisible(driver);
    // Visibility is set on the menu action because that is the entry shown in "AudioX"; hiding the
    // QMenu would just close its popup.
    for (QMenu* m : {FOutQualityMenu, FOutLatencyMenu, FInQualityMenu, FInLatencyMenu})
        m->menuAction()->setVisible(visible);
}
