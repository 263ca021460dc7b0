#pragma once

// Samples in and out of a bank: audio files decoded into 16-bit samples, samples written as
// wave files with a "smpl" chunk, the scale of all samples, and stereo samples split into
// linked left and right samples (with right-channel zones when asked).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/streams.h"

class TSBSample;
class TSBSamples;
class TSBInstrument;
class TSamplerBank;

namespace smp {

// Decodes fileName into sample and answers its Id, -1 on failure (with the message of the
// failure, none when the decode itself gives nothing). With newId the Id is a new one of
// samples, else id. The sample keeps its previous data when the import fails.
int32_t ImportWave(TSBSample& sample, const TSBSamples& samples, const std::string& fileName, bool newId,
                   bool normalise, int32_t id);
// ImportWave in two steps, so that a bank that plays is held off only for the second: the file
// decoded into a sample of no bank (false, with the message, on failure), then its data taken
// into sample with its Id, which is answered.
bool DecodeWave(TSBSample& decoded, const std::string& fileName, bool normalise);
int32_t TakeWave(TSBSample& sample, TSBSample& decoded, const TSBSamples& samples, bool newId, int32_t id);
// Every value scaled so that the largest magnitude becomes 32767; silence stays.
void NormaliseValues(int16_t* values, uint32_t count);
// The sample as a RIFF/WAVE file with a "smpl" chunk from the stream's position; the bytes
// written.
int64_t WriteWave(const TSBSample& sample, TStream& s);
// WriteWave into a file through the durable writer; 0 when nothing was written.
int64_t SaveWave(const TSBSample& sample, const std::string& path);
// With dialog the user picks the path (starting from path's folder), else path is used; true
// when bytes were written.
bool ExportWave(const TSBSample& sample, bool dialog, const std::string& path);
// ExportWave of the sample with the Id; false when none has it.
bool ExportById(const TSBSamples& samples, int32_t id, bool dialog, const std::string& path);
// The selection dialog over the sample names (the entry at preselect selected): the chosen
// samples in list order; none for an empty list or when cancelled.
std::vector<TSBSample*> SelectSamples(const TSBSamples& samples, int32_t preselect, const std::string& caption);
// "Export Sample/s": the chosen samples, each with its save dialog in list order, until one
// fails or is cancelled. True when any was written.
bool ExportSamples(const TSBSamples& samples, int32_t preselect);
// Asks for a value 1000..32767 and sets every sample's scale to its reciprocal, inside locked
// when given (never while the question is open).
void SetScaleForAll(TSBSamples& samples, const std::function<void(const std::function<void()>&)>& locked = {});
// Splits a sample of two channels into itself (left) and a new right sample; with makeZones
// every zone that plays it gets a right-channel zone. False for nil or a mono sample.
bool SplitStereo(TSamplerBank& bank, TSBSample* sample, bool makeZones);
void SplitAllStereo(TSamplerBank& bank, bool makeZones);
void SplitStereoZone(TSBInstrument& instrument, TSBSample* left, TSBSample* right);

// The window's "Import" command: a file the user picks becomes a new sample (normalised when
// the user says so). banksChanged runs when a sample came in. True when one did.
bool ImportSamples(TSamplerBank& bank, const std::function<void()>& banksChanged);
// A file the user picks replaces the sample's data, keeping its Id; false when it did not.
bool ReplaceSample(TSamplerBank& bank, TSBSample& sample, const std::function<void()>& banksChanged);

// The window's "New": an empty mono sound of 44.1 kHz and 16 bits made in the wave editor; on
// OK its file becomes a new sample. The window's "Edit": the sample at the index written to a
// work file and edited in the wave editor; on OK the edited file replaces its data, keeping
// its Id. banksChanged runs when a sample changed. True when one did; the caller checks that
// editing is allowed now.
bool RecordSample(TSamplerBank& bank, const std::function<void()>& banksChanged);
bool EditSample(TSamplerBank& bank, int32_t index, const std::function<void()>& banksChanged);

} // namespace smp
