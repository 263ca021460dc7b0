#pragma once

#include <memory>
#include <string>
#include <vector>

#include "widgets/colour_set.h"
#include "widgets/ui/kit_form.h"

class QLabel;
class QTableWidget;
class TQuickButtonX;
class TQuickLabel;
class TQuickPanel;

// The "Environment Colors" editor: pick a facet, then a named colour for it. Edits go live
// into GlobalColors; Cancel (or the close box) restores the colours in use when it opened.
class TAForm_Colors : public TQuickForm {
    Q_OBJECT
public:
    explicit TAForm_Colors(QWidget* parent = nullptr);
    ~TAForm_Colors() override;

    void FillColorList();
    void facetgridSelectCell(int32_t row);
    void sg1SelectCell(int32_t row);
    // The colour name marked in the palette; empty until one is picked.
    const std::string& CurrentName() const { return currentName_; }
    const TMirelColors& Backup() const { return *backup_; }

    TQuickPanel* QuickPanel1;
    TQuickLabel* Label1;
    TQuickLabel* Label2;
    QLabel* Image1;
    QTableWidget* facetgrid;
    QTableWidget* sg1;
    TQuickButtonX* btnOk;
    TQuickButtonX* btnCancel;
    TQuickButtonX* btnHelp;
    TQuickButtonX* Button2;

    void reject() override;

private:
    void RefreshPalette();
    int32_t RowOfName(const std::string& name) const;

    std::vector<std::string> names_;
    std::unique_ptr<TMirelColors> backup_;
    std::string currentName_;
};

namespace kit {

// Makes TMirelColors::Edit show this editor.
void InstallColourEditor();

} // namespace kit
