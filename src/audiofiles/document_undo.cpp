// The document's undo steps: what each kind stores and how it is replayed both ways.
#include "audiofiles/document_undo.h"

#include <algorithm>

#include "audiofiles/file_hooks.h"
#include "audiofiles/wave_document.h"
#include "foundation/stream_helpers.h"

namespace files {

namespace {

// Builds a document's undo steps and replays them both ways. BeginUndo heads both streams of a
// step with the kind and selection, and saves the selected frames unless SavesNothing says that
// the kind needs none or saves its own. The command may then append its values, and AddUndo hands
// the finished step to FUndo. ReplayUndoStep reads those values back in written order, so a writer
// and its case in the switch must change together.
bool SavesNothing(int16_t kind)
{
    return kind == 3 || kind == 5 || kind == kUndoPaste || kind == kUndoCrop || kind == kUndoTrimSilence ||
           (kind >= kUndoInsertBefore && kind <= kUndoRepeat);
}

} // namespace

} // namespace files

std::unique_ptr<TundoRedo> TWaveFile::BeginUndo(const std::string& caption, int16_t kind)
{
    // The replay callback captures this document's pointer, so a step must not be replayed once
    // the document is gone.
    std::unique_ptr<TundoRedo> step = FUndo->BeginStep(
        caption, kind, [this](TundoRedo& s, bool undo) { ReplayUndoStep(s, undo); }, this, this);
    for (TUndoStream* s : {step->UndoStream.get(), step->RedoStream.get()}) {
        WriteUInt16(*s, uint16_t(kind));
        WriteInt32(*s, int32_t(FSelStart));
        WriteInt32(*s, int32_t(FSelEnd));
    }
    if (kind < 0 || kind > files::kUndoLastKind || files::SavesNothing(kind)) return step;
    // An XFade Loop also changes frames past the selection: for 1000..5000 the step saves
    // 1000..5014.
    const int64_t end = kind == files::kUndoXFadeLoop ? int64_t(FSelEnd) + files::kXFadeSavedTail : int64_t(FSelEnd);
    CopyToStream(*step->UndoFiles[0], FSelStart, end);
    if (kind == files::kUndoDelete) FInfo->WriteSampleLoops(*step->UndoStream);
    return step;
}

void TWaveFile::AddUndo(std::unique_ptr<TundoRedo> step)
{
    // The step is null when audio undo was off during the edit.
    if (!step) return;
    FUndo->AddStep(std::move(step));
    NotifyManager();
}

// Undo mostly puts saved frames back, while redo mostly runs the edit again with the stored range
// and values. Paste and Effects take their redo frames from a file instead.
void TWaveFile::ReplayUndoStep(TundoRedo& step, bool undo)
{
    using namespace files;
    TUndoStream* s = undo ? step.UndoStream.get() : step.RedoStream.get();
    if (!s) return;
    UpdateBracket bracket(*this);
    try {
        s->SetPosition(0);
        const int16_t kind = int16_t(ReadUInt16(*s));
        const int64_t S = ReadInt32(*s), E = ReadInt32(*s);
        // S may equal the frame count: cutting 600..1000 from 1000 frames leaves 600, and undo
        // inserts at 600. E is not compared, since it can lie past the shortened file.
        const int64_t frames = FrameCount();
        // A damaged step stream changes nothing.
        if (kind != step.Kind || kind > kUndoLastKind || S < 0 || E < S || S > frames) return;
        step.FreeFileStreams();
        const std::string& undo0 = step.UndoFileNames[0];
        // Overwrites from S, for edits that kept the length. The null step argument here and in
        // insert keeps a replay from recording itself.
        const auto putBack = [&] { return PasteFile(S, kPasteReplace, undo0, nullptr, nullptr, false); };
        const auto insert = [&](int64_t at, const std::string& name) {
            return PasteFile(at, kPasteInsert, name, nullptr, nullptr, false);
        };
        const auto readLoops = [&](TStream& from) {
            FInfo->ReadSampleLoops(from);
            FlushDirect(false);
            return true;
        };
        const auto floats = [&](int n) {
            std::vector<float> v(static_cast<size_t>(n));
            for (float& x : v)
                x = ReadFloat(*s);
            return v;
        };
        // A hook that is not set makes its redo fail without touching the audio.
        const FileHooks& hooks = Hooks();
        bool ok = false;
        switch (kind) {
        case kUndoScale:
        case kUndoQuantize:
        case kUndoAddNoise:
            if (undo) {
                ok = putBack();
            } else {
                const std::vector<float> v = floats(2);
                ok = kind == kUndoScale      ? ScaleAmplitude(S, E, v[0], v[1])
                     : kind == kUndoQuantize ? Quantize(S, E, v[0], v[1])
                                             : AddNoise(S, E, v[0], v[1]);
            }
            break;
        case kUndoSilence:
            ok = undo ? putBack() : SilenceRegion(S, E);
            break;
        case kUndoReverse:
            ok = undo ? putBack() : Reverse(S, E);
            break;
        case kUndoSpeed:
            if (undo) {
                // The range where the resampled frames landed, which differs in length from S..E.
                // It is deleted before the saved originals go back in at S.
                const int64_t from = ReadInt32(*s), to = ReadInt32(*s);
                if (from < 0 || to < from || from > frames) return;
                ok = DeleteRegion(from, to, false) && insert(S, undo0);
            } else {
                const float factor = ReadFloat(*s);
                ok = hooks.ChangeSpeed && hooks.ChangeSpeed(*this, S, E, factor);
            }
            break;
        case kUndoPaste: {
            // Insert mode overwrote nothing, so its undo only deletes the pasted range. In the
            // other modes the range is deleted and refilled, from the undo file or the redo file.
            const uint8_t mode = ReadByte(*s);
            const int64_t from = ReadInt32(*s), to = ReadInt32(*s);
            if (mode > kPasteMix || from < 0 || to < from || from > frames) return;
            if (undo)
                ok = DeleteRegion(from, to, false) && (mode == kPasteInsert || insert(from, undo0));
            else
                ok = (mode == kPasteInsert || DeleteRegion(from, to, false)) && insert(from, step.RedoFileNames[0]);
            break;
        }
        case kUndoDelete:
            if (undo) {
                // The loops are read after the insert, so the table saved before the deletion is
                // the one that stays.
                ok = insert(S, undo0) && readLoops(*s);
            } else {
                ok = DeleteRegion(S, E, true);
            }
            break;
        case kUndoCrop:
        case kUndoTrimSilence:
            if (undo) {
                // The dropped head and tail. Cropping 1000 frames to 200..700 stores 0, 200, 700,
                // 1000. The head goes in first, growing 500 frames to 700, and the tail is then
                // appended to reach 1000 again.
                const int64_t a0 = ReadInt32(*s), b0 = ReadInt32(*s);
                const int64_t a1 = ReadInt32(*s), b1 = ReadInt32(*s);
                if (a0 < 0 || b0 < a0 || a1 < 0 || b1 < a1) return;
                ok = true;
                if (b0 >= 1) ok = insert(0, undo0);
                if (ok && a1 < b1) ok = insert(FrameCount(), step.UndoFileNames[1]);
            } else {
                ok = kind == kUndoCrop ? Crop(S, E) : TrimSilence(0, frames, nullptr);
            }
            break;
        case kUndoFade:
            if (undo) {
                ok = putBack();
            } else {
                const std::vector<float> v = floats(4);
                ok = hooks.FadeRegion && hooks.FadeRegion(*this, S, E, v.data());
            }
            break;
        case kUndoInvert:
            ok = undo ? putBack() : Invert(S, E);
            break;
        case kUndoCut:
            ok = undo ? insert(S, undo0) : DeleteRegion(S, E, false);
            break;
        case kUndoFadeIn:
        case kUndoFadeOut: {
            const auto& edit = kind == kUndoFadeIn ? hooks.FadeIn : hooks.FadeOut;
            ok = undo ? putBack() : edit && edit(*this, S, E);
            break;
        }
        case kUndoNormalize:
            ok = undo ? putBack() : Normalize(S, E);
            break;
        case kUndoInsertBefore:
            ok = undo ? DeleteRegion(S, E, false) : InsertGap(S, E, true);
            break;
        case kUndoInsertAfter:
            // The gap lies right after the selection and is as long: for 100..150 it is 150..200.
            ok = undo ? DeleteRegion(E, 2 * E - S, false) : InsertGap(S, E, false);
            break;
        case kUndoSetLoop:
        case kUndoClearSampler:
            // Each stream holds a whole loop table, before or after the edit, so both directions
            // read alike.
            ok = readLoops(*s);
            break;
        case kUndoRepeat:
            if (undo) {
                const int64_t from = ReadInt32(*s), to = ReadInt32(*s);
                if (from < 0 || to < from || from > frames) return;
                ok = DeleteRegion(from, to, false);
            } else {
                const int32_t count = ReadInt32(*s);
                ok = hooks.RepeatRegion && hooks.RepeatRegion(*this, S, E, count);
            }
            break;
        case kUndoEffects:
            ok = undo ? putBack() : PasteFile(S, kPasteReplace, step.RedoFileNames[0], nullptr, nullptr, false);
            break;
        case kUndoXFadeLoop:
            if (undo) {
                ok = putBack();
            } else {
                const int32_t smoothness = ReadInt32(*s);
                // The same limits as the command's input box, checked again because the value
                // comes from a stream.
                ok = smoothness >= 0 && smoothness <= 9 && XFadeLoop(S, E, smoothness);
            }
            break;
        case kUndoAdjustDC:
            ok = undo ? putBack() : AdjustDC(S, E);
            break;
        case kUndoNormalizePartial:
            if (undo) {
                ok = putBack();
            } else {
                const int32_t window = ReadInt32(*s);
                ok = window >= 1 && window <= 400 && NormalizePartial(S, E, window);
            }
            break;
        default:
            break;
        }
        if (ok) Changed(true);
    } catch (const EStreamError&) {
        // A short or unreadable step: what ran so far stays, as with any failed edit.
    }
}
