#include "app/project.h"

#include "app/project_list.h"
#include "app/startup.h"
#include "audiofiles/audio_files_history.h"
#include "foundation/application.h"
#include "foundation/instrument_definitions.h"
#include "platform/log.h"
#include "playback/audio_export.h"
#include "playback/audio_recording.h"
#include "playback/play_clock.h"
#include "playback/transport.h"
#include "plugins/dsp_plugin_x.h"
#include "rack/record_source_taps.h"
#include "rack/sampler_rack_link.h"
#include "rack/synth.h"
#include "sampler/sampler.h"
#include "seqtools/record_options.h"
#include "seqtools/track_params.h"
#include "song/rack_interface.h"
#include "song/seq_waves.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/sequencer_tracks.h"
#include "song/song_autosave.h"
#include "song/track_master.h"
#include "soundengine/recorders.h"
#include "soundengine/sound_engine.h"
#include "soundengine/sound_engine_types.h"

namespace {

template <class T> std::unique_ptr<T> Make(const std::function<std::unique_ptr<T>()>& Factory)
{
    return Factory ? Factory() : std::make_unique<T>();
}

// The engine's client, once the main block attached it; none in a headless run.
TSoundEngineClient* AttachedEngineClient()
{
    return ApplicationEngineClient.Engine ? &ApplicationEngineClient : nullptr;
}

// With several projects open each has a client of its own, held off apart from the others.
TSoundEngineClient* ProjectEngineClient(TSoundEngineClient& Own)
{
    TSoundEngineClient* studio = AttachedEngineClient();
    if (!studio || SingleProjectMode) return studio;
    return AttachSoundEngine(&Own, nullptr) == 0 ? &Own : studio;
}

} // namespace

namespace app {

ProjectHooks& Hooks()
{
    static ProjectHooks hooks;
    return hooks;
}

} // namespace app

// ---- TProject ----

TProject::TProject(TProjectList* List) : FProjects(List) {}

TProject::~TProject() = default;

void TProject::SetProjectHandle(int32_t Value)
{
    FProjectHandle = Value;
    if (FMainForm) FMainForm->SetProjectHandle(Value);
}

void TProject::ShowProject()
{
    if (!FMainForm) return;
    FMainForm->BringToFront();
    FMainForm->ShowWindow();
}

int32_t TProject::HandleEngineMessage(TSoundEngineMessage&) { return 1; }

// ---- TCustomMirelProject ----

TCustomMirelProject::TCustomMirelProject(TProjectList* List) : TProject(List)
{
    FSequencer = Make(app::Hooks().MakeSequencer);
    FTrackMaster = std::make_unique<TTrackMaster>(*FSequencer);
    FClock = std::make_unique<song::PlayClock>(*FSequencer);
    FTransport = std::make_unique<song::Transport>(*FSequencer, *FClock, *FTrackMaster);
    FSynth = Make(app::Hooks().MakeSynth);
    FSampler = Make(app::Hooks().MakeSampler);

    // No song rate is known yet: the rack runs at the engine's output rate when there is one.
    TSoundEngineClient* client = FEngineClient = ProjectEngineClient(FOwnClient);
    const TSPPortTable* out = client && client->Ports ? client->Ports->AudioOut : nullptr;
    if (out && out->Format && out->Format->nSamplesPerSec > 0)
        FSynth->ApplySampleRate(0, int32_t(out->Format->nSamplesPerSec));
    FSynth->EngineClient = client;
    FSynth->SetSequencer(FSequencer.get(), FClock.get());
    FSynth->UseSampler(FSampler.get());

    FSequencer->MidiTimeAdjust = TheApplication ? TheApplication->Settings.MidiAdjust : 0.0f;
    FSequencer->EngineClient = client;
    FSequencer->SetRack(FSynth.get());
    // Bank select as the instrument definition says: the one assigned to the track's port and channel.
    FSequencer->OnInstrumentBankSelect = [](const TSequencerTrack& Track) {
        const song::NameSources names = tools::TrackNameSources(Track);
        return names.Definitions && !names.Instrument.empty() ? names.Definitions->GetBankSelMethod(names.Instrument)
                                                              : 0;
    };
    ConnectRecordSources();
    FSequencer->LinkSamplerSection(&FSampler->Banks);

    FSamplerRack = std::make_unique<rack::SamplerRackLink>(*FSynth);
    FSampler->Synth = FSamplerRack.get();
    FSampler->EngineClient = client;
}

TCustomMirelProject::~TCustomMirelProject()
{
    // Each link is cut before the object it names goes.
    rack::RemoveRecordSourceTaps(FSynth.get());
    FSynth->SetSequencer(nullptr, nullptr);
    FTransport.reset();
    FClock.reset();
    FTrackMaster.reset();
    FSequencer.reset();
    FSampler->Synth = nullptr;
    FSynth.reset();
    FSamplerRack.reset();
    FSampler.reset();
    if (FEngineClient == &FOwnClient) DetachSoundEngine(&FOwnClient);
}

TSoundEngineClient* TCustomMirelProject::EngineClient() const
{
    return FEngineClient ? FEngineClient : &ApplicationEngineClient;
}

bool TCustomMirelProject::IsPlaying() const { return FSequencer->Playing; }

std::string TCustomMirelProject::GetFileName() const { return FSequencer->FileName.substr(0, 255); }

void TCustomMirelProject::CloseProject()
{
    // The list owns the project: it takes it out and frees it.
    if (FProjects) FProjects->FreeProject(this);
}

// Audio tracks record the engine's record sources (its inputs and this rack's card outputs)
// by their number; the rack taps its outputs for them while the song is the one recording.
void TCustomMirelProject::ConnectRecordSources()
{
    rack::InstallRecordSourceTaps(*FSynth);
    TSequencerTracks& tracks = FSequencer->Tracks();
    tracks.OnRecordSourceCount = [] { return int32_t(RecordSources.size()); };
    // Source 0 is the default source of the record options.
    tracks.OnRecordSource = [](int32_t Index) {
        return song::EncodeRecordSource(Index >= 1 && size_t(Index) <= RecordSources.size()
                                            ? RecordSources[size_t(Index - 1)]
                                            : tools::RecordSettings().DefaultSource);
    };
    tracks.OnStartAudioInputs = [Synth = FSynth.get()] { Synth->SetAudioInputEnabled(true); };
}

void TCustomMirelProject::ExportAudio() { ::ExportAudio(*FClock); }

int32_t TCustomMirelProject::HandleEngineMessage(TSoundEngineMessage& Message)
{
    switch (Message.Code) {
    case kEngineMidiPortsChanged:
    case kEngineInstrumentsChanged:
        FSequencer->Tracks().ResolveOutputs();
        break;
    case kEngineAudioSettingsChanged:
        FSynth->UpdateSampleRate(0);
        break;
    case kEngineOptionsChanged:
        FSequencer->ApplySettings();
        FSynth->RefreshActiveCard();
        FSynth->ConfigureCPUGuard();
        break;
    default:
        break;
    }
    return 1;
}

// ---- TMirelProject ----

TMirelProject::TMirelProject(TProjectList* List) : TCustomMirelProject(List)
{
    if (app::Hooks().CreateMainWindow) FMainForm = app::Hooks().CreateMainWindow(*this, SingleProjectMode);
    if (FMainForm) FMainForm->StartUp();
}

TMirelProject::~TMirelProject()
{
    Sequencer()->SaveMetronome();
    FMainForm.reset();
}

// The replace check asks through the song's hook when a window filled it; asking again would
// repeat the question for a rack or bank the answer No left changed.
bool TMirelProject::CanClose()
{
    TSequencer& song = *Sequencer();
    return CheckCanReplaceSong(song) && (song.OnAskSaveChanges || song.QuerySave());
}

bool TMirelProject::CheckSaveParts()
{
    if (!Sampler()->Banks.QuerySaveBanks()) return false;
    TSeqWaves* pool = Sequencer()->AudioPool();
    return !pool->AnyModified() || pool->SaveAll();
}

void TMirelProject::AddToHistory()
{
    if (!SongHistory) return;
    SongHistory->AddItem(Sequencer()->FileName);
    SongHistory->Changed();
}

bool TMirelProject::Save()
{
    const bool untitled = Sequencer()->Untitled;
    if (!CheckSaveParts() || !Sequencer()->Save()) return false;
    if (untitled) AddToHistory();
    return true;
}

bool TMirelProject::SaveAs()
{
    if (!CheckSaveParts() || !Sequencer()->SaveProject(true)) return false;
    AddToHistory();
    return true;
}

int32_t TMirelProject::HandleEngineMessage(TSoundEngineMessage& Message)
{
    const int32_t result = TCustomMirelProject::HandleEngineMessage(Message);
    if (FMainForm) FMainForm->HandleEngineMessage(Message);
    return result;
}

void TMirelProject::ProjectShown()
{
    if (TheApplication && !TheApplication->LastSessionClean) plat::LogLine("The last session did not end cleanly");
    // What a crashed or killed studio could not save comes back before anything else is opened.
    // The slots' locks, not the marker, tell: with two studios the marker is the last one's.
    {
        // Whole only once the window's refresh has counted the restored work as changed again.
        const song::SongRebuild restoring(*Sequencer());
        const auto ending = [this] { return FMainForm && FMainForm->SessionEnding(); };
        if (song::OfferLeftAutosaves(*Sequencer(), ending)) {
            if (FMainForm) FMainForm->RefreshSong(false, true);
            // The window's refresh counts the song as saved; the restored work is in no file yet.
            Sequencer()->Modified = true;
        }
    }
    if (FMainForm) FMainForm->OpenCommandLine();
}

bool TMirelProject::OpenSamplerBank(const std::string& Name)
{
    if (Sampler()->Banks.LoadBank(Name, 0, false) < 0) return false;
    if (FMainForm) FMainForm->RefreshSong(false, false);
    Sampler()->ShowEditor();
    return true;
}

bool TMirelProject::OpenDesign(const std::string& Name)
{
    TSynth& rack = *Synth();
    const int32_t id = rack.NextFreeCardId();
    if (!rack.CreateCard(Name, 0, true, id, 0)) return false;
    if (app::Hooks().ShowRackWindow) app::Hooks().ShowRackWindow(rack);
    TRizudUdivRecord* record = rack.GetCardRecordById(id);
    TDSPPLuginX* card = record ? record->Card() : nullptr;
    if (!card) return false;
    card->Perform(kOpenCardEditorCommand, nullptr, 0, 0, 0);
    return true;
}
