#include "sampler/play_banks.h"

#include <algorithm>
#include <type_traits>

namespace smp {

namespace {

// A zone list with its empty slots; Link gives each copy its sample or instrument (before the
// values, which a sample's id would change).
template <class List, class Link> void CopyZones(const List& from, List& to, Link link)
{
    using Zone = typename std::remove_reference_t<decltype(to.Items())>::value_type::element_type;
    for (int32_t j = 0; j < from.Count(); ++j) {
        const Zone* z = from.Get(j);
        auto& zone = to.Items().emplace_back();
        if (!z) continue;
        zone = std::make_unique<Zone>();
        zone->Name = z->Name;
        zone->Global = z->Global;
        link(*z, *zone);
        zone->Params = z->Params;
    }
}

void CopyBank(const TSamplerBank& from, TSamplerBank& to)
{
    to.Version = from.Version;
    to.BankName = from.BankName;
    to.FileName = from.FileName;
    to.LegacyLevel = from.LegacyLevel;
    to.ReadOnly = from.ReadOnly;
    to.RootBank = from.RootBank;
    // Indexes stay as in the bank (a sample player addresses samples by index), empty slots too.
    std::unordered_map<const TSBSample*, TSBSample*> sampleOf;
    for (int32_t i = 0; i < from.Samples.Count(); ++i) {
        const TSBSample* s = from.Samples.Get(i);
        auto& slot = to.Samples.Items().emplace_back();
        if (!s) continue;
        slot = std::make_unique<TSBSample>();
        slot->Header = s->Header;
        slot->Wave.Header = s->Wave.Header;
        // The bank's own buffer: copied only when the bank next writes to its values.
        slot->Shared = s->Wave.Data.Share();
        sampleOf.emplace(s, slot.get());
    }
    const auto copiedSample = [&sampleOf](const TSBSample* s) -> TSBSample* {
        const auto found = sampleOf.find(s);
        return found == sampleOf.end() ? nullptr : found->second;
    };
    std::unordered_map<const TSBInstrument*, TSBInstrument*> instrumentOf;
    for (int32_t i = 0; i < from.Instruments.Count(); ++i) {
        const TSBInstrument* instr = from.Instruments.Get(i);
        auto& slot = to.Instruments.Items().emplace_back();
        if (!instr) continue;
        slot = std::make_unique<TSBInstrument>(to);
        slot->Name = instr->Name;
        // A sample of another bank (or none) plays nothing, as a missing one does.
        CopyZones(*instr, *slot, [&](const TSBInstrumentZone& z, TSBInstrumentZone& copy) {
            copy.SetSample(copiedSample(z.Sample()));
        });
        instrumentOf.emplace(instr, slot.get());
    }
    for (int32_t i = 0; i < from.Presets.Count(); ++i) {
        const TSBPreset* preset = from.Presets.Get(i);
        auto& slot = to.Presets.Items().emplace_back();
        if (!preset) continue;
        slot = std::make_unique<TSBPreset>(to);
        slot->Name = preset->Name;
        slot->MidiBank = preset->MidiBank;
        slot->Program = preset->Program;
        CopyZones(*preset, *slot, [&](const TSBPresetZone& z, TSBPresetZone& copy) {
            const auto found = instrumentOf.find(z.Instrument());
            copy.SetInstrument(found == instrumentOf.end() ? nullptr : found->second);
        });
    }
    to.MidiBanks.Rebuild();
    // Every combined block is made here: a note start then only reads them.
    for (int32_t i = 0; i < to.Presets.Count(); ++i)
        if (TSBPreset* preset = to.Presets.Get(i))
            for (int32_t j = 0; j < preset->Count(); ++j)
                if (TSBPresetZone* z = preset->Get(j)) {
                    z->Refresh();
                    for (int32_t k = 0; k < int32_t(z->Cache.size()); ++k)
                        z->CombinedParams(k);
                }
}

} // namespace

PlayBanksPublisher::~PlayBanksPublisher()
{
    CancelPostBacks(Handler());
    current_.store(nullptr);
}

void PlayBanksPublisher::Publish(const TSamplerBanks& banks)
{
    auto copy = std::make_unique<PlayBanks>();
    for (int32_t b = 0; b < banks.Count(); ++b) {
        auto& slot = copy->Banks.Items().emplace_back();
        if (const TSamplerBank* bank = banks.Get(b)) {
            slot = std::make_unique<TSamplerBank>();
            CopyBank(*bank, *slot);
        }
    }
    copy->Banks.RebuildGlobalMap();
    copy->Generation = generation_.load(std::memory_order_relaxed) + 1;
    current_.store(copy.get(), std::memory_order_seq_cst);
    generation_.store(copy->Generation, std::memory_order_release);
    if (owned_) retired_.push_back(std::move(owned_));
    owned_ = std::move(copy);
    FreeUnused();
}

const PlayBanks* PlayBanksPublisher::Acquire()
{
    acquiring_.fetch_add(1, std::memory_order_seq_cst);
    PlayBanks* copy = current_.load(std::memory_order_seq_cst);
    if (copy) copy->users_.fetch_add(1, std::memory_order_relaxed);
    acquiring_.fetch_sub(1, std::memory_order_seq_cst);
    return copy;
}

void PlayBanksPublisher::Release(const PlayBanks* copy)
{
    if (!copy) return;
    auto* held = const_cast<PlayBanks*>(copy);
    // Read first: once let go, a retired copy may be freed at any moment.
    const uint64_t generation = held->Generation;
    if (held->users_.fetch_sub(1, std::memory_order_acq_rel) == 1 && generation != Generation()) PostFree();
}

void PlayBanksPublisher::PostFree()
{
    if (!freePosted_.exchange(true) && !PostBack(0, nullptr, 0, 0, Handler())) freePosted_.store(false);
}

void PlayBanksPublisher::HandlePostBack(const PostBackRequest&)
{
    freePosted_.store(false);
    FreeUnused();
}

void PlayBanksPublisher::FreeUnused()
{
    if (retired_.empty()) return;
    // An acquire under way may have read a retired copy and not yet counted itself: look again
    // once it has.
    if (acquiring_.load(std::memory_order_seq_cst) != 0) {
        PostFree();
        return;
    }
    std::erase_if(retired_, [](const std::unique_ptr<PlayBanks>& copy) {
        return copy->users_.load(std::memory_order_acquire) == 0;
    });
}

int32_t PlayBanksPublisher::LiveCopies() const { return int32_t(retired_.size()) + (owned_ ? 1 : 0); }

} // namespace smp
