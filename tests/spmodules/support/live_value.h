#pragma once

// A source of one fixed value that is computed in the audio path every block.

#include <memory>

#include "support/test_modules.h"

namespace spm_test {

class LiveValue : public Sine {
public:
    explicit LiveValue(float V) : FValue(V) {}
    void CreateEngine(int16_t Voice) override
    {
        auto e = std::make_unique<ConstEngine>();
        e->Value = FValue;
        Engines[size_t(Voice)] = std::move(e);
    }

private:
    float FValue;
};

} // namespace spm_test
