#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TKVEAudioPlayer;
class TWaveFile;
struct TSoundEngineClient;

// The registry of open documents: plays the documents the user plays through one engine audio
// source and ticks their displays while any plays or records.
class TWaveFilesManager {
public:
    explicit TWaveFilesManager(TSoundEngineClient* client);
    ~TWaveFilesManager();
    TWaveFilesManager(const TWaveFilesManager&) = delete;
    TWaveFilesManager& operator=(const TWaveFilesManager&) = delete;

    // GUI thread. Remove returns once the audio thread no longer sees the document.
    void Add(TWaveFile& document);
    void Remove(TWaveFile& document);
    void Changed(TWaveFile& document);
    void UpdateActivity();
    // Every 250 ms while TimerRunning: position messages to the documents that play or record.
    void TimerTick();
    bool TimerRunning() const { return FTimerRunning; }
    bool Playing() const { return FPlaying.load(); }
    int32_t Count() const;
    bool AnyPlaying() const;
    bool AnyRecording() const;
    bool AnyModified() const;
    // The first document whose file name equals Name, ignoring case; null when none.
    // An operation of the list no window calls yet (its tests reach it).
    TWaveFile* FindByFileName(const std::string& Name) const;
    // Asks every modified document in turn; false at the first the user cancels.
    bool SaveAllModified();
    // The editor's close check: refused with a message while any document records or plays.
    // Kept for its callers: the editor's close path still checks recording and closes documents itself.
    bool CanCloseAll();

    // Audio thread: clears the block and mixes every playing document into it.
    void RenderBlock(float* block, int32_t values, int32_t engineRate);

    std::function<void(TWaveFile&)> OnFilesChanged;

    // The engine's audio-source entry: one block per call.
    static void PlayerProc(void* data, void* record);

private:
    using List = std::vector<TWaveFile*>;
    // GUI thread: swaps the list in; the old one is freed here once no render holds it.
    void Publish(std::shared_ptr<const List> next);

    std::unique_ptr<TKVEAudioPlayer> FPlayer;
    std::atomic<std::shared_ptr<const List>> FFiles;
    std::atomic<bool> FPlaying{false};
    bool FTimerRunning = false;
    std::vector<float> FScratch;
};

// The period of the programs' timer that drives TimerTick.
inline constexpr int32_t kWaveFilesTimerMs = 250;
// The programs' timer: ticks the process-wide manager while it wants ticks.
void WaveFilesManagerTimer();

// The process-wide manager: created by switching it on, freed by switching it off.
void SetWaveFilesManagerActive(bool active, TSoundEngineClient* client = nullptr);
TWaveFilesManager* WaveFilesManager();
