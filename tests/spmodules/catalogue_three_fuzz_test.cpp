#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/streams.h"
#include "fuzz_files.h"
#include "spmodules/decoration_modules.h"
#include "spmodules/multi_relay_module.h"
#include "spmodules/vu_meter_module.h"
#include "support/module_rig.h"

namespace {

using namespace spm_test;

// Damaged module data read by the relay, the meter and the picture: a clear read error or
// sane values, never a crash, a hang or ports and blocks made for a count the file claims.
TEST(CatalogueThreeData, DamagedModuleDataIsReadSafely)
{
    struct Case {
        const char* What;
        std::function<std::unique_ptr<TSPBAse>()> Make;
        std::function<bool(TSPBAse&)> Sane;
    };
    const Case cases[] = {
        {"relay", [] { return std::make_unique<TSPMultiRelay>(); },
         [](TSPBAse& M) {
             auto& r = static_cast<TSPMultiRelay&>(M);
             r.PropertiesChanged();
             return r.SectionCount >= 1 && r.SectionCount <= TSPMultiRelay::kMaxSections &&
                    r.OutputCount() == r.SectionCount;
         }},
        {"meter", [] { return std::make_unique<TSPVUMeter>(); }, [](TSPBAse&) { return true; }},
        {"picture", [] { return std::make_unique<TSPPicture>(); }, [](TSPBAse&) { return true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        auto good = c.Make();
        TMemoryStream s;
        good->WriteDataToStream(s);
        tlv_test::FuzzInChild(StreamBytes(s), 11, tlv_test::FuzzRounds(150), [&c](const std::vector<uint8_t>& bytes) {
            auto m = c.Make();
            TMemoryStream in(bytes);
            try {
                m->ReadDataFromStream(in, "1.72");
            } catch (const EReadError&) {
            }
            return c.Sane(*m);
        });
    }
}

} // namespace
