#pragma once

// One module of the catalogue in a small design: the listed inputs fed by live or pushed
// constants, output Output to the left channel and, optionally, another to the right.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "module_rig.h"

namespace spm_test {

struct In {
    int16_t Index;
    float Value;
    bool Live = false;
};

inline std::string PortLabels(const std::vector<TSPIOPort>& Ports)
{
    std::string s;
    for (const auto& p : Ports)
        s += (s.empty() ? "" : ",") + p.Label;
    return s;
}

template <class T> struct InputRig {
    explicit InputRig(const std::vector<In>& Inputs, int16_t Left = 0, int16_t Right = -1,
                      const std::function<void(T&)>& Setup = {})
    {
        if (Setup) Setup(m);
        for (const In& i : Inputs) {
            TSPBAse& source = ValueSource(d, i.Value, i.Live);
            m.ConnectInput(i.Index, 0, &source);
            pushed.push_back(i.Live ? nullptr : static_cast<TSPConstant*>(&source));
        }
        out.ConnectInput(0, Left, &m);
        if (Right >= 0) out.ConnectInput(1, Right, &m);
        d.Compile();
    }
    // A new value from the constant of the listed input at Position, which must be pushed.
    void Push(size_t Position, float Value)
    {
        TSPConstant* c = pushed.at(Position);
        if (!c) {
            ADD_FAILURE() << "the source at " << Position << " is live";
            return;
        }
        c->ValueText = std::to_string(Value);
        c->PropertiesChanged();
        c->NonCriticalUpdate();
    }
    std::vector<float> Run(int32_t Samples) { return RenderLeft(d, out, Samples); }
    float Last() { return Run(d.RateInfo().BlockLength).back(); }
    std::vector<float> RunRight(int32_t Samples)
    {
        const int32_t block = d.RateInfo().BlockLength;
        std::vector<float> v;
        while (int32_t(v.size()) < Samples) {
            d.Render();
            for (int32_t i = 0; i < block; ++i)
                v.push_back(out.StereoBlock()[2 * i + 1]);
        }
        v.resize(size_t(Samples));
        return v;
    }

    TestDesign d{44100, 64};
    T& m = d.Add<T>();
    TOutPutChannelSum& out = d.Add<TOutPutChannelSum>();
    std::vector<TSPConstant*> pushed;
};

} // namespace spm_test
