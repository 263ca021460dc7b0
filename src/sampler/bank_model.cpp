/*
 * Edits a sampler bank in memory: samples, instruments whose zones point to samples, presets whose
 * zones point to instruments, and MIDI maps that point to presets. The lists own their items,
 * while zones and maps hold plain pointers; deleting a sample or an instrument therefore first
 * removes the zones that use it. Copies between banks work downwards: a preset brings its
 * instruments, and these bring their samples, reusing equal ones. Preset zones cache combined
 * parameters that are marked stale on a change. The MIDI maps are derived data and need a Rebuild
 * after the presets change.
 */
#include "foundation/file_utils.h"
#include "sampler/bank_model.h"

#include <cctype>
#include <cstring>
#include <random>
#include <utility>

#include "platform/user_interface.h"
#include "sampler/clipboard.h"
#include "sampler/sampler_bank.h"
#include "sampler/sampler_hooks.h"

namespace smp {
namespace {
// Holds the one generator NewId draws from. The default is seeded on its first draw and includes
// both ends of the range; a replacement should keep to the same range.
RandomSource& Source()
{
    static RandomSource source = [](int32_t lo, int32_t hi) {
        static std::mt19937 engine{std::random_device{}()};
        return std::uniform_int_distribution<int32_t>(lo, hi)(engine);
    };
    return source;
}
} // namespace

void SetRandomSource(RandomSource source) { Source() = std::move(source); }

// Compares byte by byte; the sign of the result gives the order. "ab" against "ABC" agrees for two
// bytes, and the shorter text then comes first with -1.
int CompareTextIgnoringCase(const std::string& a, const std::string& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // tolower accepts no negative values, so bytes above 127 are made unsigned first.
        const int ca = std::tolower(uint8_t(a[i])), cb = std::tolower(uint8_t(b[i]));
        if (ca != cb) return ca - cb;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

bool SameTextIgnoringCase(const std::string& a, const std::string& b) { return CompareTextIgnoringCase(a, b) == 0; }
} // namespace smp

namespace {
constexpr int32_t kMaxSampleId = 32000;
// Players read a little past the end while interpolating.
constexpr size_t kSpareValues = 160;

// Packs first because the comparison dereferences the entries. The sort is stable, so items that
// compare equal keep their present order.
template <class List, class Less> void SortList(List& list, Less less)
{
    list.Pack();
    std::stable_sort(list.Items().begin(), list.Items().end(), [&](auto& a, auto& b) { return less(*a, *b); });
}

template <class Owner> bool MoveZoneIn(Owner& o, int32_t index, int direction)
{
    // Direction 1 moves the zone towards the front, another value towards the end: index 2 swaps
    // with 1 or with 3.
    const int32_t other = direction == 1 ? index - 1 : index + 1;
    bool moved = false;
    if (index >= 0 && index < o.Count() && other >= 0 && other < o.Count()) {
        std::swap(o.Items()[size_t(index)], o.Items()[size_t(other)]);
        moved = true;
    }
    // A swap may have pushed the global zone off the front, so its place is restored. The result
    // still tells of the swap, even if this step undoes it.
    o.GlobalZoneFirst();
    return moved;
}

// The copy is never global.
template <class Owner> bool DuplicateIn(Owner& o, int32_t index)
{
    if (index < 0 || index >= o.Count()) return false;
    using Zone = typename std::remove_reference_t<decltype(o.Items())>::value_type::element_type;
    auto copy = std::make_unique<Zone>();
    copy->Assign(o.Get(index));
    // Assign leaves Global alone, and a second global zone must not arise from a copy.
    copy->Global = 0;
    o.Items().insert(o.Items().begin() + index + 1, std::move(copy));
    return true;
}

// Moves a global zone found behind the first place to the front and keeps the others in order: A,
// B, G becomes G, A, B. The search starts at 1 because a zone at 0 needs no move.
template <class Owner> void GlobalFirstIn(Owner& o)
{
    auto& items = o.Items();
    for (size_t i = 1; i < items.size(); ++i)
        if (items[i] && items[i]->Global) {
            auto z = std::move(items[i]);
            items.erase(items.begin() + std::ptrdiff_t(i));
            items.insert(items.begin(), std::move(z));
            return;
        }
}

template <class Owner> bool HasGlobalIn(const Owner& o)
{
    for (int32_t i = 0; i < o.Count(); ++i)
        if (o.Get(i) && o.Get(i)->Global) return true;
    return false;
}
} // namespace

// ---- samples ----

std::string TSBSample::Name() const
{
    // The first byte holds the length and the text follows. The length is capped to the array, so
    // a damaged header cannot make this read beyond it.
    const size_t n = std::min<size_t>(Header.Name[0], sizeof Header.Name - 1);
    return std::string(reinterpret_cast<const char*>(Header.Name + 1), n);
}

void TSBSample::SetName(const std::string& name)
{
    // Longer names are cut to what fits after the length byte. Clearing the field leaves no bytes
    // of an earlier, longer name behind.
    const size_t n = std::min(name.size(), sizeof Header.Name - 1);
    std::memset(Header.Name, 0, sizeof Header.Name);
    Header.Name[0] = uint8_t(n);
    std::memcpy(Header.Name + 1, name.data(), n);
}

// Replaces the wave with zeros, 1000 values becoming 1160 with the spare ones. Header.Length is
// not touched; the caller keeps it in step.
void TSBSample::AllocData(uint32_t length) { Wave.Data.assign(size_t(length) + kSpareValues, 0); }

void TSBSample::Assign(const TSBSample& other)
{
    // AllocData would wipe the data before it could be copied from itself.
    if (&other == this) return;
    Header = other.Header;
    AllocData(Header.Length);
    Wave.Header = other.Wave.Header;
    // Copies no more than the source really holds; a remainder and the spare values stay zero.
    std::copy_n(other.Wave.Data.begin(), std::min<size_t>(Header.Length, other.Wave.Data.size()), Wave.Data.begin());
}

bool TSBSample::SameAs(const TSBSample& o) const
{
    if (&o == this) return true;
    const TSBSampleHeader &a = Header, &b = o.Header;
    if (a.Length != b.Length || a.LoopStart != b.LoopStart || a.LoopEnd != b.LoopEnd || a.Scale != b.Scale ||
        a.RootKey != b.RootKey || a.LoopMode != b.LoopMode || a.FineTune != b.FineTune || a.LinkType != b.LinkType ||
        a.LinkId != b.LinkId || fnd::TrimBlanks(Name()) != fnd::TrimBlanks(o.Name()))
        return false;
    return std::equal(Wave.Data.begin(), Wave.Data.begin() + a.Length, o.Wave.Data.begin());
}

TSBSample* TSBSamples::AddSample()
{
    auto s = std::make_unique<TSBSample>();
    s->Header.LinkType = 1;
    s->AllocData(0);
    items_.push_back(std::move(s));
    return items_.back().get();
}

TSBSample* TSBSamples::FindById(int32_t id) const { return Get(IndexOfId(id)); }

// Gives -1 when no sample carries the id; NewId uses this to test whether an id is free.
int32_t TSBSamples::IndexOfId(int32_t id) const
{
    for (int32_t i = 0; i < Count(); ++i)
        if (Get(i) && Get(i)->Header.Id == id) return i;
    return -1;
}

TSBSample* TSBSamples::FindByName(const std::string& name) const
{
    for (auto& s : items_)
        if (s && smp::SameTextIgnoringCase(s->Name(), name)) return s.get();
    return nullptr;
}

int32_t TSBSamples::NewId() const
{
    // Drawn at random as before; a bank so full that the draws keep hitting used ids (or a
    // source that never offers a free one) takes the first free id instead of drawing forever.
    constexpr int32_t kDraws = 1000;
    for (int32_t k = 0; k < kDraws; ++k) {
        const int32_t id = smp::Source()(1, kMaxSampleId);
        if (IndexOfId(id) < 0) return id;
    }
    for (int32_t id = 1; id <= kMaxSampleId; ++id)
        if (IndexOfId(id) < 0) return id;
    // Reached when 1 to 32000 are all taken; 0 lies outside the range handed out above.
    return 0;
}

bool TSBSamples::DeleteSample(TSBSample* s)
{
    const int32_t i = IndexOf(s);
    if (!s || i < 0) return false;
    // The zones go before the sample, or they would keep a pointer to freed memory. They are
    // removed whole, not just emptied.
    Bank.Instruments.RemoveSample(s);
    items_.erase(items_.begin() + i);
    return true;
}

bool TSBSamples::PurgeUnused()
{
    bool any = false;
    for (auto& s : items_)
        if (s && !Bank.Instruments.UsesSample(s.get())) {
            // Emptying the slot instead of erasing it keeps the loop's iterator valid; Pack closes
            // the gaps afterwards.
            s.reset();
            any = true;
        }
    Pack();
    return any;
}

TSBSample* TSBSamples::FindEqual(const TSBSample& s) const
{
    for (auto& x : items_)
        if (x && x->SameAs(s)) return x.get();
    return nullptr;
}

// Brings a sample from another bank into this one. A sample already in this list gives null, and
// an equal one found here is returned in place of a new copy, so two instruments sharing a wave
// still share it after import.
TSBSample* TSBSamples::AddCopy(TSBSample* s)
{
    if (!s || IndexOf(s) >= 0) return nullptr;
    if (TSBSample* equal = FindEqual(*s)) return equal;
    const int32_t id = NewId();
    TSBSample* copy = AddSample();
    copy->Assign(*s);
    // Assign has just copied the source's whole header, its id included, so the new id must be set
    // after it.
    copy->Header.Id = id;
    return copy;
}

void TSBSamples::SortByName()
{
    SortList(*this, [](const TSBSample& a, const TSBSample& b) { return TSamplerBank::CompareSampleNames(a, b) < 0; });
}

bool TSBSamples::HasStereo() const
{
    for (auto& s : items_)
        if (s && s->Channels() > 1) return true;
    return false;
}

// Writes the sample's loop mode into zones that have no loop type of their own and marks them as
// having one. Zones with their own type keep it, so a second run changes nothing.
void TSBSamples::ApplySampleLoopModes()
{
    for (int32_t i = 0; i < Bank.Instruments.Count(); ++i)
        if (TSBInstrument* instrument = Bank.Instruments.Get(i))
            for (int32_t k = 0; k < instrument->Count(); ++k) {
                TSBInstrumentZone* z = instrument->Get(k);
                if (!z || !z->Sample() || z->Params.OwnLoopType) continue;
                z->Params.OwnLoopType = 1;
                z->Params.LoopType = z->Sample()->Header.LoopMode;
            }
}

// ---- zones ----

void TSBZone::Assign(const TSBZone* other)
{
    // Global is not copied here; the callers decide on it, DuplicateIn clearing it and
    // AppendZonesFrom taking it over.
    if (!other) return;
    Params = other->Params;
    Name = other->Name;
}

// Keeps SampleId in line with the pointer. Setting null leaves the old id standing. The zone does
// not own the sample.
void TSBInstrumentZone::SetSample(TSBSample* s)
{
    if (s == sample_) return;
    sample_ = s;
    if (s) Params.SampleId = s->Header.Id;
}

void TSBInstrumentZone::Assign(const TSBZone* other)
{
    TSBZone::Assign(other);
    // The base part has already brought the other zone's parameters; a zone of another type gives
    // just those and no sample.
    if (auto* z = dynamic_cast<const TSBInstrumentZone*>(other)) SetSample(z->Sample());
}

void TSBPresetZone::Assign(const TSBZone* other)
{
    TSBZone::Assign(other);
    if (auto* z = dynamic_cast<const TSBPresetZone*>(other)) SetInstrument(z->Instrument());
}

// Gives the cache one entry for each zone of the instrument and marks them stale. Entries match
// zones by index, so this must run after zones were added, removed or moved.
void TSBPresetZone::Refresh()
{
    if (!instrument_) {
        Cache.clear();
        return;
    }
    Cache.resize(size_t(instrument_->Count()));
    for (auto& e : Cache)
        e.Stale = 1;
}

// Computes the parameters of instrument zone k under this preset zone on demand. A fresh entry or
// an index outside the cache returns at once, so repeated calls cost little.
void TSBPresetZone::CombinedParams(int32_t k)
{
    if (!instrument_ || k < 0 || k >= instrument_->Count() || size_t(k) >= Cache.size() || !Cache[size_t(k)].Stale)
        return;
    TInstrZoneValues& entry = Cache[size_t(k)];
    entry.Stale = 0;
    const TSBInstrumentZone* zone = instrument_->Get(k);
    if (!zone) return;
    // The block is allocated once and then refilled. Combining works on this copy, so the
    // instrument's own zone, which other presets may share, stays unchanged.
    if (!entry.Block) entry.Block = std::make_unique<TSBZoneParams>();
    *entry.Block = zone->Params;
    CombineZoneParams(Params, *entry.Block, instrument_->Bank.LegacyLevel != 0);
}

// ---- instruments ----

TSBInstrumentZone* TSBInstrument::AddZone()
{
    auto z = std::make_unique<TSBInstrumentZone>();
    // Kind 1 is treated as a SoundFont bank here and in ApplyBankDefaults, where 2 stands for DLS.
    if (Bank.FileKind() == 1)
        FillSoundFontZoneDefaults(z->Params);
    else
        FillInstrumentZoneDefaults(z->Params);
    items_.push_back(std::move(z));
    return items_.back().get();
}

TSBInstrumentZone* TSBInstrument::AddZoneForSample(TSBSample* s)
{
    TSBInstrumentZone* z = AddZone();
    z->SetSample(s);
    if (s) z->Name = s->Name();
    return z;
}

void TSBInstrument::DeleteZone(int32_t index)
{
    if (index >= 0 && index < Count()) items_.erase(items_.begin() + index);
}

// A zone not in the list has a negative index, which DeleteZone ignores.
void TSBInstrument::RemoveZone(TSBInstrumentZone* z) { DeleteZone(IndexOf(z)); }

bool TSBInstrument::DuplicateZone(int32_t index) { return DuplicateIn(*this, index); }

bool TSBInstrument::MoveZone(int32_t index, int direction) { return MoveZoneIn(*this, index, direction); }
void TSBInstrument::GlobalZoneFirst() { GlobalFirstIn(*this); }
bool TSBInstrument::HasGlobalZone() const { return HasGlobalIn(*this); }

// Erases empty slots along with the sample's zones, so true means the list became shorter, not
// necessarily that the sample was in use.
bool TSBInstrument::RemoveSample(const TSBSample* s)
{
    const int32_t before = Count();
    std::erase_if(items_, [&](auto& z) { return !z || z->Sample() == s; });
    return Count() != before;
}

bool TSBInstrument::UsesSample(const TSBSample* s) const
{
    for (auto& z : items_)
        if (z && z->Sample() == s) return true;
    return false;
}

void TSBInstrument::NameZonesFromSamples()
{
    for (auto& z : items_)
        if (z && z->Sample()) z->Name = z->Sample()->Name();
}

// The clipboard is told before the memory goes, so it does not keep a pointer to a deleted
// instrument.
TSBInstrument::~TSBInstrument() { smp::ForgetClipboardItem(this); }

// With replace, zones and name are taken over; without it, zones are added and the name changes
// only if it was empty.
void TSBInstrument::Assign(const TSBInstrument* source, bool replace)
{
    // Replacing an instrument by itself would empty it before the copy.
    if (!source || (source == this && replace)) return;
    if (replace) {
        items_.clear();
        Name = source->Name;
    } else if (Name.empty() && !source->Name.empty()) {
        Name = source->Name;
    }
    AppendZonesFrom(*source);
}

bool TSBInstrument::CopyFrom(const TSBInstrument* source, bool replace)
{
    if (!source) return false;
    Assign(source, replace);
    return true;
}

// Copies the source's zones to the end of this instrument, bringing in samples from another bank.
// A global zone is taken over only if this instrument had none before the loop.
void TSBInstrument::AppendZonesFrom(const TSBInstrument& source)
{
    const bool hadGlobal = HasGlobalZone();
    // The count is taken first: appending an instrument to itself copies each zone once.
    const int32_t count = source.Count();
    for (int32_t i = 0; i < count; ++i) {
        // Stays valid while zones are appended, even from the instrument itself: the list may move
        // its pointers, but not the zones they own.
        const TSBInstrumentZone* src = source.Get(i);
        if (!src || (src->Global && hadGlobal)) continue;
        TSBSample* sample = src->Sample();
        if (sample && Bank.Samples.IndexOf(sample) < 0) sample = Bank.Samples.AddCopy(sample);
        TSBInstrumentZone* z = AddZone();
        z->Params = src->Params;
        z->Global = src->Global;
        // Comes after Params so that SampleId ends up as the id in this bank rather than the
        // source's.
        z->SetSample(sample);
        z->Name = src->Name;
    }
    ApplyBankDefaults();
}

void TSBInstrument::ApplyBankDefaults()
{
    const int32_t kind = Bank.FileKind();
    for (auto& z : items_) {
        if (!z) continue;
        if (kind == 1) ApplySoundFontLimits(z->Params);
        if (kind == 2) ApplyDLSLimits(z->Params);
    }
}

TSBInstrument* TSBInstruments::AddInstrument()
{
    items_.push_back(std::make_unique<TSBInstrument>(Bank));
    return items_.back().get();
}

bool TSBInstruments::DeleteInstrument(TSBInstrument* i)
{
    const int32_t index = IndexOf(i);
    if (!i || index < 0) return false;
    // Preset zones point to the instrument and must go before it is destroyed.
    Bank.Presets.RemoveInstrument(i);
    items_.erase(items_.begin() + index);
    return true;
}

void TSBInstruments::RemoveSample(const TSBSample* s)
{
    for (auto& i : items_)
        if (i) i->RemoveSample(s);
}

bool TSBInstruments::UsesSample(const TSBSample* s) const
{
    for (auto& i : items_)
        if (i && i->UsesSample(s)) return true;
    return false;
}

TSBInstrument* TSBInstruments::AddCopy(TSBInstrument* i)
{
    // An instrument already in this bank is refused. Unlike samples, instruments are not searched
    // for an equal one, so repeated calls make repeated copies.
    if (!i || IndexOf(i) >= 0) return nullptr;
    TSBInstrument* copy = AddInstrument();
    copy->Assign(i, false);
    return copy;
}

TSBInstrument* TSBInstruments::InsertCopy(const TSBInstrument* i, int32_t index)
{
    if (!i) return nullptr;
    TSBInstrument* copy = AddInstrument();
    copy->Assign(i, true);
    // The copy was added at the end. With three instruments and index 1 it moves from 3 to 1 and
    // the old 1 becomes 2; a negative or too large index leaves it last.
    if (index >= 0 && index < Count() - 1) {
        auto owned = std::move(items_.back());
        items_.pop_back();
        items_.insert(items_.begin() + index, std::move(owned));
    }
    return copy;
}

bool TSBInstruments::NameZonesFromSamples(const std::function<void(const std::function<void()>&)>& locked)
{
    // The question is asked before the caller's lock is taken, so nothing waits on the user;
    // locked wraps just the renaming.
    if (!ConfirmYesNo("Name all instrument zones from the sample names?")) return false;
    const auto rename = [this] {
        for (auto& i : items_)
            if (i) i->NameZonesFromSamples();
    };
    if (locked)
        locked(rename);
    else
        rename();
    return true;
}

bool TSBInstruments::CreateForSamples(const std::function<void(const std::function<void()>&)>& locked)
{
    const auto& select = smp::Hooks().SelectSamples;
    if (!select) return false;
    std::vector<std::string> names;
    // The names stand in list order, so the rows chosen can serve directly as sample indexes.
    for (int32_t i = 0; i < Bank.Samples.Count(); ++i) names.push_back(Bank.Samples.Get(i)->Name());
    const std::vector<int32_t> chosen = select(kCreateForSamplesCaption, names, -1);
    if (chosen.empty()) return false;
    bool made = false;
    // Captures made by reference, so locked must run the function before it returns, or the result
    // would be lost.
    const auto create = [&] { made = CreateForSamples(chosen); };
    if (locked)
        locked(create);
    else
        create();
    return made;
}

bool TSBInstruments::CreateForSamples(const std::vector<int32_t>& sampleIndexes)
{
    // The short envelope a single-sample instrument starts with.
    constexpr int32_t kAttack = 4, kHold0 = 4, kDecay = 12, kRelease = 500;
    bool made = false;
    for (int32_t index : sampleIndexes) {
        TSBSample* sample = Bank.Samples.Get(index);
        if (!sample) continue;
        TSBInstrument* instrument = AddInstrument();
        instrument->SetName(sample->Name());
        TSBZoneParams& p = instrument->AddZoneForSample(sample)->Params;
        p.Env1Attack = kAttack;
        p.Env1Hold0 = kHold0;
        p.Env1Decay = kDecay;
        p.Env1Release = kRelease;
        // Fixes the sample's present loop mode in the zone, as ApplySampleLoopModes does; that
        // method then leaves the zone alone.
        p.OwnLoopType = 1;
        p.LoopType = sample->Header.LoopMode;
        made = true;
    }
    return made;
}

void TSBInstruments::SortByName()
{
    SortList(*this, [](const TSBInstrument& a, const TSBInstrument& b) {
        return smp::CompareTextIgnoringCase(a.Name, b.Name) < 0;
    });
}

// ---- presets ----

TSBPresetZone* TSBPreset::AddZone()
{
    auto z = std::make_unique<TSBPresetZone>();
    FillPresetZoneDefaults(z->Params);
    items_.push_back(std::move(z));
    return items_.back().get();
}

void TSBPreset::DeleteZone(TSBPresetZone* z)
{
    const int32_t i = IndexOf(z);
    if (i >= 0) items_.erase(items_.begin() + i);
}

bool TSBPreset::DuplicateZone(int32_t index) { return DuplicateIn(*this, index); }

bool TSBPreset::MoveZone(int32_t index, int direction) { return MoveZoneIn(*this, index, direction); }
void TSBPreset::GlobalZoneFirst() { GlobalFirstIn(*this); }
bool TSBPreset::HasGlobalZone() const { return HasGlobalIn(*this); }

// Removes whole zones, since a zone left behind would point to a deleted instrument.
void TSBPreset::RemoveInstrument(const TSBInstrument* i)
{
    std::erase_if(items_, [&](auto& z) { return !z || z->Instrument() == i; });
}

// Marks cached values for recomputation without resizing the cache. That is enough when zone
// values change; a changed zone count needs Refresh.
void TSBPreset::InstrumentChanged(const TSBInstrument* i)
{
    for (auto& z : items_)
        if (z && z->Instrument() == i)
            for (auto& e : z->Cache)
                e.Stale = 1;
}

// Appends to the caller's list without clearing it. An instrument used by two zones appears twice,
// and a zone without one adds a null.
void TSBPreset::CollectInstruments(std::vector<TSBInstrument*>& list) const
{
    for (auto& z : items_)
        if (z && !z->Global) list.push_back(z->Instrument());
}

void TSBPreset::Rebuild()
{
    for (auto& z : items_)
        if (z) z->Refresh();
}

bool TSBPreset::AddInstrument(TSBInstrument* instrument, bool replace)
{
    if (!instrument) return false;
    if (replace) {
        items_.clear();
        Name = instrument->Name;
    }
    // Zones must point into their own bank, because deleting an instrument clears just that bank's
    // presets. A foreign instrument is therefore copied in first.
    if (&instrument->Bank != &Bank) {
        instrument = Bank.Instruments.AddCopy(instrument);
        if (!instrument) return false;
    }
    TSBPresetZone* z = AddZone();
    z->SetInstrument(instrument);
    z->Name = instrument->Name;
    return true;
}

TSBPreset::~TSBPreset() { smp::ForgetClipboardItem(this); }

bool TSBPreset::CopyFrom(const TSBPreset* preset, bool replace)
{
    if (!preset) return false;
    // Replacing a preset by itself would clear the zones about to be copied; it counts as done.
    if (preset == this && replace) return true;
    if (replace) {
        items_.clear();
        Name = preset->Name;
    }
    AppendZonesFrom(*preset);
    return true;
}

void TSBPreset::AppendZonesFrom(const TSBPreset& source)
{
    const bool hadGlobal = HasGlobalZone();
    // Pairs each foreign instrument with its copy, so three zones on one instrument share a single
    // copy here too.
    std::vector<std::pair<TSBInstrument*, TSBInstrument*>> copied;
    const int32_t count = source.Count();
    for (int32_t i = 0; i < count; ++i) {
        const TSBPresetZone* src = source.Get(i);
        if (!src || (src->Global && hadGlobal) || !src->Instrument()) continue;
        TSBInstrument* instrument = src->Instrument();
        if (Bank.Instruments.IndexOf(instrument) < 0) {
            auto hit = std::find_if(copied.begin(), copied.end(), [&](auto& p) { return p.first == instrument; });
            if (hit != copied.end()) {
                instrument = hit->second;
            } else {
                TSBInstrument* copy = Bank.Instruments.AddCopy(instrument);
                copied.emplace_back(instrument, copy);
                instrument = copy;
            }
        }
        TSBPresetZone* z = AddZone();
        z->Params = src->Params;
        z->Global = src->Global;
        z->SetInstrument(instrument);
        z->Name = src->Name;
    }
}

TSBPreset* TSBPresets::AddPreset()
{
    items_.push_back(std::make_unique<TSBPreset>(Bank));
    return items_.back().get();
}

bool TSBPresets::DeletePreset(TSBPreset* p)
{
    const int32_t i = IndexOf(p);
    if (i >= 0) items_.erase(items_.begin() + i);
    return true;
}

void TSBPresets::RemoveInstrument(const TSBInstrument* i)
{
    for (auto& p : items_)
        if (p) p->RemoveInstrument(i);
}

void TSBPresets::InstrumentChanged(const TSBInstrument* i)
{
    for (auto& p : items_)
        if (p) p->InstrumentChanged(i);
}

void TSBPresets::CollectInstruments(std::vector<TSBInstrument*>& list) const
{
    for (auto& p : items_)
        if (p) p->CollectInstruments(list);
}

namespace {
// Moves the preset just appended to the index; outside the list it stays at the end.
TSBPreset* MoveLastTo(std::vector<std::unique_ptr<TSBPreset>>& items, int32_t index)
{
    // The address survives the move below, because only the owning pointer changes place.
    TSBPreset* added = items.back().get();
    if (index >= 0 && size_t(index) < items.size() - 1) {
        auto owned = std::move(items.back());
        items.pop_back();
        items.insert(items.begin() + index, std::move(owned));
    }
    return added;
}
} // namespace

// Makes a preset with one zone for the instrument and names it after it; an instrument of another
// bank is copied into this one on the way.
TSBPreset* TSBPresets::InsertFrom(TSBInstrument* instrument, int32_t index)
{
    if (!instrument) return nullptr;
    AddPreset()->AddInstrument(instrument, true);
    return MoveLastTo(items_, index);
}

// Also serves to duplicate a preset of this bank: its instruments are already in the list, so both
// presets share them.
TSBPreset* TSBPresets::InsertFrom(const TSBPreset* preset, int32_t index)
{
    if (!preset) return nullptr;
    AddPreset()->CopyFrom(preset, true);
    return MoveLastTo(items_, index);
}

void TSBPresets::Rebuild()
{
    for (auto& p : items_)
        if (p) p->Rebuild();
}

void TSBPresets::SortByName()
{
    SortList(*this,
             [](const TSBPreset& a, const TSBPreset& b) { return smp::CompareTextIgnoringCase(a.Name, b.Name) < 0; });
}

void TSBPresets::SortByBankAndProgram()
{
    SortList(*this, [](const TSBPreset& a, const TSBPreset& b) {
        return a.MidiBank != b.MidiBank ? a.MidiBank < b.MidiBank : a.Program < b.Program;
    });
}

// Numbers the presets anew in list order, with a separate count for drum presets. The first 127
// melodic ones get bank 0, programs 0 to 126, and the next gets bank 1, program 0.
void TSBPresets::Renumber(bool sort)
{
    constexpr int16_t kDrumBank = 128, kLastProgram = 127;
    int16_t b = 0, p = 0, k = 0;
    for (auto& preset : items_) {
        if (!preset) continue;
        if (preset->MidiBank == kDrumBank) {
            preset->Program = k;
            // The drum count stops at 127, so further drum presets share that program.
            if (k < kLastProgram) ++k;
            continue;
        }
        preset->MidiBank = b;
        preset->Program = p;
        // Program 127 of each melodic bank stays free.
        if (++p == kLastProgram) {
            ++b;
            p = 0;
        }
    }
    if (sort) SortByBankAndProgram();
}

// ---- MIDI bank maps ----

std::string TSBMidiBank::GetName() const { return Bank.DisplayName(); }

TSBMidiBank* TSBMidiBanks::FindByBank(int32_t bankNumber) const
{
    for (auto& m : items_)
        if (m && m->BankNumber == bankNumber) return m.get();
    return nullptr;
}

TSBMidiBank* TSBMidiBanks::AddMap()
{
    items_.push_back(std::make_unique<TSBMidiBank>(Bank));
    return items_.back().get();
}

// Derives the maps and the drum slots from the presets. Both hold plain pointers, so the old ones
// are cleared before anything is filled in.
void TSBMidiBanks::Rebuild()
{
    items_.clear();
    Bank.DrumPresets.fill(nullptr);
    // Shifts a bank by the root bank, 2 and 3 giving 5, and caps the sum at kMaxGlobalBank.
    auto global = [&](int32_t b) { return std::min(Bank.RootBank + b, kMaxGlobalBank); };
    for (int32_t i = 0; i < Bank.Presets.Count(); ++i) {
        TSBPreset* p = Bank.Presets.Get(i);
        // Programs outside the 128 slots reach no map; the preset stays in the list.
        if (!p || p->Program < 0 || p->Program > 127) continue;
        if (p->MidiBank >= 128) {
            Bank.DrumPresets[size_t(p->Program)] = p;
            continue;
        }
        TSBMidiBank* map = FindByBank(p->MidiBank);
        if (!map) {
            map = AddMap();
            map->BankNumber = p->MidiBank;
            map->GlobalNumber = global(p->MidiBank);
        }
        // When two presets share bank and program, the later one in the list takes the slot.
        map->Programs[size_t(p->Program)] = p;
    }
    // Leaves at least one map in place, even for a bank with no presets or with drum presets
    // alone.
    if (items_.empty()) {
        TSBMidiBank* map = AddMap();
        map->GlobalNumber = global(0);
    }
}
