// The engine's growable byte buffer.
#include "tier1/utlbuffer.h"

#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Stores bytes in a std::string, appending at the end and reading from a separate position, m_get.
// The same Put and Get calls work in two modes: binary copies the raw bytes of a value, while text
// prints numbers in decimal and reads them back as tokens parted by white space. Writes are
// checked by CanPut, and binary reads mostly by CanGet. A failure clears m_bValid, which stays
// false until Clear, Purge or CopyBuffer, so a caller can make a run of calls and check once at
// the end. The initial size only reserves memory; the buffer starts empty.
CUtlBuffer::CUtlBuffer(int growSize, int initSize, int flags)
    : m_flags(flags)
{
    if (initSize > 0)
        m_data.reserve(size_t(initSize));
}

CUtlBuffer::CUtlBuffer(const void* data, int size, int flags)
    : m_flags(flags)
{
    // The bytes are copied, so the caller's memory need not outlive the buffer. Put is bypassed,
    // which lets a read-only buffer receive its contents here.
    if (data && size > 0)
        m_data.assign(static_cast<const char*>(data), size_t(size));
}

void CUtlBuffer::SetBufferType(bool text, bool)
{
    // Only the flag changes; bytes already stored are not converted, so they must be read in the
    // mode they were written in.
    m_flags = text ? (m_flags | TEXT_BUFFER) : (m_flags & ~TEXT_BUFFER);
}

bool CUtlBuffer::CanPut(size_t size)
{
    // Positions and sizes are handed around as int, so the contents must never exceed INT_MAX
    // bytes. Subtracting from the limit avoids the overflow that adding the two sizes could cause.
    if (IsReadOnly() || size > size_t(INT_MAX) - m_data.size())
    {
        m_bValid = false;
        return false;
    }
    return true;
}

bool CUtlBuffer::CanGet(int size)
{
    if (size < 0 || size > GetBytesRemaining())
    {
        m_bValid = false;
        // Moving to the end makes later binary reads fail as well, instead of picking up
        // misaligned data after a failed one.
        m_get = int(m_data.size());
        return false;
    }
    return true;
}

void CUtlBuffer::Put(const void* data, int size)
{
    // An empty or null write is ignored and does not mark the buffer invalid.
    if (size <= 0 || !data || !CanPut(size_t(size)))
        return;
    m_data.append(static_cast<const char*>(data), size_t(size));
}

template <typename T> void CUtlBuffer::PutRaw(T value)
{
    // Little-endian on every target this builds for.
    Put(&value, int(sizeof(T)));
}

// Gives a zero value when too few bytes remain. The copy goes through memcpy because the read
// position need not be aligned for T.
template <typename T> T CUtlBuffer::GetRaw()
{
    T value{};
    if (CanGet(int(sizeof(T))))
    {
        std::memcpy(&value, m_data.data() + m_get, sizeof(T));
        m_get += int(sizeof(T));
    }
    return value;
}

// Writes the byte itself in both modes, whereas PutUnsignedChar prints a number in text mode: 65
// is stored as 'A' here and as "65" there.
void CUtlBuffer::PutChar(char c)
{
    Put(&c, 1);
}

void CUtlBuffer::PutUnsignedChar(unsigned char c)
{
    if (IsText())
        Printf("%u", unsigned(c));
    else
        Put(&c, 1);
}

void CUtlBuffer::PutShort(short value)
{
    if (IsText())
        Printf("%d", int(value));
    else
        PutRaw(value);
}

void CUtlBuffer::PutUnsignedShort(unsigned short value)
{
    if (IsText())
        Printf("%u", unsigned(value));
    else
        PutRaw(value);
}

// No separator is added in text mode. Putting 1 and then 2 stores "12", which GetInt reads as
// twelve, so the caller must write white space between values.
void CUtlBuffer::PutInt(int value)
{
    if (IsText())
        Printf("%d", value);
    else
        PutRaw(value);
}

void CUtlBuffer::PutUnsignedInt(unsigned int value)
{
    if (IsText())
        Printf("%u", value);
    else
        PutRaw(value);
}

void CUtlBuffer::PutInt64(int64_t value)
{
    if (IsText())
        Printf("%lld", static_cast<long long>(value));
    else
        PutRaw(value);
}

void CUtlBuffer::PutUint64(uint64_t value)
{
    if (IsText())
        Printf("%llu", static_cast<unsigned long long>(value));
    else
        PutRaw(value);
}

void CUtlBuffer::PutFloat(float value)
{
    // Nine significant digits are enough for any finite float to read back as the same value;
    // PutDouble needs seventeen.
    if (IsText())
        Printf("%.9g", double(value));
    else
        PutRaw(value);
}

void CUtlBuffer::PutDouble(double value)
{
    if (IsText())
        Printf("%.17g", value);
    else
        PutRaw(value);
}

void CUtlBuffer::PutString(const char* text)
{
    if (!text)
        text = "";
    size_t length = std::strlen(text);
    // One byte below INT_MAX leaves room for the terminating zero. That zero is written only in
    // binary mode; in text mode white space is what ends the string.
    if (length > size_t(INT_MAX) - 1)
    {
        m_bValid = false;
        return;
    }
    Put(text, int(length));
    if (!IsText())
        PutChar('\0');
}

void CUtlBuffer::Printf(const char* format, ...)
{
    char small[256];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(small, sizeof(small), format, args);
    va_end(args);
    if (length < 0)
        return;
    // vsnprintf returns the full length without the zero, so 255 characters still fit in the array
    // and 256 take the second pass.
    if (size_t(length) < sizeof(small))
    {
        Put(small, length);
        return;
    }
    std::string large(size_t(length) + 1, '\0');
    // The first pass used up the argument list, so it has to be started again.
    va_start(args, format);
    std::vsnprintf(large.data(), large.size(), format, args);
    va_end(args);
    Put(large.data(), length);
}

void CUtlBuffer::PutTabs(int count)
{
    for (int i = 0; i < count; ++i)
        PutChar('\t');
}

void CUtlBuffer::Get(void* dest, int size)
{
    if (size <= 0)
        return;
    if (!CanGet(size))
    {
        // A failed read hands back zeros rather than leaving dest unset; no partial data is
        // copied.
        std::memset(dest, 0, size_t(size));
        return;
    }
    std::memcpy(dest, m_data.data() + m_get, size_t(size));
    m_get += size;
}

// Skips white space and takes the characters up to the next white space or zero byte. From "12 34"
// it returns "12" and stops at position 2, then "34" at position 5. An empty token marks the
// buffer invalid. A zero byte is not stepped over, so further tokens stay empty until the position
// is moved.
std::string CUtlBuffer::NextTextToken()
{
    size_t at = size_t(m_get);
    while (at < m_data.size() && std::isspace(static_cast<unsigned char>(m_data[at])))
        ++at;
    size_t start = at;
    while (at < m_data.size() && m_data[at] != '\0' && !std::isspace(static_cast<unsigned char>(m_data[at])))
        ++at;
    m_get = int(at);
    if (start == at)
        m_bValid = false;
    return m_data.substr(start, at - start);
}

// Takes the next raw byte even in text mode, white space included.
char CUtlBuffer::GetChar()
{
    return GetRaw<char>();
}

unsigned char CUtlBuffer::GetUnsignedChar()
{
    if (IsText())
        return static_cast<unsigned char>(std::strtoul(NextTextToken().c_str(), nullptr, 10));
    return GetRaw<unsigned char>();
}

short CUtlBuffer::GetShort()
{
    if (IsText())
        return static_cast<short>(std::strtol(NextTextToken().c_str(), nullptr, 10));
    return GetRaw<short>();
}

unsigned short CUtlBuffer::GetUnsignedShort()
{
    if (IsText())
        return static_cast<unsigned short>(std::strtoul(NextTextToken().c_str(), nullptr, 10));
    return GetRaw<unsigned short>();
}

int CUtlBuffer::GetInt()
{
    if (IsText())
    {
        long long value = std::strtoll(NextTextToken().c_str(), nullptr, 10);
        // The token is parsed in a wider type and then clamped, so "3000000000" gives 2147483647.
        return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : int(value);
    }
    return GetRaw<int>();
}

unsigned int CUtlBuffer::GetUnsignedInt()
{
    if (IsText())
    {
        unsigned long long value = std::strtoull(NextTextToken().c_str(), nullptr, 10);
        // A text of "-1" also ends up as UINT_MAX, because strtoull wraps it to a huge value
        // first.
        return value > UINT_MAX ? UINT_MAX : unsigned(value);
    }
    return GetRaw<unsigned int>();
}

int64_t CUtlBuffer::GetInt64()
{
    if (IsText())
        return std::strtoll(NextTextToken().c_str(), nullptr, 10);
    return GetRaw<int64_t>();
}

uint64_t CUtlBuffer::GetUint64()
{
    if (IsText())
        return std::strtoull(NextTextToken().c_str(), nullptr, 10);
    return GetRaw<uint64_t>();
}

float CUtlBuffer::GetFloat()
{
    if (IsText())
        return std::strtof(NextTextToken().c_str(), nullptr);
    return GetRaw<float>();
}

double CUtlBuffer::GetDouble()
{
    if (IsText())
        return std::strtod(NextTextToken().c_str(), nullptr);
    return GetRaw<double>();
}

void CUtlBuffer::GetString(char* dest, int destSize)
{
    if (!dest || destSize <= 0)
        return;
    if (IsText())
    {
        std::string token = NextTextToken();
        // A token too long for dest is cut to leave room for the zero, but the read position has
        // already passed the whole token.
        size_t keep = token.size() < size_t(destSize) ? token.size() : size_t(destSize) - 1;
        std::memcpy(dest, token.data(), keep);
        dest[keep] = '\0';
        return;
    }
    if (m_get >= int(m_data.size()))
    {
        m_bValid = false;
        dest[0] = '\0';
        return;
    }
    const char* start = m_data.data() + m_get;
    size_t remaining = m_data.size() - size_t(m_get);
    const void* zero = std::memchr(start, '\0', remaining);
    size_t length = zero ? size_t(static_cast<const char*>(zero) - start) : remaining;
    size_t keep = length < size_t(destSize) ? length : size_t(destSize) - 1;
    std::memcpy(dest, start, keep);
    dest[keep] = '\0';
    // The position moves past the whole stored string and its zero, even if dest got only part.
    // With "hello" and a destSize of 4, dest holds "hel" and the position advances by 6.
    if (zero)
        m_get += int(length + 1);
    else
    {
        // The text ran to the end without its zero.
        m_get = int(m_data.size());
        m_bValid = false;
    }
}

void CUtlBuffer::SeekGet(int offset)
{
    // An offset equal to the size is allowed and means the end. Others out of range are clamped to
    // the nearer end and mark the buffer invalid.
    if (offset < 0 || offset > int(m_data.size()))
    {
        m_bValid = false;
        m_get = offset < 0 ? 0 : int(m_data.size());
        return;
    }
    m_get = offset;
}

void CUtlBuffer::SeekPut(int offset)
{
    if (IsReadOnly() || offset < 0)
    {
        m_bValid = false;
        return;
    }
    // Writes go to the end of the string, so moving the put position means resizing: going back
    // discards the bytes beyond it, going forward fills the gap with zeros.
    m_data.resize(size_t(offset), '\0');
    // Keeps the read position inside the shortened contents, which the remaining-size arithmetic
    // in GetString relies on.
    if (m_get > offset)
        m_get = offset;
}

void CUtlBuffer::EnsureCapacity(int size)
{
    if (size > 0)
        m_data.reserve(size_t(size));
}

void CUtlBuffer::Clear()
{
    m_data.clear();
    m_get = 0;
    m_bValid = true;
}

void CUtlBuffer::Purge()
{
    // Swapping with a temporary frees the memory, whereas Clear normally keeps the capacity for
    // reuse.
    std::string().swap(m_data);
    m_get = 0;
    m_bValid = true;
}

void CUtlBuffer::CopyBuffer(const void* data, int size)
{
    // The old contents go before the copy is made, so data must not point into this buffer. The
    // mode flags stay as they were.
    m_data.clear();
    m_get = 0;
    m_bValid = true;
    if (data && size > 0)
        m_data.assign(static_cast<const char*>(data), size_t(size));
}
