/*
 * Fills in parameter descriptors and keeps the descriptor arrays that cards with the same key
 * share. The Init functions write the value fields and SetParamControl the control fields, so
 * those two may run in either order. ClearParamInfoControl also resets Step and Randomizable and
 * therefore has to run before an Init function. The store's public methods take the mutex and then
 * work through Find and ReleaseAt, which do not lock themselves.
 */
#include "plugins/param_info.h"

#include <algorithm>

namespace {
std::string Cut(const std::string& text, size_t length) { return text.size() > length ? text.substr(0, length) : text; }
} // namespace

void InitParamInfo(int16_t Kind, TParamInfo& Descriptor, const std::string& Name, uint8_t Randomizable, int32_t Default,
                   int32_t Min, int32_t Max, const std::string& Hint)
{
    Descriptor.Kind = Kind;
    Descriptor.IntMin = Min;
    Descriptor.IntMax = Max;
    Descriptor.Min = float(Min);
    Descriptor.Max = float(Max);
    Descriptor.Step = 1.0f;
    // The default is stored normalised: 25 in the range 0 to 100 becomes 0.25. Max must differ
    // from Min, as their difference is the divisor.
    Descriptor.DefaultValue = float((double(Default) - Min) / (double(Max) - Min));
    Descriptor.Name = Cut(Name, cards::kParamNameLength);
    Descriptor.Hint = Cut(Hint, cards::kParamHintLength);
    Descriptor.Randomizable = Randomizable;
    Descriptor.LegacyConversion = 0;
}

void InitParamInfoStep(int16_t Kind, TParamInfo& Descriptor, const std::string& Name, uint8_t Randomizable,
                       int32_t Default, int32_t Min, int32_t Max, float Step, const std::string& Hint)
{
    // Has to come before the Step assignment, because InitParamInfo sets Step to 1.
    InitParamInfo(Kind, Descriptor, Name, Randomizable, Default, Min, Max, Hint);
    Descriptor.Step = Step;
}

void InitParamInfoReal(int16_t Kind, TParamInfo& Descriptor, const std::string& Name, uint8_t Randomizable,
                       int32_t Default, int32_t IntMin, int32_t IntMax, float Min, float Max, float Step,
                       uint8_t LegacyConversion, const std::string& Hint)
{
    Descriptor.Kind = Kind;
    Descriptor.IntMin = IntMin;
    Descriptor.IntMax = IntMax;
    Descriptor.Min = Min;
    Descriptor.Max = Max;
    Descriptor.Step = Step;
    // Default is measured against Min and Max here, not against IntMin and IntMax: 5 with Min 0
    // and Max 10 gives 0.5 whatever the integer range is.
    Descriptor.DefaultValue = float((double(Default) - Min) / (double(Max) - Min));
    Descriptor.Name = Cut(Name, cards::kParamNameLength);
    Descriptor.Hint = Cut(Hint, cards::kParamHintLength);
    Descriptor.Randomizable = Randomizable;
    Descriptor.LegacyConversion = LegacyConversion;
}

void SetParamControl(TParamInfo& Descriptor, int32_t ControlKind, int32_t Panel, int32_t Left, int32_t Top,
                     int32_t Style, const std::string& Label, int32_t Flags)
{
    Descriptor.ControlKind = ControlKind;
    Descriptor.ControlPanel = Panel;
    Descriptor.ControlLeft = Left;
    Descriptor.ControlTop = Top;
    Descriptor.ControlStyle = Style;
    Descriptor.ControlLabel = Cut(Label, cards::kControlLabelLength);
    Descriptor.ControlFlags = uint32_t(Flags);
}

std::shared_ptr<TParamInfoArray> TParamsInfoManager::Acquire(const std::string& Key, int32_t Count, bool AddUse)
{
    // A zero or negative count gives an empty array.
    const size_t n = Count > 0 ? size_t(Count) : 0;
    std::lock_guard lock(mutex_);
    const int32_t i = Find(Key);
    if (i < 0) {
        auto infos = std::make_shared<TParamInfoArray>();
        infos->Items.resize(n);
        // A new entry starts with one use even when AddUse is false; AddUse matters only for a key
        // that is already stored.
        entries_.push_back({Key, 1, infos});
        return infos;
    }
    Entry& e = entries_[size_t(i)];
    if (e.Infos->Items.size() != n) {
        // Never resized in place: cards of the key index the old array, on the audio thread too.
        auto infos = std::make_shared<TParamInfoArray>();
        const auto& old = e.Infos->Items;
        // Going from 3 to 5 descriptors copies 3 and the resize adds two default ones; going from
        // 5 to 3 copies just the first 3.
        infos->Items.assign(old.begin(), old.begin() + std::ptrdiff_t(std::min(n, old.size())));
        infos->Items.resize(n);
        e.Infos = std::move(infos);
    }
    if (AddUse) ++e.UseCount;
    return e.Infos;
}

void TParamsInfoManager::Release(const std::string& Key)
{
    std::lock_guard lock(mutex_);
    const int32_t i = Find(Key);
    // An unknown key is ignored.
    if (i >= 0) ReleaseAt(size_t(i));
}

void TParamsInfoManager::ReleaseAt(size_t Index)
{
    // Erasing the entry drops the store's reference alone; a card that still holds the array keeps
    // it alive. Later entries move down by one, so the caller must hold the mutex.
    if (--entries_[Index].UseCount <= 0) entries_.erase(entries_.begin() + std::ptrdiff_t(Index));
}

int32_t TParamsInfoManager::Find(const std::string& Key) const
{
    // Callers already hold the mutex, and std::mutex may not be locked twice by one thread, so no
    // lock is taken here.
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].Key == Key) return int32_t(i);
    return -1;
}

int32_t TParamsInfoManager::IndexOf(const std::string& Key) const
{
    std::lock_guard lock(mutex_);
    // The index is a snapshot: once the lock is gone, another thread's Release may shift it.
    return Find(Key);
}

int32_t TParamsInfoManager::Count() const
{
    std::lock_guard lock(mutex_);
    return int32_t(entries_.size());
}

int32_t TParamsInfoManager::UseCount(const std::string& Key) const
{
    std::lock_guard lock(mutex_);
    const int32_t i = Find(Key);
    return i < 0 ? 0 : entries_[size_t(i)].UseCount;
}

void TParamsInfoManager::Clear()
{
    std::lock_guard lock(mutex_);
    // Each pass takes one use from the first entry, so an entry with three uses needs three passes
    // before it goes.
    while (!entries_.empty())
        ReleaseAt(0);
}

TParamsInfoManager& ParamsInfoManager()
{
    // Built on the first call; the language makes that initialisation thread-safe.
    static TParamsInfoManager manager;
    return manager;
}

void ClearParamInfoControl(TParamInfo& Descriptor)
{
    Descriptor.Randomizable = 0;
    Descriptor.ControlTop = Descriptor.ControlLeft = Descriptor.ControlKind = Descriptor.ControlPanel = -1;
    Descriptor.ControlFlags = 0;
    Descriptor.ProgramIndependent = 0;
    Descriptor.Step = 1.0f;
}
