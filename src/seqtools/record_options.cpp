/*
 * Holds one settings object for the whole process, fills it from the settings file and writes the
 * dialog's choices back to both. The dialog shows the rows of RecordSourceItems, where row 0
 * records no audio and row n stands for sources[n - 1]. ChooserStart, LatencyOptionShown and
 * StoreRecordChoices rely on that shift, so they need the same source list the rows were built
 * from. The folder and the chosen source go into the settings object but get no key in the
 * section.
 */
#include "seqtools/record_options.h"

#include "foundation/file_utils.h"
#include "foundation/settings.h"

namespace tools {

AudioRecordSettings& RecordSettings()
{
    // Built on the first call and returned by reference, so a change made through one caller is
    // seen by the others.
    static AudioRecordSettings settings;
    return settings;
}

void LoadRecordOptions()
{
    AudioRecordSettings& s = RecordSettings();
    s.Prefix = IniReadStr(kRecordSection, "FILENAMEPREFIX", s.Prefix);
    s.PrefixOption = uint8_t(IniReadInt(kRecordSection, "PREFIXOPTION", s.PrefixOption));
    s.Channels = uint8_t(IniReadInt(kRecordSection, "CHANNELS", s.Channels));
    s.Bits = uint8_t(IniReadInt(kRecordSection, "BITS", s.Bits));
    s.Normalize = IniReadBool(kRecordSection, "NORMALIZE", s.Normalize);
    s.ResetRecordSource = IniReadBool(kRecordSection, "RESETRECORDSOURCE", s.ResetRecordSource);
    s.AdjustPluginLatency = IniReadBool(kRecordSection, "ADJUSTPLUGINLATENCY", s.AdjustPluginLatency);
}

std::vector<std::string> RecordSourceItems(const TXRecordSources& sources)
{
    std::vector<std::string> items{kJustMidiItem};
    for (const TXRecordSource& s : sources)
        items.push_back(s.Name);
    return items;
}

int32_t ChooserStart(int32_t index, const TXRecordSources& sources)
{
    // An index equal to the source count is valid because of the extra first row: with 3 sources,
    // 0 to 3 are kept and 4 becomes 0.
    return index < 0 || index > int32_t(sources.size()) ? 0 : index;
}

bool LatencyOptionShown(bool hasSoundInput, int32_t item, const TXRecordSources& sources)
{
    // The range test must stay ahead of the subscript, since row 0 would otherwise read before the
    // first source.
    return hasSoundInput && item >= 1 && item <= int32_t(sources.size()) &&
           sources[size_t(item - 1)].Kind == kProviderSourceKind;
}

void StoreRecordChoices(const RecordChoices& c, const TXRecordSources& sources)
{
    AudioRecordSettings& s = RecordSettings();
    s.RecordFolder = fnd::TrimBlanks(c.Folder);
    // A folder of blanks only is empty after trimming and creates nothing.
    if (!s.RecordFolder.empty()) fnd::ForceFolders(s.RecordFolder);
    s.DefaultSourceIndex = c.SourceItem;
    // Row 0 or a row past the list stores an empty source, while the index above keeps the row as
    // given.
    s.DefaultSource = c.SourceItem >= 1 && c.SourceItem <= int32_t(sources.size()) ? sources[size_t(c.SourceItem - 1)]
                                                                                   : TXRecordSource{};
    // A hidden option is stored as off, even if its box was left ticked.
    s.AdjustPluginLatency = c.LatencyShown && c.AdjustPluginLatency;
    s.Channels = c.Channels;
    s.Bits = c.Bits;
    s.Normalize = c.Normalize;
    s.ResetRecordSource = c.ResetRecordSource;
    s.Prefix = fnd::TrimBlanks(c.Prefix);
    // The fallback comes before the writes, so the file gets the default prefix instead of an
    // empty one.
    if (s.Prefix.empty()) s.Prefix = kDefaultPrefix;
    s.PrefixOption = c.PrefixOption;
    IniWriteInt(kRecordSection, "PREFIXOPTION", s.PrefixOption);
    IniWriteStr(kRecordSection, "FILENAMEPREFIX", s.Prefix);
    IniWriteInt(kRecordSection, "CHANNELS", s.Channels);
    IniWriteInt(kRecordSection, "BITS", s.Bits);
    IniWriteBool(kRecordSection, "NORMALIZE", s.Normalize);
    IniWriteBool(kRecordSection, "ADJUSTPLUGINLATENCY", s.AdjustPluginLatency);
    IniWriteBool(kRecordSection, "RESETRECORDSOURCE", s.ResetRecordSource);
}

} // namespace tools
