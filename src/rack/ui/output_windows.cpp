#include "rack/ui/output_windows.h"

#include <QtCore/QObject>

#include "foundation/global_section.h"
#include "rack/rack_hooks.h"
#include "rack/synth.h"
#include "rack/ui/oscilloscope_window.h"
#include "rack/ui/stream_to_disk_window.h"
#include "song/seq_waves.h"
#include "song/sequencer.h"

namespace rack::ui {

namespace {
// Read by the audio thread inside the rack's block, so changed only under the lock.
TfrmOscilloscope1* scope = nullptr;
TAForm_StreamToDisk* stream = nullptr;
// The listener counts the windows raised, given back when they go.
int32_t scopeRaises = 0;

TSynth* RackOf(TDSPPLuginX& Card) { return dynamic_cast<TSynth*>(Card.Rack); }

// The stopped stream goes into the project's audio files, and into the wave editor when asked.
bool ImportStream(TSynth& Rack, const std::string& Name, bool Edit)
{
    TSeqWaves* pool = Rack.Sequencer ? Rack.Sequencer->AudioPool() : nullptr;
    if (!pool || !pool->AddFile(Name, true, false)) return false;
    if (Edit) {
        if (const int32_t id = pool->FindIdByFileName(Name); id > 0) pool->EditWave(id);
    }
    return true;
}

bool ShowScope(TDSPPLuginX& Card, int32_t Port)
{
    TSynth* rack = RackOf(Card);
    if (!rack) return false;
    // A window of another rack goes first; its destructor forgets it.
    if (scope && &scope->Rack() != rack) {
        scope->close();
        delete scope;
    }
    if (!scope) {
        auto* window = new TfrmOscilloscope1(*rack);
        window->setAttribute(Qt::WA_DeleteOnClose);
        std::lock_guard lock(GlobalSection);
        scope = window;
    }
    ++scopeRaises; // the rack raises its count when this returns true
    scope->Attach(Card, Port);
    scope->show();
    scope->raise();
    return true;
}

bool ShowStream(TDSPPLuginX& Card, int32_t Port)
{
    TSynth* rack = RackOf(Card);
    if (!rack) return false;
    if (stream && &stream->Rack() != rack) {
        if (!stream->close()) return false;
        delete stream;
    }
    if (!stream) {
        auto* window = new TAForm_StreamToDisk(*rack);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->Model().ImportFile = [rack](const std::string& Name, bool Edit) {
            return ImportStream(*rack, Name, Edit);
        };
        std::lock_guard lock(GlobalSection);
        stream = window;
        ++rack->ScopeListeners;
    }
    stream->Attach(Card, Port);
    stream->show();
    stream->raise();
    return true;
}

bool Streaming()
{
    if (!stream) return false;
    StreamToDisk& m = stream->Model();
    return m.Streaming() || m.Streamer().IsOpen();
}

// Audio thread, inside the rack's block and its lock.
bool FeedWindows(uint32_t)
{
    bool fed = false;
    if (scope && scope->Source() && scope->Rack().ContainsCard(scope->Source())) {
        int32_t floats = 0;
        if (const float* block = CardOutputBlock(scope->Rack(), *scope->Source(), scope->Channel(), floats))
            scope->Analysis().Capture(block, floats);
        fed = true;
    }
    if (stream && stream->Model().Source() && stream->Rack().ContainsCard(stream->Model().Source())) {
        const TSequencer* song = stream->Rack().Sequencer;
        stream->Model().Feed(song && song->Playing);
        fed = true;
    }
    return fed;
}
} // namespace

void ForgetOutputWindow(const QWidget* Window)
{
    std::lock_guard lock(GlobalSection);
    if (Window == scope) {
        scope->Rack().ScopeListeners -= scopeRaises;
        scopeRaises = 0;
        scope = nullptr;
    }
    if (Window == stream) {
        --stream->Rack().ScopeListeners;
        stream = nullptr;
    }
}

void InstallOutputWindows()
{
    RackHooks& h = Hooks();
    h.ScopeOutput = ShowScope;
    h.StreamOutput = ShowStream;
    h.Streaming = Streaming;
    h.StreamAllowsReset = [] { return !Streaming(); };
    h.TimerTick = FeedWindows;
}

void CloseOutputWindows(const TSynth* Rack)
{
    if (scope && (!Rack || &scope->Rack() == Rack)) {
        scope->close();
        delete scope;
    }
    if (stream && (!Rack || &stream->Rack() == Rack)) {
        // Whatever the close query says: the window must not outlive its rack.
        stream->Model().EndTake();
        stream->close();
        delete stream;
    }
}

TfrmOscilloscope1* ScopeWindow() { return scope; }
TAForm_StreamToDisk* StreamWindow() { return stream; }

} // namespace rack::ui
