/*
 * Holds one Lua value outside the VM's stack: the value sits in a registry slot of its runtime,
 * and its type is cached beside the slot number. Readers push the value, convert it and pop it
 * again; writers push a new value and pass it to StoreMember or StoreIndex, which use it up.
 * Access starts with Live, directly or through a type test, because an object may outlive its Lua
 * state and then counts as empty. The recording callback at the end creates and destroys these
 * objects and keeps what the runtime reports.
 */
#include "luahost/StandInLuaObject.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lua/LuaKeyText.h"
#include "tier0/dbg.h"

namespace
{
// Drops the fraction and clamps: 3.9 gives 3, -3.9 gives -3, 1e10 gives 2147483647. The limits are
// tested before the cast because converting an out-of-range double to int is undefined in C++.
int TruncatedInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return 2147483647;
    // Written as a subtraction because 2147483648 does not fit an int before the minus sign
    // applies.
    if (value <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int>(value);
}

} // namespace

// ---- value ------------------------------------------------------------------

bool StandInLuaObject::Live()
{
    // Besides answering, this has a side effect that callers use: when the state is closed, it
    // empties the object.
    if (m_runtime && m_runtime->GetLuaState())
        return true;
    // The state is gone: the reference went with it.
    m_ref = -1;
    m_type = LuaType_None;
    m_isUserData = false;
    return false;
}

// Gives the registry slot back while the state is open. Setting the slot number to -1 makes a
// second call harmless, since the same slot is not freed twice.
void StandInLuaObject::Release()
{
    if (m_ref >= 0 && m_runtime && m_runtime->GetLuaState())
        m_runtime->RegistryUnref(m_ref);
    m_ref = -1;
    m_type = LuaType_None;
    m_isUserData = false;
}

// Takes a copy of a stack entry and leaves the stack as it was.
void StandInLuaObject::SetFromStack(int position)
{
    // The old slot is freed before the new value is stored. If both are the same value, the stack
    // entry keeps it from being collected.
    Release();
    if (!Live())
        return;
    // Made absolute so that the index still means the same entry after a push: with 5 entries, -2
    // becomes 4.
    int index = position < 0 ? m_runtime->GetTop() + 1 + position : position;
    m_type = m_runtime->TypeAt(index);
    m_isUserData = m_runtime->IsUserdataAt(index);
    m_runtime->PushValue(index);
    m_ref = m_runtime->RegistryRef();
}

// Needs an open state and a value on top, because the pop is unconditional; callers test Live
// before they push.
void StandInLuaObject::TakeTop()
{
    SetFromStack(-1);
    m_runtime->Pop(1);
}

// Null empties this object. The value travels over the stack, so both objects must belong to the
// same runtime; assigning an object to itself works.
void StandInLuaObject::AssignFrom(ILuaObject_001* other)
{
    if (!other)
    {
        Release();
        return;
    }
    if (!Live())
        return;
    other->Push();
    TakeTop();
}

void StandInLuaObject::Push()
{
    // There is no stack to push on once the state is gone.
    if (!Live())
        Error("Pushing without Lua");
    // An empty object pushes nil, so callers can count on exactly one new entry and pop one.
    if (m_ref >= 0)
        m_runtime->PushRegistryRef(m_ref);
    else
        m_runtime->PushNil();
}

int StandInLuaObject::GetType()
{
    // Called for its side effect: a closed state resets the type to LuaType_None.
    Live();
    return m_type;
}

// An empty object, a held nil and a closed state all count as nil.
bool StandInLuaObject::IsNil()
{
    return !Live() || m_type == LuaType_None || m_type == LuaType_Nil;
}

bool StandInLuaObject::IsTable() { return Live() && m_type == LuaType_Table; }
bool StandInLuaObject::IsString() { return Live() && m_type == LuaType_String; }
bool StandInLuaObject::IsNumber() { return Live() && m_type == LuaType_Number; }
bool StandInLuaObject::IsFunction() { return Live() && m_type == LuaType_Function; }
bool StandInLuaObject::IsBool() { return Live() && m_type == LuaType_Bool; }
// Uses its own flag, set from the stack entry, so the answer does not depend on the type number.
bool StandInLuaObject::IsUserData() { return Live() && m_isUserData; }

// Accepts numbers too. Conversion works on the pushed copy, so the held value stays a number. The
// text is copied into m_text, and the pointer is good until the next GetString on this object or
// its destruction.
const char* StandInLuaObject::GetString()
{
    if (!Live() || (m_type != LuaType_String && m_type != LuaType_Number))
        return nullptr;
    Push();
    size_t length = 0;
    const char* text = m_runtime->ToString(-1, &length);
    if (text)
        m_text.assign(text, length);
    m_runtime->Pop(1);
    return text ? m_text.c_str() : nullptr;
}

float StandInLuaObject::GetFloat()
{
    return static_cast<float>(GetDouble());
}

// No conversion from text: a held "12" gives 0, although GetString accepts both kinds.
double StandInLuaObject::GetDouble()
{
    if (!IsNumber())
        return 0.0;
    Push();
    double value = m_runtime->ToNumber(-1);
    m_runtime->Pop(1);
    return value;
}

int StandInLuaObject::GetInt()
{
    // Goes through the double, not GetFloat, which would turn 16777217 into 16777216.
    return TruncatedInt(GetDouble());
}

// Lua truthiness does not apply: a number or a table gives false.
bool StandInLuaObject::GetBool()
{
    if (!IsBool())
        return false;
    Push();
    bool value = m_runtime->ToBoolean(-1);
    m_runtime->Pop(1);
    return value;
}

void* StandInLuaObject::GetUserData()
{
    if (!IsUserData())
        return nullptr;
    Push();
    TypedUserData* block = m_runtime->ToUserdata(-1);
    m_runtime->Pop(1);
    // Null either because there is no block or because SetUserData has cleared its pointer.
    return block ? block->data : nullptr;
}

// Only null is accepted: marks the native object behind a userdata dead.
void StandInLuaObject::SetUserData(void* data)
{
    if (data)
        Error("SetUserData called with a non NULL value.");
    if (!IsUserData())
        return;
    // The pointer is cleared in the userdata block itself, so other references to the same
    // userdata see it too.
    Push();
    m_runtime->SetTypedUserdataPointer(-1, data);
    m_runtime->Pop(1);
}

// Replaces the held value. The float is widened as it is, so 0.1f reads back as about 0.100000001.
void StandInLuaObject::AssignNumber(float value)
{
    if (!Live())
        return;
    m_runtime->PushNumber(value);
    TakeTop();
}

void StandInLuaObject::AssignString(const char* value)
{
    if (!Live())
        return;
    m_runtime->PushString(value ? value : "");
    TakeTop();
}

void StandInLuaObject::SetMetaTable(ILuaObject_001* metatable)
{
    if (!Live() || !metatable)
        return;
    // Stack during the call: value, then metatable. Setting the metatable uses up the upper one
    // and the pop removes the value. Tables and userdata are shared by reference, so other holders
    // see the change.
    Push();
    metatable->Push();
    m_runtime->SetMetaTable(-2);
    m_runtime->Pop(1);
}

// ---- members ------------------------------------------------------------------

bool StandInLuaObject::PushMember(const char* key)
{
    // On false nothing was pushed; on true exactly one entry is left for the caller to pop. A
    // missing key still counts as true and leaves nil.
    if (!IsTable())
        return false;
    Push();
    m_runtime->PushString(key ? key : "");
    m_runtime->GetTable(-2);
    // Takes the table out from under the result.
    m_runtime->Remove(-2);
    return true;
}

// The number-key twin of PushMember, with the same stack rule.
bool StandInLuaObject::PushIndex(double key)
{
    if (!IsTable())
        return false;
    Push();
    m_runtime->PushNumber(key);
    m_runtime->GetTable(-2);
    m_runtime->Remove(-2);
    return true;
}

// Uses up the value on top of the stack in either case. Without a table it is dropped to keep the
// stack balanced; with a closed state there is no stack to pop from.
void StandInLuaObject::StoreMember(const char* key)
{
    if (!IsTable())
    {
        if (Live())
            m_runtime->Pop(1);
        return;
    }
    m_runtime->SetTableMember(this, key);
}

// Same contract as StoreMember, for a number key.
void StandInLuaObject::StoreIndex(double key)
{
    if (!IsTable())
    {
        if (Live())
            m_runtime->Pop(1);
        return;
    }
    m_runtime->SetTableIndex(this, key);
}

// The caller has already pushed the value; it is gone from the stack afterwards.
void StandInLuaObject::SetMember(const char* key) { StoreMember(key); }

void StandInLuaObject::SetMemberObject(const char* key, ILuaObject_001* value)
{
    // Tested before the push, since a closed state has no stack to push on. The other typed
    // setters follow the same order.
    if (!IsTable())
        return;
    // A null object stores nil, which in Lua removes the key from a plain table.
    if (value)
        value->Push();
    else
        m_runtime->PushNil();
    StoreMember(key);
}

void StandInLuaObject::SetMemberFloat(const char* key, float value) { SetMemberDouble(key, value); }

void StandInLuaObject::SetMemberDouble(const char* key, double value)
{
    if (!IsTable())
        return;
    m_runtime->PushNumber(value);
    StoreMember(key);
}

void StandInLuaObject::SetMemberBool(const char* key, bool value)
{
    if (!IsTable())
        return;
    m_runtime->PushBoolean(value);
    StoreMember(key);
}

void StandInLuaObject::SetMemberString(const char* key, const char* value)
{
    if (!IsTable())
        return;
    m_runtime->PushString(value ? value : "");
    StoreMember(key);
}

void StandInLuaObject::SetMemberFunction(const char* key, LuaNativeFunction value)
{
    if (!IsTable())
        return;
    m_runtime->PushCFunction(value);
    StoreMember(key);
}

void StandInLuaObject::SetMemberNil(const char* key)
{
    if (!IsTable())
        return;
    m_runtime->PushNil();
    StoreMember(key);
}

bool StandInLuaObject::GetMemberBool(const char* key, bool def)
{
    if (!PushMember(key))
        return def;
    // The default also covers a member of another type: a member holding 1 gives def, not true.
    bool value = m_runtime->TypeAt(-1) == LuaType_Bool ? m_runtime->ToBoolean(-1) : def;
    m_runtime->Pop(1);
    return value;
}

int StandInLuaObject::GetMemberInt(const char* key, int def)
{
    if (!PushMember(key))
        return def;
    // Truncated and clamped like GetInt; numeric text is not converted and gives def.
    int value = m_runtime->TypeAt(-1) == LuaType_Number ? TruncatedInt(m_runtime->ToNumber(-1)) : def;
    m_runtime->Pop(1);
    return value;
}

float StandInLuaObject::GetMemberFloat(const char* key, float def)
{
    if (!PushMember(key))
        return def;
    float value = m_runtime->TypeAt(-1) == LuaType_Number ? static_cast<float>(m_runtime->ToNumber(-1)) : def;
    m_runtime->Pop(1);
    return value;
}

const char* StandInLuaObject::GetMemberString(const char* key, const char* def)
{
    if (!PushMember(key))
        return "";
    // The text stays valid while the table holds the member.
    const char* value = m_runtime->TypeAt(-1) == LuaType_String ? m_runtime->ToString(-1) : def;
    m_runtime->Pop(1);
    return value;
}

void* StandInLuaObject::GetMemberUserData(const char* key, void* def)
{
    if (!PushMember(key))
        return def;
    TypedUserData* block = m_runtime->ToUserdata(-1);
    m_runtime->Pop(1);
    // def stands in for a missing block only. A userdata whose pointer was cleared gives null.
    return block ? block->data : def;
}

// A float key is exact for whole numbers up to 16777216; beyond that, neighbouring indices can
// fall together.
void* StandInLuaObject::GetIndexUserData(float key, void* def)
{
    if (!PushIndex(key))
        return def;
    TypedUserData* block = m_runtime->ToUserdata(-1);
    m_runtime->Pop(1);
    return block ? block->data : def;
}

void StandInLuaObject::GetMember(const char* key, ILuaObject_001* out)
{
    if (!out)
        return;
    if (!PushMember(key))
    {
        // Without a table, out is emptied; with a table that lacks the key, out holds nil. Its
        // former value is gone either way.
        out->Release();
        return;
    }
    out->SetFromStack(-1);
    m_runtime->Pop(1);
}

void StandInLuaObject::GetMemberByObject(ILuaObject_001* key, ILuaObject_001* out)
{
    if (!IsTable())
        Error("GetMember on a non table");
    if (!key || !out)
        return;
    Push();
    key->Push();
    m_runtime->GetTable(-2);
    // A missing key leaves out as it was, unlike GetMember by name.
    if (m_runtime->TypeAt(-1) != LuaType_Nil)
        out->SetFromStack(-1);
    // Two entries: the table, and the value that took the key's place.
    m_runtime->Pop(2);
}

void StandInLuaObject::SetMemberByObject(ILuaObject_001* key, ILuaObject_001* value)
{
    if (!IsTable())
        return;
    // The casts go down to the derived interface, so both arguments must really be ILuaObject
    // instances.
    m_runtime->SetTableMemberByObject(this, static_cast<ILuaObject*>(key), static_cast<ILuaObject*>(value));
}

bool StandInLuaObject::PushMemberByStackKey(int keyPosition)
{
    if (!IsTable())
        return false;
    // Fixed before the table is pushed: with 4 entries, -1 means entry 4, but after the push it
    // would mean the table.
    int key = keyPosition < 0 ? m_runtime->GetTop() + 1 + keyPosition : keyPosition;
    Push();
    m_runtime->PushValue(key);
    m_runtime->GetTable(-2);
    if (m_runtime->TypeAt(-1) == LuaType_Nil)
    {
        m_runtime->Pop(1);
        return false;
    }
    return true;
}

void StandInLuaObject::SetMemberFromStack(int keyPosition, int valuePosition)
{
    if (IsTable())
        m_runtime->SetTableMemberFromStack(this, keyPosition, valuePosition);
}

// ---- number keys ----------------------------------------------------------------

void StandInLuaObject::GetIndex(float key, ILuaObject_001* out)
{
    if (!IsTable())
        Error("GetMember on a non table");
    if (!out)
        return;
    // The table test above has passed, so exactly one entry is pushed and the result needs no
    // check.
    PushIndex(key);
    out->SetFromStack(-1);
    m_runtime->Pop(1);
}

void StandInLuaObject::SetIndex(float key) { StoreIndex(key); }

void StandInLuaObject::SetIndexObject(float key, ILuaObject_001* value)
{
    if (!IsTable())
        return;
    if (value)
        value->Push();
    else
        m_runtime->PushNil();
    StoreIndex(key);
}

void StandInLuaObject::SetIndexFloat(float key, float value)
{
    if (!IsTable())
        return;
    m_runtime->PushNumber(value);
    StoreIndex(key);
}

void StandInLuaObject::SetIndexBool(float key, bool value)
{
    if (!IsTable())
        return;
    m_runtime->PushBoolean(value);
    StoreIndex(key);
}

void StandInLuaObject::SetIndexString(float key, const char* value)
{
    if (!IsTable())
        return;
    m_runtime->PushString(value ? value : "");
    StoreIndex(key);
}

void StandInLuaObject::SetIndexFunction(float key, LuaNativeFunction value)
{
    if (!IsTable())
        return;
    m_runtime->PushCFunction(value);
    StoreIndex(key);
}

// In a plain table this removes the entry.
void StandInLuaObject::SetIndexNil(float key)
{
    if (!IsTable())
        return;
    m_runtime->PushNil();
    StoreIndex(key);
}

const char* StandInLuaObject::GetIndexString(float key, const char* def)
{
    if (!PushIndex(key))
        return def;
    // The pointer is into the VM's own string, not a copy as in GetString, so it lasts only while
    // something in Lua, such as this table, still holds that string.
    const char* value = m_runtime->TypeAt(-1) == LuaType_String ? m_runtime->ToString(-1) : def;
    m_runtime->Pop(1);
    return value;
}

// ---- keys given as text that may be numbers ---------------------------------------

// A key text becomes a number key by the rule of LuaKeyText.h, as a double.
void StandInLuaObject::StoreIndexNumber(double key, double value)
{
    if (!IsTable())
        return;
    m_runtime->PushNumber(value);
    StoreIndex(key);
}

// Lua keeps t[5] and t["5"] as separate entries. When the key text converts to 5, the first is
// written; otherwise the text itself is the key.
void StandInLuaObject::SetMemberParsedFloat(const char* key, float value)
{
    double number;
    if (LuaKeyTextToNumber(key, &number))
        StoreIndexNumber(number, value);
    else
        SetMemberFloat(key, value);
}

void StandInLuaObject::SetMemberParsedString(const char* key, const char* value)
{
    double number;
    if (!LuaKeyTextToNumber(key, &number))
    {
        SetMemberString(key, value);
        return;
    }
    // StoreIndex tests this too, but the value has to be pushed before it runs.
    if (!IsTable())
        return;
    m_runtime->PushString(value ? value : "");
    StoreIndex(number);
}

void StandInLuaObject::SetMemberParsedObject(const char* key, ILuaObject* value)
{
    double number;
    if (!LuaKeyTextToNumber(key, &number))
    {
        SetMemberObject(key, value);
        return;
    }
    if (!IsTable())
        return;
    if (value)
        value->Push();
    else
        m_runtime->PushNil();
    StoreIndex(number);
}

// Keeps full double precision, where the float form has already rounded its value.
void StandInLuaObject::SetMemberParsedDouble(const char* key, double value)
{
    double number;
    if (LuaKeyTextToNumber(key, &number))
        StoreIndexNumber(number, value);
    else
        SetMemberDouble(key, value);
}

void StandInLuaObject::SetMemberParsedInt(const char* key, int value)
{
    double number;
    // Under a number key the value passes through float, so 16777217 is stored as 16777216. Under
    // a text key it is stored as a decimal string, not as a number.
    if (LuaKeyTextToNumber(key, &number))
        StoreIndexNumber(number, static_cast<float>(value));
    else
    {
        // The longest unsigned 64-bit decimal has 20 digits, so 32 bytes hold it with its
        // terminator.
        char text[32];
        snprintf(text, sizeof text, "%" PRIu64, static_cast<uint64_t>(static_cast<int64_t>(value)));
        SetMemberString(key, text);
    }
}

// ---- recording callback ---------------------------------------------------------

ILuaObject* RecordingLuaCallback::CreateLuaObject()
{
    // Counts objects handed out and not yet returned; zero at the end means that each one came
    // back through DestroyLuaObject.
    ++liveObjects;
    return new StandInLuaObject(m_runtime);
}

void RecordingLuaCallback::DestroyLuaObject(ILuaObject* object)
{
    // Null is not counted, so the balance stays right.
    if (!object)
        return;
    --liveObjects;
    // The cast relies on the object having been made by CreateLuaObject.
    delete static_cast<StandInLuaObject*>(object);
}

void RecordingLuaCallback::ErrorPrint(const char* text, bool)
{
    errorPrints.emplace_back(text ? text : "");
    if (echo)
        fprintf(stdout, "%s", text ? text : "");
}

void RecordingLuaCallback::Msg(const char* text)
{
    // Pieces are joined without a separator; line breaks are those in the text.
    output += text ? text : "";
    if (echo)
        fprintf(stdout, "%s", text ? text : "");
}

void RecordingLuaCallback::MsgColour(const char* text, const Color& colour)
{
    // Recorded twice: with its colour here, and in output so that plain and coloured text stay in
    // one order.
    colouredOutput.emplace_back(text ? text : "", colour);
    output += text ? text : "";
    if (echo)
        fprintf(stdout, "%s", text ? text : "");
}

void RecordingLuaCallback::LuaError(const LuaErrorReport* report)
{
    if (!report)
        return;
    // Stores a copy, so the record does not depend on how long the caller keeps its report.
    errors.push_back(*report);
    if (echo)
        fprintf(stdout, "[%s error] %s\n", report->realm.c_str(), report->message.c_str());
}

void RecordingLuaCallback::Notify(const char* text)
{
    // Recorded only; echo has no effect on notices.
    notices.emplace_back(text ? text : "");
}
