#pragma once

// Named positions of the song.

#include <cstdint>
#include <string>

#include "foundation/streams.h"
#include "song/sequencer_list.h"

struct TMarkerRecord {
    std::string Name;
    int32_t Time = 0;
};

class TMarkers : public TSequencerList {
public:
    using TSequencerList::TSequencerList;
    ~TMarkers() override;

    void Clear() override;
    TMarkerRecord* Marker(int32_t index) const { return static_cast<TMarkerRecord*>(Get(index)); }

    // The markers window as the undoable step "Edit Markers", kept only on Ok; false while no
    // window is installed.
    bool Edit();

    virtual int64_t LoadFromStream(TStream& s);
    virtual int64_t SaveToStream(TStream& s, int32_t from = -1, int32_t to = -1);
};

void DeleteMarkersInRange(TMarkers& list, int32_t from, int32_t to);
void ShiftMarkersAfter(TMarkers& list, int32_t tick, int32_t amount);
void ShiftMarkerTimes(int32_t from, int32_t to, int32_t amount, TMarkers& markers);
void ScaleMarkerTimes(int32_t oldResolution, int32_t newResolution, TMarkers& markers);
void SortMarkers(TMarkers& list);
TMarkerRecord* AddMarker(int32_t time, const std::string& name, TMarkers& list);
void FreeMarker(TMarkerRecord*& marker);
