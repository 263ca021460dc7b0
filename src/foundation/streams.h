#pragma once

// Seekable byte streams that every binary file of the program is read from and written to.
// Positions and sizes are 64-bit. Read and Write move as many bytes as they can and return
// that count; ReadBuffer and WriteBuffer move all or throw, which is what field-by-field
// readers of untrusted files use to stop cleanly at a short or corrupt file.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class EStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// Short read or a count that does not fit in what is left.
class EReadError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EFOpenError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

enum TSeekOrigin : uint8_t { soBeginning, soCurrent, soEnd };

class TStream {
public:
    virtual ~TStream() = default;

    virtual int64_t Read(void* buffer, int64_t count) = 0;
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    // Returns the new position; positions below 0 are refused with EStreamError.
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
    virtual int64_t Size();
    virtual void SetSize(int64_t newSize);

    int64_t Position() { return Seek(0, soCurrent); }
    void SetPosition(int64_t position) { Seek(position, soBeginning); }
    // Bytes between the position and the end (0 past the end).
    int64_t Remaining();

    void ReadBuffer(void* buffer, int64_t count);
    void WriteBuffer(const void* buffer, int64_t count);
    // Throws EReadError unless count bytes are left; for counts read from the stream itself.
    void RequireRemaining(int64_t count);
    // Copies count bytes from source's position (count 0: source's whole content from its
    // start). Returns the number copied.
    int64_t CopyFrom(TStream& source, int64_t count);
};

// Grows as written; Memory() is the content.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<uint8_t> bytes) : data_(std::move(bytes)) {}

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return int64_t(data_.size()); }
    void SetSize(int64_t newSize) override;

    void Clear();
    const uint8_t* Memory() const { return data_.data(); }
    uint8_t* Memory() { return data_.data(); }
    const std::vector<uint8_t>& Bytes() const { return data_; }
    std::vector<uint8_t> TakeBytes();
    // Replaces the content by the file's; throws EFOpenError when it cannot be read.
    void LoadFromFile(const std::string& fileName);
    void LoadFromStream(TStream& source);
    // Writes the content through a temporary file renamed over the target; false on failure.
    bool SaveToFile(const std::string& fileName) const;

private:
    std::vector<uint8_t> data_;
    int64_t pos_ = 0;
};

enum TFileMode : uint8_t { fmOpenRead, fmOpenWrite, fmOpenReadWrite, fmCreate };

// A file with a small internal buffer, so that field-by-field reading and writing does not
// cost a system call per field.
class TFileStream : public TStream {
public:
    // Throws EFOpenError when the file cannot be opened or created.
    TFileStream(const std::string& fileName, TFileMode mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override;
    void SetSize(int64_t newSize) override;
    // Writes out what is buffered; throws EWriteError when the system refuses it.
    void Flush();
    const std::string& FileName() const { return fileName_; }

private:
    std::string fileName_;
    int fd_ = -1;
    int64_t pos_ = 0;
    std::vector<uint8_t> buf_;
    int64_t bufStart_ = 0; // file offset of buf_[0]
    size_t bufLen_ = 0;    // valid bytes in buf_
    bool bufDirty_ = false;
};

// Read-only window [start, start + length) of another stream: a record's declared size
// bounds every read inside it, whatever its fields claim. Position 0 is the window's start.
class TBoundedStream : public TStream {
public:
    // The window is cut to what the base stream holds.
    TBoundedStream(TStream& base, int64_t start, int64_t length);
    // From the base's position on, length bytes.
    TBoundedStream(TStream& base, int64_t length);

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return length_; }
    void SetSize(int64_t newSize) override;

private:
    TStream& base_;
    int64_t start_;
    int64_t length_;
    int64_t pos_ = 0;
};
