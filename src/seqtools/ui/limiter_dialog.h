#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "seqtools/limiter_model.h"
#include "widgets/ui/kit_form.h"

class QCheckBox;
class QComboBox;
class QSpinBox;
class QWidget;

// "Event Limiter": the criteria of one tool, with the presets of every tool.
class TAForm_Limiter : public TQuickForm {
    Q_OBJECT
public:
    explicit TAForm_Limiter(QWidget* parent = nullptr);

    tools::LimiterModel Model;
    QComboBox* cbPresets = nullptr;

    // Opens on the caller's record for a tool: the controls, the caption and the rules.
    void Open(int32_t tool, const LimiterCriteria& record);
    // The controls from and into the model's working record.
    void ShowModel();
    void ReadControls();

private:
    struct Check {
        QCheckBox* Box;
        uint8_t LimiterCriteria::*Flag;
        bool Other; // in the groups notes-only tools switch off
    };
    struct Edit {
        QSpinBox* Box;
        // Filled where each is made.
        std::function<int32_t(const LimiterCriteria&)> Get;
        std::function<void(LimiterCriteria&, int32_t)> Set;
        bool Other;
    };
    QCheckBox* AddCheck(const char* name, const char* caption, uint8_t LimiterCriteria::*flag, bool other);
    template <typename T> QSpinBox* AddEdit(const char* name, T LimiterCriteria::*field, int lo, int hi, bool other);
    // Reads the controls, runs the change and shows the result.
    void Change(const std::function<void()>& change);
    void RefillPresets();

    std::vector<Check> checks_;
    std::vector<Edit> edits_;
    QCheckBox* mci_ = nullptr;
    QCheckBox* randomize_ = nullptr;
};
