/*
 * Empties a combo box and refills it from ShadeListItems in array order.
 */
#include "widgets/ui/shade_list.h"

#include <QtWidgets/QComboBox>

#include "widgets/kit_look.h"

void FillShadeList(QComboBox& combo)
{
    combo.clear();
    for (const char* item : ShadeListItems)
        combo.addItem(QString::fromLatin1(item));
}
