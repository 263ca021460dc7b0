/*
 * Keeps the list of open documents and mixes those that play into the engine's audio blocks. The
 * list is not edited in place: the GUI thread copies it, changes the copy and publishes it, while
 * a render works on the list it loaded for its block. UpdateActivity derives two flags from the
 * documents, one that lets RenderBlock work and one that lets the timer tick. When nothing played
 * before, a document that starts playing stays silent until that call has run.
 */
#include "audiofiles/wave_files_manager.h"

#include <algorithm>
#include <thread>
#include <utility>

#include "audiofiles/wave_document.h"
#include "foundation/file_utils.h"
#include "platform/user_interface.h"
#include "soundengine/recorders.h"

namespace {

// The largest block the scratch serves at once; longer requests render in pieces.
constexpr int32_t kScratchValues = 8192;

std::unique_ptr<TWaveFilesManager>& Global()
{
    static std::unique_ptr<TWaveFilesManager> manager;
    return manager;
}

} // namespace

// A repeated switch-on keeps the existing manager and ignores the client given; a repeated
// switch-off finds both pointers empty.
void SetWaveFilesManagerActive(bool active, TSoundEngineClient* client)
{
    // The engine's audio inputs are record sources while the documents' services run.
    static TSoundEngineClient* inputsClient = nullptr;
    if (active && !Global()) {
        Global() = std::make_unique<TWaveFilesManager>(client);
        // The client is remembered so that switching off can remove exactly the pair that was
        // added.
        if (client) AddRecordSourceProvider(&EngineAudioInputSources, inputsClient = client);
    } else if (!active) {
        Global().reset();
        // The exchange clears the pointer, so the provider is removed once.
        if (inputsClient) RemoveRecordSourceProvider(&EngineAudioInputSources, std::exchange(inputsClient, nullptr));
    }
}

TWaveFilesManager* WaveFilesManager() { return Global().get(); }

void WaveFilesManagerTimer()
{
    if (TWaveFilesManager* m = WaveFilesManager(); m && m->TimerRunning()) m->TimerTick();
}

// The first list is empty rather than null, because readers dereference it without a test. The
// scratch gets its full size here, so RenderBlock never has to grow it.
TWaveFilesManager::TWaveFilesManager(TSoundEngineClient* client)
    : FFiles(std::make_shared<const List>()), FScratch(size_t(kScratchValues))
{
    if (client) {
        FPlayer = std::make_unique<TKVEAudioPlayer>(client);
        // The callback is set before the player is switched on, so that no block is asked for
        // without it.
        FPlayer->SetDataProc(PlayerProc, this);
        FPlayer->SetActive(true);
    }
}

TWaveFilesManager::~TWaveFilesManager()
{
    // The player goes first: its callback holds this object and uses the list and the scratch.
    FPlayer.reset();
    FFiles.store(std::make_shared<const List>());
}

// Data is the manager given to SetDataProc. An incomplete request is dropped with its buffer
// untouched.
void TWaveFilesManager::PlayerProc(void* data, void* record)
{
    auto* request = static_cast<TSPAudioBlockRequest*>(record);
    if (!request || !request->Buffer || !request->Format) return;
    // The engine hands each source one block of SamplesPerBlock values; the third field is
    // the mixing buffer's room, not a count of blocks to fill.
    static_cast<TWaveFilesManager*>(data)->RenderBlock(request->Buffer, request->SamplesPerBlock,
                                                       int32_t(request->Format->nSamplesPerSec));
}

int32_t TWaveFilesManager::Count() const { return int32_t(FFiles.load()->size()); }

bool TWaveFilesManager::AnyPlaying() const
{
    return std::ranges::any_of(*FFiles.load(), [](const TWaveFile* d) { return d->Playing(); });
}

bool TWaveFilesManager::AnyRecording() const
{
    return std::ranges::any_of(*FFiles.load(), [](const TWaveFile* d) { return d->Recording(); });
}

bool TWaveFilesManager::AnyModified() const
{
    return std::ranges::any_of(*FFiles.load(), [](const TWaveFile* d) { return d->Modified(); });
}

TWaveFile* TWaveFilesManager::FindByFileName(const std::string& Name) const
{
    const std::string wanted = fnd::LowerCase(Name);
    for (TWaveFile* d : *FFiles.load())
        if (fnd::LowerCase(d->Filename()) == wanted) return d;
    return nullptr;
}

bool TWaveFilesManager::SaveAllModified()
{
    // A snapshot: saving may replace the list when a document is saved under a new name.
    const std::shared_ptr<const List> files = FFiles.load();
    for (TWaveFile* d : *files)
        if (!d->SaveModified()) return false;
    return true;
}

bool TWaveFilesManager::CanCloseAll()
{
    // Recording is tested first, so when documents both record and play only the recording message
    // appears.
    if (AnyRecording()) {
        ShowInfoMessage("Cannot close while recording .");
        return false;
    }
    if (AnyPlaying()) {
        ShowInfoMessage("Cannot close while playing .");
        return false;
    }
    return !AnyModified() || SaveAllModified();
}

// The list holds plain pointers and owns nothing, so a document must be removed before it is
// destroyed. Adding one twice changes nothing and notifies nobody.
void TWaveFilesManager::Add(TWaveFile& document)
{
    auto next = std::make_shared<List>(*FFiles.load());
    if (std::find(next->begin(), next->end(), &document) != next->end()) return;
    next->push_back(&document);
    // Published before Changed, because UpdateActivity reads the published list.
    Publish(std::move(next));
    Changed(document);
}

void TWaveFilesManager::Remove(TWaveFile& document)
{
    auto next = std::make_shared<List>(*FFiles.load());
    std::erase(*next, &document);
    Publish(std::move(next));
    UpdateActivity();
    if (OnFilesChanged) OnFilesChanged(document);
}

void TWaveFilesManager::Publish(std::shared_ptr<const List> next)
{
    // From here on a load gets the new list, so only those who loaded earlier can hold the old
    // one.
    std::shared_ptr<const List> old = FFiles.exchange(std::move(next));
    // A render that took the old list still holds it: wait until it let go, so that the audio
    // thread never frees a list.
    while (old.use_count() > 1)
        std::this_thread::yield();
}

void TWaveFilesManager::Changed(TWaveFile& document)
{
    UpdateActivity();
    if (OnFilesChanged) OnFilesChanged(document);
}

void TWaveFilesManager::UpdateActivity()
{
    // The player stays on even when nothing plays; RenderBlock's early return covers the idle
    // time.
    if (FPlayer) FPlayer->SetActive(true);
    const std::shared_ptr<const List> files = FFiles.load();
    bool playing = false, busy = false;
    for (TWaveFile* d : *files) {
        playing = playing || d->Playing();
        busy = busy || d->Playing() || d->Recording();
    }
    // Stored once after the loop, so the audio thread never sees a half-finished count. A document
    // that only records starts the timer but not the mixing.
    FPlaying = playing;
    FTimerRunning = busy;
}

void TWaveFilesManager::TimerTick()
{
    const std::shared_ptr<const List> files = FFiles.load();
    for (TWaveFile* d : *files)
        if (d->Playing() || d->Recording()) d->NotifyViews(kWaveMsgPosition);
}

void TWaveFilesManager::RenderBlock(float* block, int32_t values, int32_t engineRate)
{
    // With nothing playing the block goes back as it came, not cleared.
    if (!FPlaying.load()) return;
    // The documents are added on top below, so the block has to start from zero.
    std::fill(block, block + values, 0.0f);
    const std::shared_ptr<const List> files = FFiles.load();
    // Documents playing at once are heard together.
    for (TWaveFile* d : *files) {
        if (!d->Playing() || d->Paused()) continue;
        // A request of 20000 values is rendered in pieces of 8192, 8192 and 3616.
        for (int32_t at = 0; at < values; at += kScratchValues) {
            const int32_t n = std::min(kScratchValues, values - at);
            // The scratch is shared, so each piece is added to the block before the next
            // overwrites it. The sum is not limited: two documents at 0.8 give 1.6.
            d->RenderPlayback(FScratch.data(), n, engineRate);
            for (int32_t i = 0; i < n; ++i)
                block[at + i] += FScratch[size_t(i)];
        }
    }
}
