/*
 * Loads the file into a throwaway master and copies its last error when that fails.
 */
#include "rack/design_probe.h"

#include "structure/sp_list.h"
#include "structure/sp_master.h"

bool rack::ReadableDesign(const std::string& FileName, std::string& Error)
{
    TSPMaster probe;
    if (probe.LoadDesignFile(FileName)) return true;
    Error = probe.Root().LastError;
    return false;
}
