#include "foundation/global_section.h"

TCriticalSection GlobalSection;
TCriticalSection VSTHostSection;

void InitGlobalSections() {}

void FinalizeGlobalSections() {}
