/*
 * Builds the table of interface texts once and hands it out in two ways: UserInterfaceTexts gives
 * the table itself, open to changes, and UserInterfaceText gives one entry with a range check.
 * Callers address texts by position, so the order of the entries is part of the interface. Both
 * ways reach the same static table, so a changed text is seen by later reads.
 */
#include "widgets/ui_texts.h"

namespace {

TUserInterfaceTexts MakeTexts()
{
    // An entry put in the middle shifts the index of each one after it, and with them the numbers
    // in kCopies. Too many entries do not compile, but too few leave empty texts at the end.
    TUserInterfaceTexts t = {
        "Warning",
        "Error",
        "Information",
        "Confirm",
        "&Yes",
        "&No",
        "OK",
        "Cancel",
        "&Help",
        "No help available",
        "Help",
        "&Abort",
        "&Retry",
        "&Ignore",
        "&All",
        "N&o to All",
        "Yes to &All",
        "&Close",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "", // 18..26: copies, below
        "The specified directory does not exist. Create it?",
        "Select Directory",
        "Unable to create directory",
        "Directory &Name:",
        "D&rives:",
        "&Directories:",
        "&Files: (*.*)",
        "Ne&twork...",
        "Read-Only",
        "Hidden",
        "System",
        "Archive",
        "Name",
        "Size",
        "Type",
        "Date Modified",
        "Attributes",
        "Open File",
        "Add File",
        "Select All",
        "Delete",
        "Delete Selected",
        "Save",
        "Open",
        "Upload",
        "%d bytes of %d",
        "Reading reply from ",
        "remaining overall",
        "remaining for item",
        "Uploading field %d of %d ( %d file/s : %d field/s )",
        "Uploading field: %s",
        "Uploading file: %s",
        "Total bytes done %d of %d",
        "Unknown time remaining",
        "Cancelled",
        "Request Sent",
        "Request Not Sent",
        "Progress",
        "Initializing",
        "Searching",
        "Downloading",
        "Uploading",
        "Preparing Request",
        "Sending Request",
        "Opening File",
        "Found %d files",
        "If any of the files exist on the server, would you like to overwrite them?",
        "Upload Failed!",
        "Would you like to try the alternative upload URL?",
        "Some or all of the files did not upload!",
        "Would you like to be redirected to a page containing the upload details?",
        "Recurse sub-folders for %s ?",
        "Select files to upload",
        // The backslash and n stand in the text as two characters.
        "You are trying to add more than the allowed number of files, not all of them will be uploaded.\\nContinue?",
        "Adding files - please wait...",
        "Adding %s",
        "Will not add %s",
        "Uploader : %d Files , Total Size is %s bytes ...",
        "Updating files list , Please wait ...",
        "Add folder...",
        "Remove file/s?",
    };
    struct Copy {
        int32_t to, from;
    };
    // Each source lies below 18 and each target from 18 to 26, so the order of copying does not
    // matter. Entry 18, for example, becomes "OK" from entry 6. These are separate strings:
    // changing entry 6 later leaves 18 as it was.
    constexpr Copy kCopies[] = {{18, 6}, {19, 7}, {20, 4}, {21, 5}, {22, 8}, {23, 13}, {24, 12}, {25, 11}, {26, 14}};
    for (const Copy& c : kCopies)
        t[c.to] = t[c.from];
    return t;
}

} // namespace

TUserInterfaceTexts& UserInterfaceTexts()
{
    static TUserInterfaceTexts texts = MakeTexts();
    return texts;
}

const std::string& UserInterfaceText(int32_t index)
{
    // Static, so the reference returned for an index such as -1 or 88 stays valid after the call.
    static const std::string empty;
    if (index < 0 || index >= kUserInterfaceTextCount) return empty;
    return UserInterfaceTexts()[index];
}
