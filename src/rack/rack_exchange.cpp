// Card exchange: clone, insert before and replace, carrying the old card's wires over.
#include <algorithm>
#include <mutex>

#include "platform/user_interface.h"
#include "rack/rack_connections.h"
#include "rack/rack_hooks.h"
#include "rack/rack_view.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/sequencer_tracks.h"
#include "widgets/scoped_flag.h"

namespace {

constexpr int32_t kDialogOffset = 8;
constexpr int32_t kDialogSize = 400;

TDSPPLuginX* CardOf(TDSPPLuginX** Handle) { return Handle ? *Handle : nullptr; }

} // namespace

// Gives New the sources that feed Old, audio ports first and then MIDI, matched by port index.
// Ports past the smaller count are dropped: if Old has four audio inputs and New has two, only the
// wires on inputs 0 and 1 are copied. Each copy is made with 1.0f, not with the old wire's own
// value. Old keeps its wires, and the two must be different cards, because Old's lists are walked
// while New's grow.
void TSynth::CopyInputConnections(TDSPPLuginX& Old, TDSPPLuginX& New)
{
    for (bool midi : {false, true}) {
        const auto& from = Old.Ports(true, midi);
        const size_t shared = std::min(from.size(), New.Ports(true, midi).size());
        for (size_t i = 0; i < shared; ++i)
            for (const auto& c : from[i].Connections) {
                TDSPPLuginX* source = CardOf(c->Card);
                if (!source) continue;
                source->AddOutputConnection(c->Port, int16_t(i), New.GetHandle(), 1.0f, midi);
                // A wire is recorded at both ends. The input end is added only once the source
                // really lists the wire, so a wire that was not taken leaves no half behind.
                if (source->FindOutputConnection(c->Port, int16_t(i), midi, int16_t(New.PortNumber)))
                    New.AddInputConnection(int16_t(i), c->Port, source->GetHandle(), 1.0f, midi);
            }
    }
}

// Mirror of CopyInputConnections for the cards that Old feeds. New is now the sending end, so it
// gets its record first and is the one asked whether the wire exists before the destination hears
// of it.
void TSynth::CopyOutputConnections(TDSPPLuginX& Old, TDSPPLuginX& New)
{
    for (bool midi : {false, true}) {
        const auto& from = Old.Ports(false, midi);
        const size_t shared = std::min(from.size(), New.Ports(false, midi).size());
        for (size_t i = 0; i < shared; ++i)
            for (const auto& c : from[i].Connections) {
                TDSPPLuginX* destination = CardOf(c->Card);
                if (!destination) continue;
                New.AddOutputConnection(int16_t(i), c->Port, destination->GetHandle(), 1.0f, midi);
                if (New.FindOutputConnection(int16_t(i), c->Port, midi, int16_t(destination->PortNumber)))
                    destination->AddInputConnection(c->Port, int16_t(i), New.GetHandle(), 1.0f, midi);
            }
    }
}

void TSynth::CloneCard(int32_t Id, const PluginMenus& Menus) { ExchangeCard(Id, rack::kCloneCard, Menus); }
void TSynth::InsertCardBefore(int32_t Id, const PluginMenus& Menus)
{
    ExchangeCard(Id, rack::kInsertCardBefore, Menus);
}
void TSynth::ReplaceCard(int32_t Id, const PluginMenus& Menus) { ExchangeCard(Id, rack::kReplaceCard, Menus); }

// Shared path of clone, insert and replace: refuse what cannot be done, let the user pick a
// plug-in, then rewire under the lock and refresh the window and the song. Every return comes
// before the wiring step, so a refusal or a cancelled dialog leaves the existing wires alone.
void TSynth::ExchangeCard(int32_t Id, int32_t Kind, const PluginMenus& Menus)
{
    if (Sequencer && (Sequencer->Playing || Sequencer->Recording)) {
        ShowInfoMessage("Not during playback or recording.");
        return;
    }
    TRizudUdivRecord* record = Cards.RecordById(Id);
    if (!record || !record->Card()) return;
    TDSPPLuginX& old = *record->Card();
    if (Kind == rack::kReplaceCard && record == MasterRecord) {
        ShowInfoMessage("Cannot replace master card. Try insert before or clone FX");
        return;
    }
    if (Kind == rack::kInsertCardBefore && old.GetKind() == cards::kKindInstrument) {
        ShowInfoMessage("Cannot insert before an instrument. Insert before effects only.");
        return;
    }
    const rack::RackHooks& hooks = rack::Hooks();
    if (!View) return;
    // Without a panel or the hook the rectangle is all zeros and the dialog opens at 8, 8. A panel
    // at 100, 40 puts it at 108, 48.
    const KRect panel = record->Panel && hooks.PanelBounds ? hooks.PanelBounds(record->Panel) : KRect{};
    const rack::DialogPlace place{panel.Left + kDialogOffset, panel.Top + kDialogOffset, kDialogSize, kDialogSize};
    // Only a card the dialog makes now counts as the new one.
    LastAdded = nullptr;
    bool ok = false;
    {
        // A replacement takes over the old card's tracks; it is offered none of its own.
        kit::ScopedFlag tracks(CreateTracks, Kind == rack::kReplaceCard ? false : CreateTracks);
        ok = View->SelectPlugin(*this, place, Menus);
    }
    TRizudUdivRecord* added = LastAdded;
    // Besides a cancel, this catches a dialog that reports success without having made a usable
    // new card. The added == record test also keeps old and fresh distinct, as the copy methods
    // need.
    if (!ok || !added || added == record || !added->Card()) return;
    TDSPPLuginX& fresh = *added->Card();
    const int32_t freshId = fresh.PortNumber;
    // Blocks play on: the wiring moves in one step under the rack lock, and a replaced card
    // is freed once the lock is left, when no block can reach it any more.
    std::unique_ptr<TRizudUdivRecord> replaced;
    {
        std::lock_guard lock(GlobalSection);
        // The copies come first because they read the old card's wires, which the insert and
        // replace branches below take away. An inserted card gets no copied outputs, since the old
        // card goes on feeding those destinations itself.
        CopyInputConnections(old, fresh);
        if (Kind != rack::kInsertCardBefore) CopyOutputConnections(old, fresh);
        old.ValidateConnections();
        fresh.ValidateConnections();
        if (Kind == rack::kInsertCardBefore) {
            // The old card's sources now feed the new card, so their direct wires must go or they
            // would still bypass it. A chain A to B becomes A to new to B, with the last step
            // joined on port 0 only if B has an audio input.
            old.DisconnectAudioInputs();
            old.DisconnectMidiInputs();
            ClearWireRegions();
            if (!old.AudioInputs.empty()) ConnectCards(freshId, 0, false, false, 0, Id);
        } else if (Kind == rack::kReplaceCard) {
            // Synth tracks find their card by port number. When card 5 is replaced by card 9, each
            // synth track on port 5 moves to 9 before card 5 is detached, within the same locked
            // step.
            if (Sequencer) {
                TSequencerTracks& tracks = Sequencer->Tracks();
                for (int32_t i = 0; i < tracks.Count(); ++i)
                    if (TSequencerTrack* t = tracks.GetTrack(i); t->TrackType == ttSynth && t->Port == Id)
                        t->SetPort(int16_t(freshId));
            }
            DetachCard(Id, replaced);
        }
    }
    // For clone and insert this pointer is empty. After a replace, neither old nor record may be
    // used from here on.
    FreeCardRecord(std::move(replaced));
    if (ParameterWindow.Visible && ParameterWindow.Refresh) ParameterWindow.Refresh();
    RefreshPanels(false);
    if (View) View->RepaintRack();
    if (Sequencer) {
        Sequencer->Modified = true;
        Sequencer->Tracks().ResolveOutputs();
        DoTracksChange(*Sequencer);
    }
}
