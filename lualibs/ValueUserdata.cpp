/*
 * Creates, recognises and fills the three-float blocks behind the vector and angle script values,
 * and converts them to and from text. A block is created first and then filled through the payload
 * pointer; later reads go through a check of both metatable and block contents before that pointer
 * is handed out. Text conversion uses one C locale object, created on first use and shared
 * afterwards, so a decimal comma in the process locale has no effect.
 */
#include "lualibs/ValueUserdata.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include "lua/LuaNumber.h"
#include "lua/LuaObject.h"

namespace
{
locale_t CLocale()
{
    static locale_t s_Locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return s_Locale;
}

// Switches this thread to the C locale for its lifetime.
class ScopedCLocale
{
public:
    // Stores 0 when no C locale could be made; the destructor then has nothing to restore.
    ScopedCLocale() : m_Old(CLocale() ? uselocale(CLocale()) : static_cast<locale_t>(0)) {}
    ~ScopedCLocale()
    {
        if (m_Old)
            uselocale(m_Old);
    }

private:
    locale_t m_Old;
};

bool IsTextOrNumber(ILuaRuntime* lua, int position)
{
    int type = lua->TypeAt(position);
    return type == LuaType_Number || type == LuaType_String;
}
}

float* PushValueUserdata(ILuaRuntime* lua, int typeId, const float* values)
{
    auto* block = static_cast<ValueUserdata*>(lua->NewUserdata(kValueUserdataSize));
    // Pointing data at the block's own payload also serves as a mark that ValueUserdataAt tests
    // later.
    block->data = block->payload;
    block->typeId = static_cast<uint8_t>(typeId);
    if (values)
    {
        block->payload[0] = values[0];
        block->payload[1] = values[1];
        block->payload[2] = values[2];
    }
    // The metatable now lies on top, which puts the block at -2.
    if (lua->PushTypeMetatable(typeId))
        lua->SetMetaTable(-2);
    return block->payload;
}

float* ValueUserdataAt(ILuaRuntime* lua, int position, int typeId)
{
    if (!lua->IsTypeAt(position, typeId))
        return nullptr;
    auto* block = reinterpret_cast<ValueUserdata*>(lua->ToUserdata(position));
    // A block given the class metatable by other means (a block of another
    // class, a proxy) is not a value of the class.
    if (!block || block->typeId != static_cast<uint8_t>(typeId) || block->data != block->payload)
        return nullptr;
    return block->payload;
}

float* CheckValueUserdata(ILuaRuntime* lua, int position, int typeId, const char* className)
{
    float* values = ValueUserdataAt(lua, position, typeId);
    if (!values)
        lua->TypeError(className, position);
    return values;
}

void FormatThreeFloats(char* buffer, size_t size, const char* format, const float* values)
{
    ScopedCLocale cLocale;
    std::snprintf(buffer, size, format, static_cast<double>(values[0]), static_cast<double>(values[1]),
                  static_cast<double>(values[2]));
}

int ParseThreeFloats(const char* text, float* values)
{
    locale_t cLocale = CLocale();
    const char* cursor = text;
    int count = 0;
    for (; count < 3; ++count)
    {
        char* end = nullptr;
        float value = cLocale ? strtof_l(cursor, &end, cLocale) : std::strtof(cursor, &end);
        // No progress means no number was found. "1 2 x" stores two values and returns 2, leaving
        // the third untouched.
        if (end == cursor)
            break;
        values[count] = value;
        cursor = end;
    }
    return count;
}

int ConstructValueUserdata(ILuaRuntime* lua, int typeId)
{
    // Must be taken before the push: with no arguments, the new block itself would land at
    // position 1 and look like an argument of the class.
    int count = lua->GetTop();
    float* values = PushValueUserdata(lua, typeId, nullptr);

    if (lua->TypeAt(1) == LuaType_String)
    {
        // Parsed aside so that an incomplete text does not leave part of its numbers in the new
        // value; it falls through to the number conversion below.
        float parsed[3];
        if (ParseThreeFloats(lua->ToString(1), parsed) == 3)
        {
            values[0] = parsed[0];
            values[1] = parsed[1];
            values[2] = parsed[2];
            return 1;
        }
    }
    else if (count >= 1 && lua->IsTypeAt(1, typeId))
    {
        // A value with the class metatable but a foreign block is not copied, and the new value
        // stays as created.
        if (const float* source = ValueUserdataAt(lua, 1, typeId))
        {
            values[0] = source[0];
            values[1] = source[1];
            values[2] = source[2];
        }
        return 1;
    }
    else if (!IsTextOrNumber(lua, 1) && !IsTextOrNumber(lua, 2) && !IsTextOrNumber(lua, 3))
    {
        return 1;
    }

    // Positions without a number (the new value itself among them) read 0.
    values[2] = static_cast<float>(lua->ToNumber(3));
    values[1] = static_cast<float>(lua->ToNumber(2));
    values[0] = static_cast<float>(lua->ToNumber(1));
    return 1;
}

int ValueComponentForKey(ILuaRuntime* lua, const char* const letters[3])
{
    if (lua->TypeAt(2) == LuaType_Number)
    {
        int index = LuaNumberToInt(lua->ToNumber(2));
        // Script indices start at 1, so 1 to 3 become components 0 to 2; 0 and 4 give -1.
        return index >= 1 && index <= 3 ? index - 1 : -1;
    }
    const char* key = lua->CheckString(2);
    char first = key[0];
    // Needed because strchr also finds the terminator: an empty key would otherwise match the
    // first component.
    if (first == '\0')
        return -1;
    for (int component = 0; component < 3; ++component)
    {
        // The first character alone decides, so a longer key selects the same component as its
        // first letter.
        if (std::strchr(letters[component], first))
            return component;
    }
    return -1;
}

void PushComponentTable(ILuaRuntime* lua, const float* values)
{
    CLuaTable table(nullptr, 3);
    table.SetIndexDouble(1, values[0]);
    table.SetIndexDouble(2, values[1]);
    table.SetIndexDouble(3, values[2]);
    table.Push();
}
