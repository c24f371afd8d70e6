// Byte streams: the one way the engine reads and writes bytes (files, memory, descriptors).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pelmora {

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

// A readable and writable sequence of bytes with a position.
class TStream {
public:
    virtual ~TStream() = default;
    // Reads up to count bytes; returns how many were delivered (0 at the end).
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    // Writes up to count bytes; returns how many were accepted.
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    // Moves the position; returns the new absolute position.
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
    // Total length in bytes; by default found by seeking to the end and back.
    virtual int64_t Size();

    int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(int64_t position) { Seek(position, TSeekOrigin::soBeginning); }
    // Reads exactly count bytes or raises EReadError.
    void ReadBuffer(void* buffer, int64_t count);
    // Writes exactly count bytes or raises EWriteError.
    void WriteBuffer(const void* buffer, int64_t count);
    void WriteBuffer(const std::string& bytes)
    {
        WriteBuffer(bytes.data(), int64_t(bytes.size()));
    }
    // The same for bytes the caller no longer needs: a stream may take them over uncopied.
    virtual void WriteBuffer(std::string&& bytes)
    {
        WriteBuffer(bytes.data(), int64_t(bytes.size()));
    }
    // The same in two writes: the first head bytes, then the rest.
    virtual void WriteBuffer(std::string&& bytes, size_t head)
    {
        WriteBuffer(bytes.data(), int64_t(head));
        WriteBuffer(bytes.data() + head, int64_t(bytes.size() - head));
    }
};

// A stream over a file descriptor (on Windows, a C runtime descriptor over a Win32 handle; the
// bytes go through the handle unchanged, whatever the descriptor's text mode).
class THandleStream : public TStream {
public:
    // With ownsHandle the descriptor is closed by the destructor.
    explicit THandleStream(int handle, bool ownsHandle = false);
    ~THandleStream() override;
    THandleStream(const THandleStream&) = delete;
    THandleStream& operator=(const THandleStream&) = delete;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int Handle() const { return FHandle; }

protected:
    THandleStream() = default;
    int FHandle = -1;
    bool FOwnsHandle = false;
};

// An existing file opened for reading, shared with other readers: while it is open a shared
// lock (LockShared) keeps out a writer that asks for the exclusive one (a save, see
// TReplacingFile::LockTarget), and a file a writer holds cannot be opened. Raises "Cannot open
// file %s". The name is UTF-8 on Windows too.
// Small reads are served from a block read ahead, so a reader that asks for a few KiB at a time
// costs one system call per block; Position, Seek and Size stay exact for the stream's user
// (the descriptor itself may stand ahead of Position while bytes wait in the block).
class TFileStream : public THandleStream {
public:
    static constexpr size_t kReadAheadSize = 128 * 1024;

    explicit TFileStream(const std::string& fileName);
    const std::string& FileName() const { return FFileName; }

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override;

private:
    struct TAlignedFree {
        void operator()(char* block) const noexcept;
    };
    // Puts the descriptor at the user's position and forgets the block.
    void DropReadAhead();

    std::string FFileName;
    std::unique_ptr<char[], TAlignedFree> FAhead;  // made at the first small read
    int64_t FAheadOffset = 0;  // the file offset of the block's first byte
    size_t FAheadPos = 0;      // the next byte the user reads
    size_t FAheadEnd = 0;      // just after the last byte read into the block
};

// A stream over a growable block of memory.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::string bytes) : FData(std::move(bytes)) {}

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return int64_t(FData.size()); }
    using TStream::WriteBuffer;
    // An empty plain memory stream adopts the bytes instead of copying them.
    void WriteBuffer(std::string&& bytes) override;
    void WriteBuffer(std::string&& bytes, size_t head) override;

    const std::string& Bytes() const { return FData; }
    void Clear() { FData.clear(); FPosition = 0; }

private:
    // Takes the bytes over if this is an empty plain memory stream; false if they must be copied.
    bool Adopt(std::string& bytes);

    std::string FData;
    int64_t FPosition = 0;
};

// Takes the exclusive lock a writer holds on a file, on an open descriptor of it, without
// waiting; false when another holder has it, exclusive or shared. Advisory: it keeps out openers
// that ask for either lock and no other reader or writer. Released when the descriptor is closed.
bool LockExclusively(int handle);
// Takes the shared lock a TFileStream holds on its file in the same way; false when a holder of
// the exclusive one has it. Any number of descriptors may hold it at once.
bool LockShared(int handle);

// Writes all size bytes to the descriptor; false with errno set where it cannot (ENOSPC for a
// write that makes no progress).
bool WriteAll(int handle, const char* data, size_t size);
// One write of at most size bytes to the descriptor, as each system makes it: how many it
// took, or -1 with errno set.
int64_t WriteSome(int handle, const char* data, size_t size);

// Reads a whole file into memory; raises "Cannot open file %s".
std::string ReadFileBytes(const std::string& fileName);

} // namespace pelmora
