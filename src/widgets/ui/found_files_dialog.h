#pragma once

#include <string>
#include <vector>

#include "widgets/ui/kit_form.h"

class TQuickButtonX;
class TQuickLabel;
class TQuickListBox;
class TQuickPanel;

// Lets the user pick the right file when a search for a missing file found several.
class TAForm_FoundFiles : public TQuickForm {
    Q_OBJECT
public:
    explicit TAForm_FoundFiles(QWidget* parent = nullptr);

    void SetFiles(const std::vector<std::string>& files);
    // The selected list entry; empty when nothing is selected.
    void GetSelectedFile(std::string& name) const;

    TQuickPanel* QuickPanel1;
    TQuickLabel* Label1;
    TQuickLabel* Label2;
    TQuickListBox* lbFound;
    TQuickButtonX* Button1;
    TQuickButtonX* Button2;

    void Button1Click();
    void Button2Click();
};

namespace kit {

// Makes the file utilities ask through this dialog when a search finds several files.
void InstallFoundFilesChooser();

} // namespace kit
