#pragma once

// The stand-in for a card whose library could not be loaded: it holds what the rack section
// stored for it (state, properties, files and the ports its wires need) and makes no sound,
// so the next save writes the card back unchanged and its tracks and wires stay.

#include <cstdint>
#include <vector>

#include "plugins/dsp_plugin_x.h"
#include "rack/rack_config.h"

class TMissingCard : public TDSPPLuginX {
public:
    explicit TMissingCard(const TSynthConfigParms& Stored);

    // The stored state goes out as it came in.
    int64_t WriteSettings(TStream& Stream) override;
    bool ReadSettings(TStream& Stream) override;
    bool ProcessBlock() override;

    std::vector<uint8_t> State;
    // Written back whole: a card's own property list keeps less of them.
    std::vector<rack::PropertyEntry> StoredProperties;
};
