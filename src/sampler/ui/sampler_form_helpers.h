#pragma once

// Helpers and constants the sampler window's source files share.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QLabel>
#include <QPainter>
#include <QString>
#include <QWidget>

#include "platform/qt/qt_canvas.h"
#include "sampler/bank_model.h"
#include "sampler/sampler_bank.h"
#include "sampler/zone_commands.h"

namespace smpui::form {

using smp::ZoneLevel;

// Counts a routine that writes controls, so their change events are ignored meanwhile.
class Updating {
public:
    explicit Updating(int32_t& counter) : counter_(counter) { ++counter_; }
    ~Updating() { --counter_; }
    Updating(const Updating&) = delete;
    Updating& operator=(const Updating&) = delete;

private:
    int32_t& counter_;
};

constexpr int32_t kNoteEditMin = -24, kNoteEditMax = 127;
constexpr int32_t kWavePitch = 60;
constexpr int32_t kTagRootKey = 901, kTagLoopType = 902, kTagLoopStart = 903, kTagLoopEnd = 904, kTagScale = 905;

inline QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text = {})
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

inline QString Q(const std::string& s) { return QString::fromStdString(s); }

inline TSBZone* ZoneAt(TSBInstrument* instrument, TSBPreset* preset, int32_t index)
{
    if (preset) return preset->Get(index);
    return instrument ? instrument->Get(index) : nullptr;
}

// The names a selection dialog lists.
inline std::vector<std::string> SampleNames(const TSamplerBank& bank)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < bank.Samples.Count(); ++i)
        names.push_back(bank.Samples.Get(i)->Name());
    return names;
}

inline std::vector<std::string> InstrumentNames(const TSamplerBank& bank)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < bank.Instruments.Count(); ++i)
        names.push_back(bank.Instruments.Get(i)->Name);
    return names;
}

inline int32_t ZoneCount(TSBInstrument* instrument, TSBPreset* preset)
{
    if (preset) return preset->Count();
    return instrument ? instrument->Count() : 0;
}

} // namespace smpui::form

// The wave view's paint box: it fills its scroll box, so the whole sample always fits.
class TSamplerWaveBox : public QWidget {
public:
    using QWidget::QWidget;
    std::function<int32_t(TCanvas&, int32_t, int32_t)> Paint;
    int32_t ScrollRange = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        plat::qt::QtCanvas canvas(painter);
        if (Paint) ScrollRange = Paint(canvas, width(), height());
    }
};
