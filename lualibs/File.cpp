// The script class File (type id 34): each method is one call of the engine
// file system on the handle that file.Open obtained.
#include "lualibs/File.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "Vantor/String/String.h"
#include "lua/LuaClass.h"
#include "lua/LuaNumber.h"
#include "tier0/memalloc.h"
#include "tier2/tier2.h"

// Wraps an engine file handle in a Lua userdata and moves bytes between the two. PushFile
// allocates a LuaFile with the handle and an open flag, and the userdata then owns it. A value is
// open, closed (the object remains, the flag is 0) or NULL (the object is gone). Methods other
// than __tostring and __gc enter through OpenFileArg, which raises for NULL and makes a closed
// file a silent no-op. Close only ends the handle; __gc also frees the object, so both consult the
// flag to close a handle just once.
CLuaClass& LuaFileClass()
{
    // Classes are built in a fixed order; IVideoWriter is built just before this one.
    LuaIVideoWriterClass();
    static CLuaClass s_Class("File", LuaType_File);
    return s_Class;
}

// The class exists from load on, also while no method has been added yet.
[[maybe_unused]] static CLuaClass& s_FileClass = LuaFileClass();

// A closed File still comes back as a non-null pointer, so callers must look at its open flag
// before they use the handle.
LuaFile* GetFileArg(ILuaRuntime* lua, int position)
{
    return LuaFileClass().GetAs<LuaFile>(lua, position);
}

// Takes over the handle in every case: it ends up owned by the pushed value or it is closed here.
// The caller must not close it afterwards.
void PushFile(ILuaRuntime* lua, FileHandle_t handle)
{
    // Owns the handle until the value does: a push that raises closes it.
    struct Pending
    {
        LuaFile* file;
        ~Pending()
        {
            if (!file)
                return;
            // The handle is read out of the object, so the close has to come before the free.
            g_pFullFileSystem->Close(file->handle);
            g_pMemAlloc->Free(file);
        }
    } pending{nullptr};

    // Comes from the engine allocator because FileGc returns the object to that same allocator.
    void* memory = g_pMemAlloc->Alloc(sizeof(LuaFile));
    if (!memory)
    {
        // The guard is still empty at this point and would do nothing, so the handle is closed by
        // hand before the error is raised.
        g_pFullFileSystem->Close(handle);
        lua->RaiseError("not enough memory");
    }
    pending.file = new (memory) LuaFile{handle, 1};
    LuaFileClass().Push(lua, pending.file);
    // Disarms the guard. Without this line the destructor would close and free a file that the
    // script value now owns.
    pending.file = nullptr;
}

namespace
{
IFileSystem* Fs()
{
    return g_pFullFileSystem;
}

// Common steps of the methods: the File of argument 1 when it is open; null
// when it is closed (the method then does nothing). RAISES for a NULL File.
LuaFile* OpenFileArg(ILuaRuntime* lua)
{
    LuaFile* file = GetFileArg(lua, 1);
    if (!file)
        LuaFileClass().RaiseNull(lua);
    // Returning null for a closed file lets each method end with no result, so scripts read nil.
    return file->open ? file : nullptr;
}

// A script number rounded to single precision; beyond its range the result
// is the infinity that IEEE rounding gives (a plain conversion is undefined).
float ToSingle(double value)
{
    // The smallest double that rounds to infinity: 2^128 - 2^103.
    constexpr double kOverflow = 340282356779733661637539395458142568448.0;
    // The largest float is 2^128 - 2^104, and the limit lies halfway between it and 2^128, where
    // rounding goes up. So 1e39 becomes infinity, while 3.4028235e38 is below the limit and
    // becomes the largest float. NaN fails both tests and stays NaN through the cast.
    if (value >= kOverflow)
        return HUGE_VALF;
    if (value <= -kOverflow)
        return -HUGE_VALF;
    return static_cast<float>(value);
}

// Reads exactly the width; a short read (the end of the file) counts as failed.
template <class T>
bool ReadFixed(LuaFile* file, T& out)
{
    // With three bytes left, a four-byte read gets 3 and fails. The output may then be partly
    // filled, so callers must not use it after false.
    return Fs()->Read(&out, int(sizeof(T)), file->handle) == int(sizeof(T));
}

// The width written is that of the argument's type, so the cast at each call decides how many
// bytes reach the file.
template <class T>
void WriteFixed(LuaFile* file, const T& value)
{
    Fs()->Write(&value, int(sizeof(T)), file->handle);
}

// ReadLine's buffer: off the stack, and only the main thread calls methods.
char s_LineBuffer[8192];
} // namespace

static int FileToString(ILuaRuntime* lua)
{
    // Uses GetFileArg instead of OpenFileArg so that printing a NULL value gives text rather than
    // an error. Closed and NULL files print alike.
    LuaFile* file = GetFileArg(lua, 1);
    lua->PushString(file && file->open ? "File" : "File [NULL]");
    return 1;
}
LUA_METHOD(File, __tostring, FileToString);

static int FileClose(ILuaRuntime* lua)
{
    LuaFile* file = OpenFileArg(lua);
    if (!file)
        return 0;
    Fs()->Close(file->handle);
    // Keeps a later Close or the collector from closing the same handle twice.
    file->open = 0;
    return 0;
}
LUA_METHOD(File, Close, FileClose);

static int FileSize(ILuaRuntime* lua)
{
    LuaFile* file = OpenFileArg(lua);
    if (!file)
        return 0;
    lua->PushNumber(double(Fs()->Size(file->handle)));
    return 1;
}
LUA_METHOD(File, Size, FileSize);

static int FileRead(ILuaRuntime* lua)
{
    LuaFile* file = OpenFileArg(lua);
    if (!file)
        return 0;
    // Signed 64-bit, so neither files over 2 GiB nor a position past the end wrap.
    const int64_t size = Fs()->Size(file->handle);
    const int64_t position = Fs()->Tell(file->handle);
    // Nil asks for the rest of the file. At position 40 of 100 bytes that is 60; an explicit 61 is
    // refused below, not shortened. At the end the rest is 0, which is refused as well.
    int64_t count = lua->TypeAt(2) != LuaType_Nil ? int64_t(LuaNumberToInt(lua->CheckNumber(2))) : size - position;
    if (count < 1 || position + count > size || count > INT_MAX)
    {
        // The format takes an int, so a larger count is capped for the message. The request is
        // only reported, and the script continues with no result.
        lua->ReportErrorFormatted("File:Read() - Invalid requested size %i\n", int(count > INT_MAX ? INT_MAX : count));
        return 0;
    }
    std::unique_ptr<char, decltype(&std::free)> buffer(static_cast<char*>(std::malloc(size_t(count))), &std::free);
    if (!buffer)
        return 0;
    int got = Fs()->Read(buffer.get(), int(count), file->handle);
    if (got <= 0)
        return 0;
    // Fewer bytes than requested may arrive, and only those are passed on. The explicit length
    // keeps zero bytes, so binary data survives.
    lua->PushString(buffer.get(), size_t(got > count ? count : got));
    return 1;
}
LUA_METHOD(File, Read, FileRead);

static int FileReadLine(ILuaRuntime* lua)
{
    LuaFile* file = OpenFileArg(lua);
    if (!file)
        return 0;
    if (!Fs()->ReadLine(s_LineBuffer, int(sizeof(s_LineBuffer)), file->handle))
        return 0;
    // Forces a terminator into the last byte, so strlen below cannot run past the buffer.
    s_LineBuffer[sizeof(s_LineBuffer) - 1] = 0;
    lua->PushString(s_LineBuffer, std::strlen(s_LineBuffer));
    return 1;
}
LUA_METHOD(File, ReadLine, FileReadLine);

static int FileWrite(ILuaRuntime* lua)
{
    LuaFile* file = OpenFileArg(lua);
    if (!file)
        return 0;
    size_t length = 0;
    // The length comes with the pointer, so zero bytes inside the string are written too.
    const char* bytes = lua->BytesAt(2, &length);
    if (!bytes || length == 0)
    {
        lua->ReportErrorFormatted("File:Write() - Invalid write size %i\n", 0);
        return 0;
    }
    while (length > 0)
    {
        // The engine call takes an int length, so longer data goes out in pieces: 3221225472 bytes
        // become 2147483647 and then 1073741825.
        int part = length > size_t(INT_MAX) ? INT_MAX : int(length);
        Fs()->Write(bytes, part, file->handle);
        bytes += part;
        length -= size_t(part);
    }
    return 0;
}
LUA_METHOD(File, Write, FileWrite);

static int FileSeek(ILuaRuntime* lua)
{
    LuaFile* file = OpenFileArg(lua);
    if (!file)
        return 0;
    Fs()->Seek(file->handle, LuaNumberToInt(lua->CheckNumber(2)), FILESYSTEM_SEEK_HEAD);
    return 0;
}
LUA_METHOD(File, Seek, FileSeek);

static int FileSkip(ILuaRuntime* lua)
{
    LuaFile* file = OpenFileArg(lua);
    if (!file)
        return 0;
    // Counts from the current position, so a negative number moves back.
    Fs()->Seek(file->handle, LuaNumberToInt(lua->CheckNumber(2)), FILESYSTEM_SEEK_CURRENT);
    return 0;
}
LUA_METHOD(File, Skip, FileSkip);

static int FileTell(ILuaRuntime* lua)
{
    LuaFile* file = OpenFileArg(lua);
    if (!file)
        return 0;
    lua->PushNumber(double(Fs()->Tell(file->handle)));
    return 1;
}
LUA_METHOD(File, Tell, FileTell);

// ---- fixed-width reads (little-endian, as the values lie in memory) ----------

static int FileReadByte(ILuaRuntime* lua)
{
    LuaFile* file = OpenFileArg(lua);
    uint8_t value;
    // The test order matters: a closed file stops the expression before the handle is used, and
    // value is set only once the read succeeds.
    if (!file || !ReadFixed(file, value))
        return 0;
    lua->PushNumber(value);
    return 1;
}
LUA_METHOD(File, ReadByte, FileReadByte);

static int FileReadBool(ILuaRuntime* lua)
{
    LuaFile* file = OpenFileArg(lua);
    uint8_t value;
    if (!file || !ReadFixed(file, value))
        return 0;
    lua->PushBoolean(value != 0);
    return 1;
}
LUA_METHOD(File, ReadBool, FileReadBool);

static int FileReadShort(ILuaRuntime* lua)
{
    LuaFile* file = OpenFileArg(lua);
    int16_t value;
    if (!file || !ReadFixed(file, value))
        return 0;
    // The signed type carries the sign over: bytes FF FF give -1 here and 65535 in ReadUShort.
    lua->PushNumber(value);
    return 1;
}
LUA_METHOD(File, ReadShort, FileReadShort);

static int FileReadUShort(ILuaRuntime* lua)
{
    LuaFile* file = OpenFileArg(lua);
    uint16_t value;
    if (!file || !ReadFixed(file, value))
        return 0;
    lua->PushNumber(value);
    return 1;
}
LUA_METHOD(File, ReadUShort, FileReadUShort);

static int FileReadLong(ILuaRuntime* lua)
{
    LuaFile* file = OpenFileArg(lua);
    int32_t value;
    if (!file || !ReadFixed(file, value))
        return 0;
    lua->PushInteger(value);
    return 1;
}
LUA_METHOD(File, ReadLong, FileReadLong);

static int FileReadULong(ILuaRuntime* lua)
{
    LuaFile* file = OpenFileArg(lua);
    uint32_t value;
    if (!file || !ReadFixed(file, value))
        return 0;
    // Pushed as a number because values above 2147483647 do not fit a signed 32-bit integer.
    lua->PushNumber(value);
    return 1;
}
LUA_METHOD(File, ReadULong, FileReadULong);

static int FileReadUInt64(ILuaRuntime* lua)
{
    LuaFile* file = OpenFileArg(lua);
    uint64_t value;
    if (!file || !ReadFixed(file, value))
        return 0;
    // Returned as decimal text, since a double would round values above 2^53. WriteUInt64 takes
    // the same form back.
    std::string text = Vantor::String::Format::UInt64(value);
    lua->PushString(text.c_str(), text.size());
    return 1;
}
LUA_METHOD(File, ReadUInt64, FileReadUInt64);

static int FileReadFloat(ILuaRuntime* lua)
{
    LuaFile* file = OpenFileArg(lua);
    float value;
    if (!file || !ReadFixed(file, value))
        return 0;
    lua->PushNumber(double(value));
    return 1;
}
LUA_METHOD(File, ReadFloat, FileReadFloat);

static int FileReadDouble(ILuaRuntime* lua)
{
    LuaFile* file = OpenFileArg(lua);
    double value;
    if (!file || !ReadFixed(file, value))
        return 0;
    lua->PushNumber(value);
    return 1;
}
LUA_METHOD(File, ReadDouble, FileReadDouble);

// ---- fixed-width writes -----------------------------------------------------------

static int FileWriteByte(ILuaRuntime* lua)
{
    LuaFile* file = OpenFileArg(lua);
    if (!file)
        return 0;
    // Only the low eight bits are kept: 300 is written as 44 and -1 as 255.
    WriteFixed(file, static_cast<uint8_t>(LuaNumberToInt(lua->CheckNumber(2))));
    return 0;
}
LUA_METHOD(File, WriteByte, FileWriteByte);

static int FileWriteBool(ILuaRuntime* lua)
{
    LuaFile* file = OpenFileArg(lua);
    if (!file)
        return 0;
    WriteFixed(file, static_cast<uint8_t>(lua->ToBoolean(2) ? 1 : 0));
    return 0;
}
LUA_METHOD(File, WriteBool, FileWriteBool);

static int FileWriteShort(ILuaRuntime* lua)
{
    LuaFile* file = OpenFileArg(lua);
    if (!file)
        return 0;
    // The unsigned type stores the same two bytes as a signed one would: -2 is written as FE FF,
    // which ReadShort returns as -2.
    WriteFixed(file, static_cast<uint16_t>(LuaNumberToInt(lua->ToNumber(2))));
    return 0;
}
LUA_METHOD(File, WriteShort, FileWriteShort);

static int FileWriteUShort(ILuaRuntime* lua)
{
    LuaFile* file = OpenFileArg(lua);
    if (!file)
        return 0;
    WriteFixed(file, static_cast<uint16_t>(LuaNumberToInt(lua->ToNumber(2))));
    return 0;
}
LUA_METHOD(File, WriteUShort, FileWriteUShort);

static int FileWriteLong(ILuaRuntime* lua)
{
    LuaFile* file = OpenFileArg(lua);
    if (!file)
        return 0;
    WriteFixed(file, LuaNumberToInt(lua->ToNumber(2)));
    return 0;
}
LUA_METHOD(File, WriteLong, FileWriteLong);

static int FileWriteULong(ILuaRuntime* lua)
{
    LuaFile* file = OpenFileArg(lua);
    if (!file)
        return 0;
    // Passing through 64 bits keeps the upper half of the range: 4294967295 is written as four FF
    // bytes. The last cast keeps the low 32 bits, so -1 gives the same bytes.
    WriteFixed(file, static_cast<uint32_t>(static_cast<uint64_t>(LuaNumberToInt64(lua->ToNumber(2)))));
    return 0;
}
LUA_METHOD(File, WriteULong, FileWriteULong);

static int FileWriteFloat(ILuaRuntime* lua)
{
    LuaFile* file = OpenFileArg(lua);
    if (!file)
        return 0;
    // ToSingle makes numbers too large for a float infinite, so the conversion is defined for
    // every input.
    WriteFixed(file, ToSingle(lua->ToNumber(2)));
    return 0;
}
LUA_METHOD(File, WriteFloat, FileWriteFloat);

static int FileWriteDouble(ILuaRuntime* lua)
{
    LuaFile* file = OpenFileArg(lua);
    if (!file)
        return 0;
    WriteFixed(file, lua->ToNumber(2));
    return 0;
}
LUA_METHOD(File, WriteDouble, FileWriteDouble);

static int FileWriteUInt64(ILuaRuntime* lua)
{
    LuaFile* file = OpenFileArg(lua);
    if (!file)
        return 0;
    size_t length = 0;
    const char* text = lua->CheckString(2, &length);
    WriteFixed(file, Vantor::String::ToUInt64(std::string(text, length)));
    return 0;
}
LUA_METHOD(File, WriteUInt64, FileWriteUInt64);

static int FileEndOfFile(ILuaRuntime* lua)
{
    LuaFile* file = OpenFileArg(lua);
    if (!file)
        return 0;
    lua->PushBoolean(Fs()->EndOfFile(file->handle));
    return 1;
}
LUA_METHOD(File, EndOfFile, FileEndOfFile);

// The collector's finaliser, which scripts may also call: closes an open
// file, frees the object and leaves the value NULL. Never raises for a File.
static int FileGc(ILuaRuntime* lua)
{
    // A value already finalised has a null pointer and ends here, so a script call followed by the
    // collector frees the object once.
    LuaFile* file = GetFileArg(lua, 1);
    if (!file)
        return 0;
    if (file->open)
    {
        Fs()->Close(file->handle);
        file->open = 0;
    }
    g_pMemAlloc->Free(file);
    // Clears the pointer to the freed object. Later methods then see a NULL File and raise instead
    // of reading released memory.
    lua->SetTypedUserdataPointer(1, nullptr);
    return 0;
}
LUA_METHOD(File, __gc, FileGc);

static int FileFlush(ILuaRuntime* lua)
{
    LuaFile* file = OpenFileArg(lua);
    if (!file)
        return 0;
    Fs()->Flush(file->handle);
    return 0;
}
LUA_METHOD(File, Flush, FileFlush);
