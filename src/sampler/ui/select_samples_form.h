#pragma once

// "Select Samples": a list of names of which the user picks one or more.

#include <cstdint>
#include <string>
#include <vector>

#include "widgets/ui/kit_form.h"

class QListWidget;
class QPushButton;

class TAForm_Samples : public TQuickForm {
public:
    explicit TAForm_Samples(QWidget* parent = nullptr);

    void SetNames(const std::vector<std::string>& names);
    // The chosen entries in list order.
    std::vector<int32_t> Selected() const;
    QListWidget* List() const { return lbSamples; }
    // OK only with a selection; otherwise the notice and the dialog stays.
    void OkBtnClick();

private:
    QListWidget* lbSamples;
};

namespace smpui {
// The dialog with its caption (when given) over the names, the entry at preselect selected when
// it exists: the chosen entries, none when cancelled.
std::vector<int32_t> SelectSamples(const std::string& caption, const std::vector<std::string>& names, int32_t preselect,
                                   QWidget* parent);
} // namespace smpui
