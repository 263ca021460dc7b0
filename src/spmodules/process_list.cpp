// Process lists: collection in dependency order, loop lists through one-sample delays,
// fusion of engine runs, and running a list.

#include <algorithm>
#include <vector>

#include "foundation/hot_code.h"
#include "spmodules/one_sample_delay.h"
#include "spmodules/sp_base.h"

namespace {

// Keeps the first entry of each module, so A B A C B becomes A B C. The first place is the one to
// keep, because collection adds a source ahead of the modules that read it.
void RemoveLaterDuplicates(TRTProcsList& List)
{
    for (size_t i = 0; i < List.size(); ++i) {
        TSPBAse* m = List[i].Module;
        List.erase(std::remove_if(List.begin() + std::ptrdiff_t(i) + 1, List.end(),
                                  [m](const TRTProcEntry& e) { return e.Module == m; }),
                   List.end());
    }
}

// The type number alone justifies the static cast, so no other class may carry
// kOneSampleDelayType. A null module gives null.
TSPOneSampleDelay* AsDelay(TSPBAse* Module)
{
    return Module && Module->ModuleType == kOneSampleDelayType ? static_cast<TSPOneSampleDelay*>(Module) : nullptr;
}

bool InList(const TRTProcsList& List, const TSPBAse* Module)
{
    return std::any_of(List.begin(), List.end(), [Module](const TRTProcEntry& e) { return e.Module == Module; });
}

} // namespace

// Walks the inputs depth first and adds a module after its sources: if A feeds B and B feeds this
// module, the list reads A, B, this. The result tells whether the walk met a module still being
// visited, which means a cycle.
bool TSPBAse::CollectProcessors(TSPBAse* Requester, int16_t Output, int32_t& Counter, TRTProcsList& List, int16_t Voice)
{
    if (!Active) return false;
    // The number is given on the way down, before the sources are visited, and stays once set.
    // FinishProcessList later treats delays in this order.
    if (Live && VisitOrder < 0) VisitOrder = Counter++;
    if (Voice < 0 || Voice >= VoiceCount) return false;
    TSPVisit* visit = FCollectVisits.At(Output, Voice);
    if (!visit) return false;
    // Reaching an output whose visit is still open closes a cycle. Returning here is what ends the
    // recursion.
    if (visit->Visiting) return true;
    // Visits are kept per output and voice, so a module read through two outputs is walked twice
    // and may be listed twice; RemoveLaterDuplicates clears that up.
    if (visit->Count > 0) return visit->Result;
    visit->Count = 1;
    visit->Result = false;
    bool result = false;
    for (const auto& in : Inputs) {
        if (!in.Connected || !in.LiveCritical || in.Connections.empty()) continue;
        const TSPConnection& c = in.Connections.front();
        if (!c.ResolvedModule) continue;
        visit->Visiting = true;
        const bool hit = c.ResolvedModule->CollectProcessors(Requester, c.ResolvedPort, Counter, List, Voice);
        // Fetched again because the walk may have come back to this module through another output
        // and used the same visit table in the meantime.
        visit = FCollectVisits.At(Output, Voice);
        visit->Visiting = false;
        result = result || hit;
    }
    if (Live) {
        TDSPRoutine r;
        if (GetProcessMethod(r, Voice)) List.push_back({r, this, false});
    }
    visit->Result = result;
    return result;
}

// Collects the modules lying on a path from Target back to itself, following only inputs marked
// OnLoop. Branches that do not lead back return false and add nothing.
bool TSPBAse::FindLoopPath(TSPBAse* Target, int16_t Output, TRTProcsList& List, int16_t Voice)
{
    if (!Active) return false;
    if (Voice < 0 || Voice >= VoiceCount) return false;
    if (VoiceRegionLoop) return true;
    TSPVisit* visit = FLoopVisits.At(Output, Voice);
    if (!visit) return false;
    if (visit->Visiting) return true;
    if (this == Target && visit->Count > 0) return true;
    if (visit->Count > 0) return visit->Result;
    visit->Count = 1;
    visit->Result = false;
    bool result = false;
    for (const auto& in : Inputs) {
        if (!in.OnLoop || in.Connections.empty() || !in.Connections.front().ResolvedModule) continue;
        const TSPConnection& c = in.Connections.front();
        visit->Visiting = true;
        const bool hit = c.ResolvedModule->FindLoopPath(Target, c.ResolvedPort, List, Voice);
        visit->Visiting = false;
        result = result || hit;
    }
    if (result) {
        TDSPRoutine r;
        if (GetLoopProcessMethod(r, Voice)) List.push_back({r, this, false});
        // Target starts the walk and is therefore added last. The rotation brings it to the front:
        // A, B, D becomes D, A, B.
        if (this == Target && List.size() > 1) std::rotate(List.begin(), List.end() - 1, List.end());
    }
    visit->Result = result;
    return result;
}

void TSPBAse::MoveLoopDelay(TRTProcsList& List, const TRTProcsList& Loop, TSPBAse* Delay)
{
    // The loop runner reads the blocks of the members' outside sources at every sample, so
    // it must run after all of them, whatever order the members' inputs were visited in.
    const auto self =
        std::find_if(List.begin(), List.end(), [Delay](const TRTProcEntry& e) { return e.Module == Delay; });
    if (self == List.end()) return;
    // Starting from the delay's own place means it can only move later, never earlier.
    ptrdiff_t latest = self - List.begin();
    for (const TRTProcEntry& member : Loop)
        for (const auto& in : member.Module->Inputs) {
            if (in.Connections.empty() || !in.LiveCritical) continue;
            const TSPBAse* source = in.Connections.front().ResolvedModule;
            // Sources inside the loop set no limit, as the loop itself runs them.
            if (!source || InList(Loop, source)) continue;
            for (ptrdiff_t k = latest + 1; k < ptrdiff_t(List.size()); ++k)
                if (List[size_t(k)].Module == source) latest = k;
        }
    const ptrdiff_t from = self - List.begin();
    // With the list D, X, S, Y and a loop member reading S, the delay moves to just behind S: X,
    // S, D, Y. The others keep their relative order.
    if (latest > from) std::rotate(List.begin() + from, List.begin() + from + 1, List.begin() + latest + 1);
}

void TSPBAse::BuildProcessList()
{
    constexpr int16_t kVoice = 0;
    TRTProcsList& list = FProcessList;
    list.clear();
    int32_t counter = 0;
    CollectProcessors(this, 0, counter, list, kVoice);
    // The channel's own routine ends the list even when nothing feeding it is live.
    if (!InList(list, this)) {
        TDSPRoutine r;
        if (GetProcessMethod(r, kVoice)) list.push_back({r, this, false});
    }
    FinishProcessList(list, kVoice);
}

// Gives each delay either a loop to run or plain behaviour, then fuses what remains. The list is
// searched afresh every round because a loop may have taken other delays out of it; the marked
// ones are not chosen again.
void TSPBAse::FinishProcessList(TRTProcsList& list, int16_t Voice)
{
    RemoveLaterDuplicates(list);
    std::vector<TSPBAse*> marked;
    for (;;) {
        TSPOneSampleDelay* delay = nullptr;
        for (const TRTProcEntry& e : list) {
            TSPOneSampleDelay* d = AsDelay(e.Module);
            if (!d || d->VisitOrder < 0 || std::find(marked.begin(), marked.end(), d) != marked.end()) continue;
            if (!delay || d->VisitOrder < delay->VisitOrder) delay = d;
        }
        if (!delay) break;
        marked.push_back(delay);
        TDSPOneSampleDelay* engine = delay->DelayEngine(Voice);
        if (!engine) continue;
        TRTProcsList loop;
        if (!delay->FindLoopPath(delay, 0, loop, Voice)) {
            engine->UsePlainDelay();
            continue;
        }
        RemoveLaterDuplicates(loop);
        // The members leave the main list because the delay's engine runs them from now on; left
        // in both, they would run twice per block. The delay stays as the entry standing for the
        // whole loop.
        for (size_t k = 1; k < loop.size(); ++k) {
            TSPBAse* m = loop[k].Module;
            if (m == delay) continue;
            list.erase(std::remove_if(list.begin(), list.end(), [m](const TRTProcEntry& e) { return e.Module == m; }),
                       list.end());
        }
        // Positions are numbered, and the delay moved, while the loop is still complete. Fusion
        // erases entries, and their inputs would then no longer be looked at.
        for (size_t k = 0; k < loop.size(); ++k)
            loop[k].Module->LoopPosition = int32_t(k);
        MoveLoopDelay(list, loop, delay);
        FuseProcessList(loop, Voice, false);
        engine->SetLoop(loop);
    }
    FuseProcessList(list, Voice, true);
}

// Lets the first engine of a run take over the work of those behind it. Each round picks the start
// that absorbs the most entries, with ties going to the earliest, and ends when nothing more can
// be absorbed.
void TSPBAse::FuseProcessList(TRTProcsList& List, int16_t Voice, bool MainList)
{
    auto engineOf = [Voice](const TRTProcEntry& e) -> TDSPControl* {
        return e.Module && e.Module->HasEngines ? e.Module->EngineOf(Voice) : nullptr;
    };
    for (auto& e : List)
        e.Fused = false;
    std::vector<TDSPControl*> run;
    run.reserve(List.size());
    // The engines of the unfused entries from At on, up to the first that has none.
    auto collectRun = [&](size_t At) {
        run.clear();
        for (size_t k = At; k < List.size() && !List[k].Fused && engineOf(List[k]); ++k)
            run.push_back(engineOf(List[k]));
    };
    for (;;) {
        int32_t bestCount = 0;
        size_t bestAt = 0;
        for (size_t i = 0; i + 1 < List.size(); ++i) {
            if (List[i].Fused || !engineOf(List[i])) continue;
            collectRun(i);
            if (run.size() < 2) continue;
            int32_t count = -1;
            TDSPRoutine routine;
            run.front()->FuseChain(run, count, routine, MainList, 0);
            if (count > bestCount && routine) {
                bestCount = count;
                bestAt = i;
            }
        }
        if (bestCount < 1) break;
        collectRun(bestAt);
        int32_t count = -1;
        TDSPRoutine routine;
        // The probing kept only the best place and count, so the winner is asked again for the
        // routine to install.
        run.front()->FuseChain(run, count, routine, MainList, 0);
        if (count < 1 || !routine) break;
        // The count covers the followers, not the leader. In a list of 4 with the leader at index
        // 1, at most 2 entries can go.
        count = std::min<int32_t>(count, int32_t(List.size() - bestAt - 1));
        List.erase(List.begin() + std::ptrdiff_t(bestAt) + 1, List.begin() + std::ptrdiff_t(bestAt) + 1 + count);
        List[bestAt].Routine = routine;
        List[bestAt].Fused = true;
    }
    if (!MainList) return;
    // Delay entries were collected before their engines were set to loop or plain running, so
    // their routine is read again from the engine.
    for (auto& e : List)
        if (TSPOneSampleDelay* d = AsDelay(e.Module))
            if (TDSPOneSampleDelay* engine = d->DelayEngine(Voice)) e.Routine = engine->BlockRoutine;
}

// Runs the routines strictly in list order, since later entries read what earlier ones wrote. An
// empty list gives false.
TLV_HOT bool TSPBAse::RunProcessList()
{
    for (const TRTProcEntry& e : FProcessList)
        e.Routine();
    return !FProcessList.empty();
}
