/*
 * Supplies test cards that a rack can create from their stored names, and turns rack sections into
 * bytes or builds them by hand. One name lookup serves both the rack's stored-card factory and
 * AddNamed, so the two agree on which class a name yields.
 */
#include "rack_file_cards.h"

#include "foundation/stream_helpers.h"

namespace rack_test {

BigStateEffect::BigStateEffect() : Blob(kBigStateBytes)
{
    FileListLength = 2;
    SetFileListLength();
    MidiOutputs.at(0).PortEnabled = true;
    // The i / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, but byte 256
    // is 1792 + 1, stored as 1.
    for (size_t i = 0; i < Blob.size(); ++i)
        Blob[i] = uint8_t(i * 7 + i / 251);
}

int64_t BigStateEffect::WriteSettings(TStream& Stream)
{
    const int64_t n = TestEffect::WriteSettings(Stream);
    WriteInt32(Stream, int32_t(Blob.size()));
    Stream.WriteBuffer(Blob.data(), int64_t(Blob.size()));
    return n + 4 + int64_t(Blob.size());
}

bool BigStateEffect::ReadSettings(TStream& Stream)
{
    // Reads in the order WriteSettings wrote: base state, count, bytes. If the base fails, Blob
    // stays as it was.
    if (!TestEffect::ReadSettings(Stream)) return false;
    Blob.resize(size_t(ReadCount(Stream, 1, "blob")));
    Stream.ReadBuffer(Blob.data(), int64_t(Blob.size()));
    return true;
}

namespace {
TDSPPLuginX** MakeBigState() { return (new BigStateEffect)->GetHandle(); }
} // namespace

rack::CardFactory TestCardFactory(const std::string& Name)
{
    const std::string_view file = rack::FileNamePart(Name);
    if (rack::SameNameIgnoringCase(file, kInstrumentName)) return MakeInstrument;
    if (rack::SameNameIgnoringCase(file, kEffectName)) return MakeEffect;
    if (rack::SameNameIgnoringCase(file, kBigStateName)) return MakeBigState;
    return nullptr;
}

NamedRack::NamedRack() { Rack->StoredCardFactory = TestCardFactory; }

TDSPPLuginX* NamedRack::AddNamed(const std::string& Name, int32_t Top, int32_t Left)
{
    // LastAdded is taken as the new card only after a successful create.
    if (!Rack->CreateCardWith(TestCardFactory(Name), Name, Top, false, Rack->NextFreeCardId(), Left)) return nullptr;
    return Rack->LastAdded->Card();
}

std::vector<uint8_t> SectionBytes(const TSynthConfig& Config)
{
    TMemoryStream s;
    WriteRackConfig(s, Config);
    return s.Bytes();
}

std::vector<uint8_t> SectionBytes(TSynth& Rack) { return SectionBytes(Rack.BuildRackConfig()); }

Bytes& Bytes::I16(int32_t V)
{
    Data.push_back(uint8_t(V));
    Data.push_back(uint8_t(V >> 8));
    return *this;
}

Bytes& Bytes::I32(int32_t V)
{
    for (int i = 0; i < 4; ++i)
        Data.push_back(uint8_t(uint32_t(V) >> (8 * i)));
    return *this;
}

Bytes& Bytes::Raw(const std::string& S)
{
    Data.insert(Data.end(), S.begin(), S.end());
    return *this;
}

Bytes& Bytes::Str16(const std::string& S)
{
    // The count covers the length byte too: "ab" becomes 03 00 02 61 62. S must stay within 255
    // characters to fit that byte.
    I16(int32_t(S.size()) + 1);
    Data.push_back(uint8_t(S.size()));
    return Raw(S);
}

Bytes& Bytes::Zeros(size_t N)
{
    Data.insert(Data.end(), N, 0);
    return *this;
}

} // namespace rack_test
