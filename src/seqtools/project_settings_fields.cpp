/*
 * Converts between the bytes of a project settings record and an array of int32_t control values,
 * driven by the kPsetControls table. Each row gives a byte offset and a width, and value i belongs
 * to row i. The model edits only this array: loading defaults or the original settings replaces
 * Values, and the song's record changes when Ok stores them.
 */
#include "seqtools/project_settings_fields.h"

#include <utility>

#include "song/sequencer.h"

namespace tools {

PsetValues LoadPsetControls(const TProjectSettings& record)
{
    PsetValues values{};
    for (size_t i = 0; i < kPsetControls.size(); ++i) {
        const PsetControl& c = kPsetControls[i];
        switch (c.Width) {
        case PsetWidth::Flag:
            values[i] = record.Byte(c.Offset) != 0;
            break;
        case PsetWidth::U8:
            values[i] = record.Byte(c.Offset);
            break;
        case PsetWidth::S8:
            // The cast restores the sign: a transpose byte of 244 reads as -12.
            values[i] = int8_t(record.Byte(c.Offset));
            break;
        case PsetWidth::U16:
            // Without the cast a stored 32768, the highest MMC unit in the table, would read as
            // -32768.
            values[i] = uint16_t(record.Int16(c.Offset));
            break;
        case PsetWidth::S16:
            values[i] = record.Int16(c.Offset);
            break;
        case PsetWidth::S32:
            values[i] = record.Int32(c.Offset);
            break;
        }
    }
    return values;
}

void StorePsetControls(const PsetValues& values, TProjectSettings& record)
{
    for (size_t i = 0; i < kPsetControls.size(); ++i) {
        const PsetControl& c = kPsetControls[i];
        int32_t v = values[i];
        // Comparing the index works because the table rows stand in PsetIndex order. Only the
        // local value changes, so the caller's array keeps its own.
        if (i == psClockSource && v > 1) v = 0;
        switch (c.Width) {
        case PsetWidth::Flag:
            record.SetByte(c.Offset, v != 0);
            break;
        case PsetWidth::U8:
        case PsetWidth::S8:
            // Keeps the low eight bits, so -12 is stored as 244 and the signed read brings it
            // back.
            record.SetByte(c.Offset, uint8_t(v));
            break;
        case PsetWidth::U16:
        case PsetWidth::S16:
            record.SetInt16(c.Offset, int16_t(uint16_t(v)));
            break;
        case PsetWidth::S32:
            record.SetInt32(c.Offset, v);
            break;
        }
    }
}

// Keeps a reference to the record, which must outlive the model.
ProjectSettingsModel::ProjectSettingsModel(TProjectSettings& record, std::string defaultFile)
    : Values(LoadPsetControls(record)), record_(record), defaultFile_(std::move(defaultFile))
{
}

bool ProjectSettingsModel::SetAsDefault() const
{
    // Works on a copy, so saving a default leaves the song's own record untouched.
    TProjectSettings saved = record_;
    StorePsetControls(Values, saved);
    return TSequencer::SaveDefaultProjectSettings(saved, defaultFile_);
}

void ProjectSettingsModel::LoadDefault()
{
    TProjectSettings read;
    TSequencer::LoadDefaultProjectSettings(read, defaultFile_);
    Values = LoadPsetControls(read);
}

void ProjectSettingsModel::Original()
{
    // Builds the settings in a temporary record, so neither the song nor the default file is
    // involved.
    TProjectSettings built;
    InitProjectSettings(built);
    Values = LoadPsetControls(built);
}

} // namespace tools
