// A growable byte buffer with separate read and write positions.
//
// In binary mode numbers are stored raw in little-endian order and strings
// with their terminating zero; in text mode numbers are written as decimal
// text and read back from it, and strings are written without a terminator.
// Either way a zero byte always follows the written bytes, so String() is a
// terminated text. A read past the end gives zeros (an empty string) and
// makes IsValid() false; a write to a read-only buffer is dropped the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CUtlBuffer
{
public:
    enum BufferFlags_t
    {
        TEXT_BUFFER = 0x1,
        READ_ONLY = 0x2,
    };

    explicit CUtlBuffer(int growSize = 0, int initSize = 0, int flags = 0);
    // A buffer holding a copy of these bytes, ready to be read.
    CUtlBuffer(const void* data, int size, int flags = 0);

    bool IsText() const { return (m_flags & TEXT_BUFFER) != 0; }
    bool IsReadOnly() const { return (m_flags & READ_ONLY) != 0; }
    void SetBufferType(bool text, bool unused = false);
    bool IsValid() const { return m_bValid; }

    // --- Writing at the put position -------------------------------------
    void Put(const void* data, int size);
    void PutChar(char c);
    void PutUnsignedChar(unsigned char c);
    void PutShort(short value);
    void PutUnsignedShort(unsigned short value);
    void PutInt(int value);
    void PutUnsignedInt(unsigned int value);
    void PutInt64(int64_t value);
    void PutUint64(uint64_t value);
    void PutFloat(float value);
    void PutDouble(double value);
    void PutString(const char* text);
    void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void PutTabs(int count);

    // --- Reading at the get position -------------------------------------
    void Get(void* dest, int size);
    char GetChar();
    unsigned char GetUnsignedChar();
    short GetShort();
    unsigned short GetUnsignedShort();
    int GetInt();
    unsigned int GetUnsignedInt();
    int64_t GetInt64();
    uint64_t GetUint64();
    float GetFloat();
    double GetDouble();
    // Binary: a zero-terminated string, of which at most destSize - 1 bytes
    // are kept (the rest up to the zero is skipped). Text: the next run of
    // non-space characters. dest is always terminated when destSize > 0.
    void GetString(char* dest, int destSize);

    // --- Positions and storage -------------------------------------------
    int TellPut() const { return int(m_data.size()); }
    int TellGet() const { return m_get; }
    int TellMaxPut() const { return int(m_data.size()); }
    int GetBytesRemaining() const { return int(m_data.size()) - m_get; }
    void SeekGet(int offset);
    // Moves the put position; bytes after it are dropped.
    void SeekPut(int offset);

    const void* Base() const { return m_data.data(); }
    void* Base() { return m_data.data(); }
    const char* String() const { return m_data.c_str(); }
    const void* PeekGet() const { return m_data.data() + m_get; }

    void EnsureCapacity(int size);
    // Empties the buffer and resets both positions (the storage is kept).
    void Clear();
    // Empties the buffer and frees its storage.
    void Purge();
    // Replaces the contents with a copy of these bytes.
    void CopyBuffer(const void* data, int size);

private:
    bool CanPut(size_t size);
    bool CanGet(int size);
    template <typename T> void PutRaw(T value);
    template <typename T> T GetRaw();
    // The next number token in text mode, as text (empty at the end).
    std::string NextTextToken();

    std::string m_data;
    int m_get = 0;
    int m_flags = 0;
    bool m_bValid = true;
};
