// The wave editor's edit commands: parameters, undo steps and the fades, speed and repeat.
#include "audiofiles/edit_commands.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <vector>

#include "audiofiles/document_undo.h"
#include "audiofiles/file_hooks.h"
#include "audiofiles/wave_document.h"
#include "audiofiles/wave_options.h"
#include "foundation/audio_folder.h"
#include "foundation/post_back.h"
#include "foundation/settings.h"
#include "foundation/stream_helpers.h"
#include "foundation/unique_file.h"
#include "foundation/wave_format.h"
#include "platform/path_lookup.h"
#include "platform/user_interface.h"

namespace files {

namespace {

// Runs the wave editor's commands: it checks the selection, asks for parameters, and records undo
// steps around the edits. RunWaveCommand acts at once on most commands, but posts a request code
// for the clipboard, delete and revert ones, which HandleCommandRequest carries out later. Most
// edits pass through Undoable, whose step is begun before the audio changes and added only on
// success. Fades, speed and repeat are built here from the document's own operations, and
// InstallEditCommands also hooks them up so that ReplayUndoStep can run them again without
// recording new steps.
constexpr const char* kSection = "Ferrolyn";
constexpr const char* kSelectMessage = "Select at least a part of the wave before editing";

// Filled in through CurrentEditDialogs. While an entry is empty, the command that needs it returns
// false and edits nothing.
EditDialogs gDialogs;

// Widened to signed 64 bits, so that differences and clamping at 0 work without unsigned
// wraparound.
int64_t SelStart(TWaveFile& d) { return int64_t(d.FSelStart.load()); }
int64_t SelEnd(TWaveFile& d) { return int64_t(d.FSelEnd.load()); }

// The common protocol: a step when audio undo is on, redo data, the edit, the step kept on success.
bool Undoable(TWaveFile& d, const char* caption, int16_t kind, const std::function<bool(TundoRedo* step)>& edit,
              const std::function<void(TStream& redo)>& redoData = {})
{
    // Stays null while audio undo is off, so an edit callback that uses its step must test it
    // first.
    std::unique_ptr<TundoRedo> step;
    if (WaveOptions().AudioUndoEnabled) {
        // Must come before the edit, because BeginUndo copies the selected frames as they still
        // are. The redo data follows the head that BeginUndo wrote, which is where the replay
        // looks for it.
        step = d.BeginUndo(caption, kind);
        if (redoData) redoData(*step->RedoStream);
    }
    // Returning here destroys the step, so a failed edit leaves no entry in the undo list.
    if (!edit(step.get())) return false;
    d.AddUndo(std::move(step));
    return true;
}

// Reads an integer the user typed; 0 when unreadable, as the number conversion of the input box.
int32_t TextToInt(const std::string& text)
{
    try {
        // A leading number is enough: "12ms" gives 12, while "ms" or a number too large for an int
        // throws and gives 0.
        return std::stoi(text);
    } catch (...) {
        return 0;
    }
}

// An input box whose value lives in the settings; false when cancelled.
bool AskStoredInt(const char* caption, const char* prompt, const char* key, const char* def, int32_t low, int32_t high,
                  int32_t& value)
{
    std::string text = IniReadStr(kSection, key, def).substr(0, 255);
    if (!AskText(caption, prompt, text)) return false;
    // Out-of-range input is pulled in rather than refused. With limits 1..400, 900 becomes 400 and
    // unreadable text becomes 1. The clamped value is stored, so the next box opens with a valid
    // one.
    value = std::clamp(TextToInt(text), low, high);
    IniWriteStr(kSection, key, std::to_string(value));
    return true;
}

// The region's frames through f(values, frames, firstFrame), 8192 frames at a time.
bool ForEachBlock(TWaveFile& d, int64_t start, int64_t end,
                  const std::function<void(float* values, int32_t frames, int64_t first)>& f)
{
    const int32_t ch = d.Channels();
    std::vector<float> floats(size_t(kSampleBlockFrames) * size_t(ch));
    // Scratch space for the document's raw samples, with room for 4 bytes per sample.
    std::vector<uint8_t> bytes(size_t(kSampleBlockFrames) * size_t(ch) * 4);
    for (int64_t p = start; p < end; p += kSampleBlockFrames) {
        // The last block may be short: 20000 frames go as 8192, 8192 and 3616. An empty or
        // reversed region runs no block and still returns true.
        const int32_t n = int32_t(std::min<int64_t>(kSampleBlockFrames, end - p));
        d.ReadFloats(floats.data(), bytes.data(), p, n);
        // The callback gets the offset from the region's start, not the file position, which lets
        // a fade work out its gain across blocks.
        f(floats.data(), n, p - start);
        d.WriteFloats(floats.data(), bytes.data(), p, n);
    }
    return true;
}

// A temporary file in the audio temp folder, deleted when it goes.
struct TempFile {
    // The handle is closed at once because the file is then opened by name, by CopyToFile and by
    // the streams below. Only the name and the deletion at the end of the scope are needed from
    // it.
    explicit TempFile(const char* prefix) : file(AudioTempFolder, prefix, ".wav") { file.Close(); }
    const std::string& Name() const { return file.Name(); }
    fnd::WorkFile file;
};

// Copies bytes [from, to) of one stream to the end of another; false when short.
bool CopyBytes(TStream& in, int64_t from, int64_t to, TStream& out)
{
    std::vector<uint8_t> buf(1024);
    // Only the input is positioned here. The output is written from where it stands, so the caller
    // must place it first, as RepeatRegion does with its seek to the end.
    in.Seek(from, soBeginning);
    for (int64_t p = from; p < to;) {
        // 2500 bytes go as 1024, 1024 and 452. A short read or write stops the copy, leaving the
        // earlier pieces in the output.
        const int64_t want = std::min<int64_t>(int64_t(buf.size()), to - p);
        if (in.Read(buf.data(), want) != want || out.Write(buf.data(), want) != want) return false;
        p += want;
    }
    return true;
}

bool FadeCommand(TWaveFile& d)
{
    // Two pairs of start and end gain, one per channel. The dialog opens with a fade from full
    // level to silence on both.
    float levels[4] = {1.0f, 0.0f, 1.0f, 0.0f};
    if (!gDialogs.Fade || !gDialogs.Fade(d, levels)) return false;
    return Undoable(
        d, "Fade", kUndoFade, [&](TundoRedo*) { return FadeRegion(d, SelStart(d), SelEnd(d), levels); },
        [&](TStream& s) {
            for (float v : levels)
                WriteFloat(s, v);
        });
}

bool ScaleCommand(TWaveFile& d, int32_t mode)
{
    float left = 1.0f, right = 1.0f;
    if (!gDialogs.Scale || !gDialogs.Scale(d, mode, left, right)) return false;
    // The mode indexes both tables and picks the operation below, so all three must keep the same
    // order and the mode must be 0, 1 or 2.
    static const char* const kCaptions[] = {"Quantize", "Scale Amplitude", "Add Noise"};
    static const int16_t kKinds[] = {kUndoQuantize, kUndoScale, kUndoAddNoise};
    UpdateBracket bracket(d);
    return Undoable(
        d, kCaptions[mode], kKinds[mode],
        [&](TundoRedo*) {
            const int64_t s = SelStart(d), e = SelEnd(d);
            return mode == 0   ? d.Quantize(s, e, left, right)
                   : mode == 1 ? d.ScaleAmplitude(s, e, left, right)
                               : d.AddNoise(s, e, left, right);
        },
        [&](TStream& s) {
            // The replay reads these two floats in this order and passes them to the same
            // operation.
            WriteFloat(s, left);
            WriteFloat(s, right);
        });
}

bool CropCommand(TWaveFile& d)
{
    const int64_t s = SelStart(d), e = SelEnd(d), length = d.FrameCount();
    const bool ok = Undoable(d, "Crop Selection", kUndoCrop, [&](TundoRedo* step) {
        if (step) {
            // BeginUndo copies no frames for a crop, so the parts to be dropped are saved here
            // before the edit. The end is clamped because a selection may reach past the last
            // frame.
            const int64_t e2 = std::min(e, length);
            // All four bounds are written even when a part is empty, since the replay always reads
            // four. A crop of 1000 frames to 0..700 stores 0, 0, 700, 1000 and fills only the
            // second file.
            WriteInt32(*step->UndoStream, 0);
            WriteInt32(*step->UndoStream, int32_t(s));
            if (s > 0) d.CopyToStream(*step->UndoFiles[0], 0, s);
            WriteInt32(*step->UndoStream, int32_t(e2));
            WriteInt32(*step->UndoStream, int32_t(length));
            if (e2 < length) d.CopyToStream(*step->UndoFiles[1], e2, length);
        }
        return d.CropSelection(s, e);
    });
    // The old selection refers to positions before the crop, so the remaining audio is selected as
    // a whole.
    if (ok) d.SelectAll();
    d.Repaint();
    return ok;
}

bool SpeedCommand(TWaveFile& d)
{
    std::string text = "1";
    if (!AskText("Speed", "Enter speed ( 0.25 - 4 )", text)) return false;
    double speed = 0.0;
    try {
        speed = std::stod(text);
    } catch (...) {
    }
    // Clamping would let a NaN through unchanged. Unreadable, infinite and NaN input all become 0
    // here and end up as the lowest speed, 0.25.
    if (!std::isfinite(speed)) speed = 0.0;
    speed = std::clamp(speed, 0.25, 4.0);
    // ChangeSpeed takes a length factor, the inverse of the speed: speed 2 gives 0.5, half as many
    // frames.
    return ChangeSpeed(d, SelStart(d), SelEnd(d), float(1.0 / speed), true);
}

bool RepeatCommand(TWaveFile& d)
{
    std::string text = IniReadStr(kSection, "REPEATCMDCOUNT", "1").substr(0, 255);
    if (!AskText("Repeat Count", "Enter repeat count", text)) return false;
    int32_t count = TextToInt(text);
    // Zero, negative and unreadable counts become 1 before the value is stored, as RepeatRegion
    // refuses a count below 1.
    if (count <= 0) count = 1;
    IniWriteStr(kSection, "REPEATCMDCOUNT", std::to_string(count));
    const int64_t s = SelStart(d), e = SelEnd(d);
    UpdateBracket bracket(d);
    return Undoable(
        d, "Repeat", kUndoRepeat, [&](TundoRedo* step) { return RepeatRegion(d, s, e, count, step); },
        [&](TStream& st) { WriteInt32(st, count); });
}

bool XFadeCommand(TWaveFile& d)
{
    int32_t smoothness = 0;
    if (!AskStoredInt("XFade Loop", "Enter smoothness: 0..9", "XFADELOOPX", "1", 0, 9, smoothness)) return false;
    // For a selection ending at 200, the check below needs at least 217 frames, as 200 + 16 must
    // be less than the length. This also keeps the 14 extra frames that BeginUndo saves inside the
    // file.
    const uint64_t s = d.FSelStart.load(), e = d.FSelEnd.load(), length = uint64_t(d.FrameCount());
    // Written without subtraction: a reversed selection or a file under 16 frames fails too.
    if (!(e > s + 16 && e + 16 < length && s > 16)) {
        ShowInfoMessage("Make sure the selection is longer than 16 samples, and that there is 16 samples after the "
                        "selection end in the wave, and that the selection starts a little way into the wave");
        return false;
    }
    UpdateBracket bracket(d);
    return Undoable(
        d, "XFade Loop", kUndoXFadeLoop, [&](TundoRedo*) { return d.XFadeLoop(int64_t(s), int64_t(e), smoothness); },
        [&](TStream& st) { WriteInt32(st, smoothness); });
}

// Does not use Undoable, because the redo data is the loop table as it stands after the edit,
// while Undoable writes redo data before it.
bool LoopCommand(TWaveFile& d, bool set)
{
    if (d.FSelStart.load() == d.FSelEnd.load()) return false;
    UpdateBracket bracket(d, true);
    std::unique_ptr<TundoRedo> step;
    if (WaveOptions().AudioUndoEnabled) {
        step = d.BeginUndo(set ? "Set Sample Loop" : "Clear Sampler Info", set ? kUndoSetLoop : kUndoClearSampler);
        // The table before the change goes to the undo stream and the one after it to the redo
        // stream. The replay then only has to load one of them, whether the loop was set or
        // cleared.
        d.Info().WriteSampleLoops(*step->UndoStream);
    }
    if (set)
        d.Info().SetLoop(d.FSelStart, d.FSelEnd);
    else
        d.Info().ClearLoops();
    if (step) d.Info().WriteSampleLoops(*step->RedoStream);
    d.FlushDirect(false);
    d.Changed(true);
    d.AddUndo(std::move(step));
    return true;
}

bool SelectLoop(TWaveFile& d)
{
    UpdateBracket bracket(d, true);
    // Both tests are needed: the flag says whether loops count, and the list must have an entry
    // for the access to its first element below.
    if (!d.Info().HasLoops || d.Info().Loops.empty()) {
        ShowInfoMessage("No loop is defined for the sample. Use the mark loop button to create the loop for the audio "
                        "file.");
        return false;
    }
    d.SetSelection(d.Info().Loops[0].Start, d.Info().Loops[0].End);
    d.Changed(true);
    return true;
}

bool PasteCommand(TWaveFile& d)
{
    uint8_t mode = kPasteInsert;
    bool normalize = false;
    // The clipboard is a file on disk that can vanish after the copy, so a remembered name is not
    // enough.
    if (ClipboardAudioFile.empty() || !plat::FileExists(ClipboardAudioFile)) {
        ShowInfoMessage("The clipboard holds no audio to paste.");
        return false;
    }
    if (!gDialogs.PasteOptions || !gDialogs.PasteOptions(mode, normalize)) return false;
    return Undoable(d, "Paste", kUndoPaste, [&](TundoRedo* step) {
        // PasteFile gets the step because BeginUndo saves no frames for a paste. The replay
        // expects the paste mode and the affected range in the streams.
        return d.PasteFile(d.GetEditPosition(), mode, ClipboardAudioFile, step, nullptr, normalize);
    });
}

bool ConvertFormatCommand(TWaveFile& d)
{
    // A copy for the hook to edit, so the document keeps its format if the user cancels.
    TWaveFormatEx format = d.Info().FileFormat;
    bool converted = false;
    if (Hooks().ConvertFormat && Hooks().ConvertFormat(format) &&
        (!WaveOptions().AudioUndoEnabled || ConfirmYesNo("No Undo for that function. Continue?"))) {
        UpdateBracket bracket(d);
        d.FreeEffectHost();
        // Saved frames and stored positions belong to the old format and could not be replayed
        // after the conversion, so the history goes first. The question above warns of this when
        // undo is on.
        d.Undo().Clear();
        converted = d.ConvertFormat(format);
        if (converted) d.Changed(true);
    }
    d.NotifyManager();
    return converted;
}

bool CopyExtract(TWaveFile& d)
{
    if (!gDialogs.OpenExtract) return false;
    std::string name;
    try {
        // Unlike a TempFile, this file is not deleted on return, since OpenExtract receives only
        // its name and needs the file to exist.
        name = fnd::CreateUniqueFile(AudioTempFolder, "Untitled", ".wav", 1);
    } catch (const EStreamError& e) {
        ShowErrorMessage(e.what());
        return false;
    }
    if (!d.CopyToFile(name, SelStart(d), SelEnd(d))) return false;
    gDialogs.OpenExtract(name);
    return true;
}

// Whether the command needs a selection check, and whether it demands a non-empty range.
struct CheckRule {
    bool check, range;
};

CheckRule RuleOf(WaveCommand c)
{
    switch (c) {
    case WaveCommand::ScaleAmplitude:
    case WaveCommand::Crop:
    case WaveCommand::Trim:
    case WaveCommand::SaveLoop:
    case WaveCommand::ClearLoop:
        return {true, true};
    case WaveCommand::SelectAll:
    case WaveCommand::SelectLoop:
    case WaveCommand::Revert:
    case WaveCommand::ConvertFormat:
        return {false, false};
    // A command not listed above is refused during playback or recording but accepts an empty
    // selection.
    default:
        return {true, false};
    }
}

} // namespace

EditDialogs& CurrentEditDialogs() { return gDialogs; }

// Playback, recording and a missing but required range all lead to the same message and a refusal.
bool CheckSelection(TWaveFile& d, bool needRange)
{
    if (d.Playing() || d.Recording() || (needRange && d.FSelStart.load() == d.FSelEnd.load())) {
        ShowInfoMessage(kSelectMessage);
        return false;
    }
    return true;
}

bool FadeRegion(TWaveFile& d, int64_t start, int64_t end, const float levels[4])
{
    const int32_t ch = d.Channels();
    // The levels hold pairs for two channels only, so a third channel would read past the array.
    if (ch < 1 || ch > 2) return false;
    UpdateBracket bracket(d);
    start = std::max<int64_t>(start, 0);
    end = std::min(end, d.FrameCount());
    // At least 1, so that an empty region cannot cause a division by zero.
    const double length = double(std::max<int64_t>(end - start, 1));
    ForEachBlock(d, start, end, [&](float* v, int32_t n, int64_t first) {
        for (int32_t i = 0; i < n; ++i) {
            // Runs from 0 to just below 1, so the end level itself is not reached: fading 4 frames
            // from 1 to 0 gives gains 1, 0.75, 0.5 and 0.25.
            const double k = double(first + i) / length;
            for (int32_t c = 0; c < ch; ++c) {
                const float a = levels[2 * c], b = levels[2 * c + 1];
                v[i * ch + c] = float(double(v[i * ch + c]) * (a + (b - a) * k));
            }
        }
    });
    d.Changed(true);
    return true;
}

bool FadeIn(TWaveFile& d, int64_t start, int64_t end)
{
    static const float kIn[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    return FadeRegion(d, start, end, kIn);
}

bool FadeOut(TWaveFile& d, int64_t start, int64_t end)
{
    static const float kOut[4] = {1.0f, 0.0f, 1.0f, 0.0f};
    return FadeRegion(d, start, end, kOut);
}

// Changes the length by resampling to another rate and then labelling the result with the
// document's own rate. At 44100 and factor 0.5 the target rate is 22050, which yields about half
// the frames, and these play in half the time at 44100. The pitch moves with the speed.
bool ChangeSpeed(TWaveFile& d, int64_t start, int64_t end, float factor, bool withUndo)
{
    start = std::max<int64_t>(start, 0);
    end = std::min(end, d.FrameCount());
    // Written as a negation so that a NaN factor is refused as well.
    if (end <= start || !(factor > 0.0f)) return false;
    UpdateBracket bracket(d);
    try {
        // In turn, the region as it is, the resampled audio, and that audio under the document's
        // format. All three are deleted on every way out.
        TempFile original("temp"), converted("temp"), pasted("temp");
        if (!d.CopyToFile(original.Name(), start, end)) return false;
        TAudioFileInfo info;
        info.OpenFile(original.Name());
        info.FreeReader();
        if (!info.Valid) return false;
        const TWaveFormatEx& own = d.Info().WaveFormat;
        TWaveFormatEx target = own;
        target.nSamplesPerSec = uint32_t(std::lround(double(own.nSamplesPerSec) * factor));
        // Must follow the new rate, or the format handed to the converter would contradict itself.
        target.nAvgBytesPerSec = target.nSamplesPerSec * target.nBlockAlign;
        if (target.nSamplesPerSec == 0 || !ConvertWaveFile(original.Name(), converted.Name(), info.DataOffset,
                                                           info.DataEnd, own, target, false, false))
            return false;
        // The resampled frames, headed by the document's own format so they play at its rate.
        TAudioFileInfo out;
        out.OpenFile(converted.Name());
        out.FreeReader();
        if (!out.Valid) return false;
        {
            // The inner scope closes both streams, so the finished file is complete before
            // PasteFile opens it by name.
            TFileStream in(converted.Name(), fmOpenRead);
            TFileStream dst(pasted.Name(), fmOpenWrite);
            const int64_t bytes = out.DataEnd - out.DataOffset;
            const TWaveHeader header = WaveHeaderFor(own, uint32_t(bytes));
            dst.WriteBuffer(header.data(), int64_t(header.size()));
            if (!CopyBytes(in, out.DataOffset, out.DataEnd, dst)) return false;
        }
        // Begun only after the conversion has worked, so most failures create no step, but before
        // DeleteRegion, while the original frames can still be copied.
        std::unique_ptr<TundoRedo> step;
        if (withUndo && WaveOptions().AudioUndoEnabled) step = d.BeginUndo("Speed", kUndoSpeed);
        if (!d.DeleteRegion(start, end, false)) return false;
        // PasteFile reports here where the new frames landed. Undo deletes exactly this range, as
        // the resampled count is not worked out here.
        int64_t range[2] = {start, start};
        if (!d.PasteFile(start, kPasteInsert, pasted.Name(), nullptr, range, false)) {
            // The region was deleted already: put the original frames back.
            d.PasteFile(start, kPasteInsert, original.Name(), nullptr, nullptr, false);
            return false;
        }
        if (step) {
            // Redo needs only the factor, while undo needs the range, start before end.
            WriteFloat(*step->RedoStream, factor);
            WriteInt32(*step->UndoStream, int32_t(range[0]));
            WriteInt32(*step->UndoStream, int32_t(range[1]));
        }
        d.Repaint();
        d.AddUndo(std::move(step));
        return true;
    } catch (const EStreamError& e) {
        ShowErrorMessage(e.what());
        return false;
    }
}

bool RepeatRegion(TWaveFile& d, int64_t start, int64_t end, int32_t count, TundoRedo* step)
{
    start = std::max<int64_t>(start, 0);
    end = std::min(end, d.FrameCount());
    if (end <= start || count <= 0) return false;
    plat::ProgressStep progress(0, "", "Repeat", "Working...", 250);
    if (step) {
        // The copies go in right after the region. Repeating 100..150 three times stores 150..300,
        // the range that undo deletes. The step is null during a redo, which already has its
        // range.
        WriteInt32(*step->UndoStream, int32_t(end));
        WriteInt32(*step->UndoStream, int32_t(end + int64_t(count) * (end - start)));
    }
    try {
        TempFile repeater("repeater");
        if (!d.CopyToFile(repeater.Name(), start, end)) return false;
        // The file holds one copy already, so only count - 1 more are appended and a count of 1
        // needs no header change.
        if (count > 1) {
            TAudioFileInfo info;
            info.OpenFile(repeater.Name());
            info.FreeReader();
            if (!info.Valid) return false;
            TFileStream f(repeater.Name(), fmOpenReadWrite);
            // Fixed before the file grows, so each pass appends the first copy alone and not
            // everything added so far.
            const int64_t initialEnd = info.DataEnd;
            for (int32_t i = 1; i < count; ++i) {
                // Appends from a second handle: the file grows while it is read.
                TFileStream in(repeater.Name(), fmOpenRead);
                f.Seek(0, soEnd);
                if (!CopyBytes(in, info.DataOffset, initialEnd, f)) return false;
            }
            const int64_t size = f.Size();
            // The appended bytes do not count until the header says so. The data size stands 4
            // bytes before the data, and the RIFF size at offset 4 leaves out the first 8 bytes.
            // With a 44-byte header and 2000 bytes of data, the two fields become 2000 and 2036.
            f.Seek(info.DataOffset - 4, soBeginning);
            WriteUInt32(f, uint32_t(size - info.DataOffset));
            f.Seek(4, soBeginning);
            WriteUInt32(f, uint32_t(size - 8));
        }
        // All copies go in with one insert, so a failure here does not leave just some of them in
        // the document.
        if (!d.PasteFile(end, kPasteInsert, repeater.Name(), nullptr, nullptr, false)) return false;
    } catch (const EStreamError& e) {
        ShowErrorMessage(e.what());
        return false;
    }
    d.Changed(true);
    d.RefreshAfterEdit();
    return true;
}

bool RunWaveCommand(TWaveFile& d, WaveCommand c)
{
    const CheckRule rule = RuleOf(c);
    if (rule.check && !CheckSelection(d, rule.range)) return false;
    // Read once for the commands run directly below. Those with a function of their own read the
    // selection again, after any dialog has closed.
    const int64_t s = SelStart(d), e = SelEnd(d);
    // A bracketed command with no parameter: one undo step around one operation.
    const auto plain = [&](const char* caption, int16_t kind, const std::function<bool()>& op) {
        UpdateBracket bracket(d);
        const bool ok = Undoable(d, caption, kind, [&](TundoRedo*) { return op(); });
        d.Repaint();
        return ok;
    };
    switch (c) {
    case WaveCommand::Fade:
        // The comma expression repaints only after success, unlike the plain commands, which
        // repaint either way.
        return FadeCommand(d) && (d.Repaint(), true);
    case WaveCommand::FadeIn:
        return plain("Fade In", kUndoFadeIn, [&] { return FadeIn(d, s, e); });
    case WaveCommand::FadeOut:
        return plain("Fade Out", kUndoFadeOut, [&] { return FadeOut(d, s, e); });
    case WaveCommand::Invert:
        return plain("Invert", kUndoInvert, [&] { return d.Invert(s, e); });
    case WaveCommand::Normalize:
        return plain("Normalize", kUndoNormalize, [&] { return d.Normalize(s, e); });
    case WaveCommand::NormalizePartial: {
        int32_t window = 5;
        if (!AskStoredInt("Normalize Partial / Average Amp", "Average Window Size (milliseconds)", "AVERAGEAMPX", "5",
                          1, 400, window))
            return false;
        UpdateBracket bracket(d);
        const bool ok = Undoable(
            d, "Normalize Partial", kUndoNormalizePartial, [&](TundoRedo*) { return d.NormalizePartial(s, e, window); },
            [&](TStream& st) { WriteInt32(st, window); });
        d.Repaint();
        return ok;
    }
    case WaveCommand::Quantize:
        return ScaleCommand(d, 0) && (d.Repaint(), true);
    case WaveCommand::ScaleAmplitude:
        return ScaleCommand(d, 1);
    case WaveCommand::AddNoise:
        return ScaleCommand(d, 2) && (d.Repaint(), true);
    case WaveCommand::Silence:
        return Undoable(d, "Silence", kUndoSilence, [&](TundoRedo*) { return d.SilenceRegion(s, e); });
    case WaveCommand::Crop:
        return CropCommand(d);
    case WaveCommand::AdjustDC:
        return plain("DC Adjust", kUndoAdjustDC, [&] { return d.AdjustDC(s, e); });
    case WaveCommand::InsertBefore:
        return plain("Insert Silence", kUndoInsertBefore, [&] { return d.InsertGap(s, e, true); });
    case WaveCommand::InsertAfter:
        return plain("Insert Silence", kUndoInsertAfter, [&] { return d.InsertGap(s, e, false); });
    case WaveCommand::Reverse:
        return plain("Reverse", kUndoReverse, [&] { return d.Reverse(s, e); });
    case WaveCommand::Repeat:
        return RepeatCommand(d) && (d.Repaint(), true);
    case WaveCommand::Speed:
        return SpeedCommand(d);
    case WaveCommand::Trim: {
        const bool ok =
            Undoable(d, "Trim Silence", kUndoTrimSilence, [&](TundoRedo* step) { return d.TrimSilence(s, e, step); });
        d.Repaint();
        return ok;
    }
    case WaveCommand::XFadeLoop:
        return XFadeCommand(d) && (d.Repaint(), true);
    case WaveCommand::SaveLoop:
        return LoopCommand(d, true);
    case WaveCommand::ClearLoop:
        return LoopCommand(d, false);
    case WaveCommand::SelectLoop:
        return SelectLoop(d);
    case WaveCommand::Cut:
    case WaveCommand::Copy:
    case WaveCommand::CopyToFile:
    case WaveCommand::CopyExtract:
    case WaveCommand::Paste:
    case WaveCommand::Delete:
    case WaveCommand::Revert: {
        static const std::pair<WaveCommand, int32_t> kQueued[] = {
            {WaveCommand::Cut, kRequestCut},
            {WaveCommand::Copy, kRequestCopy},
            {WaveCommand::CopyToFile, kRequestCopyToFile},
            {WaveCommand::CopyExtract, kRequestCopyExtract},
            {WaveCommand::Paste, kRequestPaste},
            {WaveCommand::Delete, kRequestDelete},
            {WaveCommand::Revert, kRequestRevert},
        };
        for (const auto& [command, code] : kQueued)
            if (command == c) QueueCommandRequest(d, code);
        // True means that the request was queued, not that the edit has run or succeeded.
        return true;
    }
    case WaveCommand::ConvertFormat:
        return ConvertFormatCommand(d);
    case WaveCommand::SelectAll:
        d.SelectAll();
        return true;
    }
    return false;
}

bool ExecuteCommand(TWaveFile& d, const std::string& name)
{
    std::string n = name;
    // The cast to unsigned char matters, because tolower is undefined for negative values, which a
    // plain char can hold.
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
    const bool startEdge = n == "lszerocrossback" || n == "lszerocrossfwd";
    // Moving a selection edge changes no audio, so these names are handled before the idle check
    // and work while the document is busy.
    if (startEdge || n == "lezerocrossback" || n == "lezerocrossfwd") {
        const bool forward = n.ends_with("fwd");
        if (startEdge)
            d.SetSelStart(uint32_t(d.FindZeroCrossing(d.FSelStart, forward)));
        else
            d.SetSelEnd(uint32_t(d.FindZeroCrossing(d.FSelEnd, forward)));
        d.SelectionChanged();
        return true;
    }
    if (!d.IsIdle()) return false;
    static const std::pair<const char*, WaveCommand> kNames[] = {
        {"cut", WaveCommand::Cut},
        {"copy", WaveCommand::Copy},
        {"paste", WaveCommand::Paste},
        {"cropselection", WaveCommand::Crop},
        {"markloop", WaveCommand::SaveLoop},
        {"fadein", WaveCommand::FadeIn},
        {"fadeout", WaveCommand::FadeOut},
        {"normalize", WaveCommand::Normalize},
        {"selectall", WaveCommand::SelectAll},
    };
    for (const auto& [text, command] : kNames)
        if (n == text) return RunWaveCommand(d, command);
    return false;
}

void QueueCommandRequest(TWaveFile& d, int32_t code)
{
    // The handler is bound to this document's address, so the document must still exist when the
    // request arrives.
    PostBack(code, nullptr, 0, 0, TPostBackHandler::Of<&TWaveFile::HandlePostBack>(&d));
}

void HandleCommandRequest(TWaveFile& d, int32_t code)
{
    // The selection is read when the request runs, so a change made after queuing counts.
    const int64_t s = SelStart(d), e = SelEnd(d);
    switch (code) {
    case kRequestPaste:
        PasteCommand(d);
        break;
    case kRequestRevert:
        if (ConfirmYesNo("Undo all/revert?")) d.Revert();
        break;
    case kRequestCut:
        Undoable(d, "Cut", kUndoCut, [&](TundoRedo*) { return d.Cut(s, e); });
        break;
    case kRequestCopy:
        d.CopyToClipboard(s, e);
        break;
    case kRequestDelete:
        Undoable(d, "Delete", kUndoDelete, [&](TundoRedo*) { return d.DeleteSelection(s, e, true); });
        d.Repaint();
        break;
    case kRequestUndo:
    case kRequestRedo:
        // Tested here because the undo list may have changed between the request and its arrival.
        if (code == kRequestUndo ? d.Undo().CanUndo() : d.Undo().CanRedo()) {
            if (code == kRequestUndo)
                d.Undo().Undo();
            else
                d.Undo().Redo();
            d.NotifyManager();
        }
        break;
    case kRequestCopyToFile:
        d.CopyToFileDialog();
        break;
    case kRequestCopyExtract:
        CopyExtract(d);
        break;
    default:
        break;
    }
}

// Must run before a step of these kinds is redone, since the replay reaches the functions only
// through the hooks. Speed is hooked without undo and repeat with a null step, so that a redo does
// not add a new step to the list it is replaying.
void InstallEditCommands()
{
    FileHooks& h = Hooks();
    h.FadeRegion = [](TWaveFile& d, int64_t s, int64_t e, const float levels[4]) {
        return FadeRegion(d, s, e, levels);
    };
    h.FadeIn = [](TWaveFile& d, int64_t s, int64_t e) { return FadeIn(d, s, e); };
    h.FadeOut = [](TWaveFile& d, int64_t s, int64_t e) { return FadeOut(d, s, e); };
    h.ChangeSpeed = [](TWaveFile& d, int64_t s, int64_t e, float factor) {
        return ChangeSpeed(d, s, e, factor, false);
    };
    h.RepeatRegion = [](TWaveFile& d, int64_t s, int64_t e, int32_t count) {
        return RepeatRegion(d, s, e, count, nullptr);
    };
}

} // namespace files
