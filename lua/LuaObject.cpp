/*
 * Lets native code keep a script value beyond its stack slot: a handle stores a registry
 * reference, the value's type, and the state and generation it was taken in. New values come in
 * through TakeStackValue, which gives back the old reference first; reads push the referenced
 * value, copy the result out and pop again. State is shared through g_pMenuLua and
 * g_LuaGeneration, and IsCurrent compares against both, so a handle that outlives its state is
 * refused, emptied or reported instead of indexing another registry. Pointers read out of table
 * members stay alive through one extra reference, heldMember, which the next such read replaces.
 */
#include "lua/LuaObject.h"

#include <cerrno>
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "foyer/Globals.h"
#include "lua/LuaKeyText.h"
#include "lua/LuaNumber.h"
#include "tier0/dbg.h"

namespace
{
const char* const kWrongEnvironment = "This should never happen: CLuaObject used on wrong Lua environment.\n";

}

// ---- construction -----------------------------------------------------------

CLuaObject::CLuaObject()
{
    CLuaObject::Reset();
}

// The value stays on the stack and only a copy is referenced, so the caller still owns its slot.
// LuaType_None as the expected type accepts anything, and without a state the handle ends up
// empty.
CLuaObject::CLuaObject(int position, int expectedType)
{
    CLuaObject::Reset();
    ILuaRuntime* lua = g_pMenuLua;
    // The type is tested before a reference is taken, so a raised type error
    // leaves nothing behind in the registry.
    if (lua && expectedType != LuaType_None && lua->TypeAt(position) != expectedType)
        lua->TypeError(lua->TypeIdName(expectedType), position);
    CLuaObject::TakeStackValue(position);
}

// Push, take, pop: the temporary stack slot is gone on return and the registry reference alone
// keeps the string alive. Without a state the handle stays empty.
CLuaObject::CLuaObject(const char* text)
{
    CLuaObject::Reset();
    if (ILuaRuntime* lua = g_pMenuLua)
    {
        lua->PushString(text);
        CLuaObject::TakeStackValue(-1);
        lua->Pop();
    }
}

CLuaObject::CLuaObject(LuaNativeFunction function)
{
    CLuaObject::Reset();
    if (ILuaRuntime* lua = g_pMenuLua)
    {
        lua->PushCFunction(function);
        CLuaObject::TakeStackValue(-1);
        lua->Pop();
    }
}

CLuaObject::CLuaObject(ILuaObject* other)
{
    CLuaObject::Reset();
    if (other)
        CLuaObject::AssignFrom(other);
}

// A copy of a handle that is not current is an empty handle: the value it
// kept belongs to a closed state and cannot be pushed into this one.
CLuaObject::CLuaObject(const CLuaObject& other) : ILuaObject()
{
    CLuaObject::Reset();
    if (other.IsCurrent())
        CLuaObject::AssignFrom(const_cast<CLuaObject*>(&other));
}

CLuaObject& CLuaObject::operator=(const CLuaObject& other)
{
    if (this == &other)
        return *this;
    if (other.IsCurrent())
    {
        CLuaObject::AssignFrom(const_cast<CLuaObject*>(&other));
    }
    else
    {
        // Release alone would leave owner null; the Reset after it binds the empty handle to the
        // present state, so it matches a handle built by the copy constructor.
        CLuaObject::Release();
        CLuaObject::Reset();
    }
    return *this;
}

// A move hands the reference over as it stands, current or not; nothing is
// pushed and the registry is not touched.
CLuaObject::CLuaObject(CLuaObject&& other) noexcept : ILuaObject()
{
    CLuaObject::Reset();
    TakeOver(other);
}

CLuaObject& CLuaObject::operator=(CLuaObject&& other) noexcept
{
    if (this != &other)
    {
        CLuaObject::Release();
        TakeOver(other);
    }
    return *this;
}

// Overwrites ref and heldMember without giving them back, so the target must hold no references:
// the move constructor resets it first, the move assignment releases it first.
void CLuaObject::TakeOver(CLuaObject& other) noexcept
{
    isUserData = other.isUserData;
    type = other.type;
    ref = other.ref;
    owner = other.owner;
    generation = other.generation;
    heldMember = other.heldMember;
    numberText = std::move(other.numberText);
    // A moved-from string has unspecified contents and Reset does not touch numberText, so it is
    // cleared here.
    other.numberText.clear();
    // Reset forgets the references without unreferencing them. They now belong to this handle, and
    // other's destructor must not give them back a second time.
    other.CLuaObject::Reset();
}

CLuaObject::~CLuaObject()
{
    CLuaObject::Release();
}

// The address alone is not enough, since a new state can be placed where a closed one was; the
// generation tells the two apart. An empty handle can be current too: this says nothing about
// whether a value is held.
bool CLuaObject::IsCurrent() const
{
    return owner != nullptr && owner == g_pMenuLua && generation == g_LuaGeneration;
}

bool CLuaObject::WarnIfNotCurrent() const
{
    if (IsCurrent())
        return true;
    Warning("%s", kWrongEnvironment);
    return false;
}

bool CLuaObject::WarnAndDropValueIfNotCurrent() const
{
    if (WarnIfNotCurrent())
        return true;
    // The value on top is consumed as it would have been, and stored nowhere.
    if (g_pMenuLua)
        g_pMenuLua->Pop();
    return false;
}

// ---- ILuaObject ---------------------------------------------------------------

void CLuaObject::AssignFrom(ILuaObject_001* other)
{
    if (!other)
    {
        CLuaObject::Release();
        return;
    }
    ILuaRuntime* lua = g_pMenuLua;
    if (!lua)
        return;
    // A module handle that is not current has nothing this state can take:
    // this becomes an empty handle, as a copy of it would.
    if (auto* handle = dynamic_cast<CLuaObject*>(other); handle && !handle->IsCurrent())
    {
        CLuaObject::Release();
        CLuaObject::Reset();
        return;
    }
    // The value must be on the stack before TakeStackValue releases the old reference. Otherwise
    // assigning a handle to itself would lose the value.
    other->Push();
    CLuaObject::TakeStackValue(-1);
    lua->Pop();
}

void CLuaObject::SetFromStack(int position)
{
    CLuaObject::TakeStackValue(position);
}

// References go back only while the owning state is the present one, because the same number in
// another registry would name an unrelated value. IsCurrent reads owner, so owner is cleared after
// the references are returned. Text that GetStringWithLength made from a number ends here as well.
void CLuaObject::Release()
{
    // A handle of a closed state only forgets its reference.
    if (IsCurrent())
    {
        if (ref != -1)
            g_pMenuLua->RegistryUnref(ref);
        if (heldMember != -1)
            g_pMenuLua->RegistryUnref(heldMember);
    }
    heldMember = -1;
    isUserData = false;
    type = LuaType_None;
    ref = -1;
    owner = nullptr;
    numberText.clear();
}

// Not a plain getter: a handle of a closed state is emptied here with one warning, and later calls
// find no owner and stay quiet. The Is... tests built on it therefore also prove currency, so
// after IsTable returns true g_pMenuLua is non-null and ref belongs to it.
int CLuaObject::GetType()
{
    if (!owner)
    {
        CLuaObject::Release();
    }
    else if (!IsCurrent())
    {
        Warning("CLuaObject:GetType with invalid lua state!\n");
        CLuaObject::Release();
    }
    return type;
}

const char* CLuaObject::GetString()
{
    return CLuaObject::GetStringWithLength(nullptr);
}

float CLuaObject::GetFloat()
{
    return static_cast<float>(CLuaObject::GetDouble());
}

// Saturates instead of wrapping: 3000000000 gives 2147483647, and -2.7 gives -2. A handle that
// holds no number gives 0.
int CLuaObject::GetInt()
{
    return LuaNumberToInt(CLuaObject::GetDouble());
}

// The pointer is read from the block on each call and not cached in the handle, so a block whose
// data has since been cleared gives null.
void* CLuaObject::GetUserData()
{
    if (!isUserData || !IsCurrent())
        return nullptr;
    ILuaRuntime* lua = g_pMenuLua;
    lua->PushRegistryRef(ref);
    TypedUserData* block = lua->ToUserdata(-1);
    void* data = block ? block->data : nullptr;
    lua->Pop();
    return data;
}

// Takes the value on top of the stack and consumes it whether or not the handle is current, so the
// caller must not pop it afterwards.
void CLuaObject::SetMember(const char* key)
{
    if (WarnAndDropValueIfNotCurrent())
        g_pMenuLua->SetTableMember(this, key);
}

// The downcast is unchecked: value has to be an ILuaObject, not merely the older interface.
void CLuaObject::SetMemberObject(const char* key, ILuaObject_001* value)
{
    if (WarnIfNotCurrent())
        g_pMenuLua->SetTableMemberObject(this, key, static_cast<ILuaObject*>(value));
}

// The table test comes before the push, so a refused call leaves the stack untouched.
// SetTableMember consumes the pushed value, which is why no pop follows; the other typed setters
// keep the same balance.
void CLuaObject::SetMemberFloat(const char* key, float value)
{
    if (!CLuaObject::IsTable())
        return;
    ILuaRuntime* lua = g_pMenuLua;
    lua->PushNumber(value);
    lua->SetTableMember(this, key);
}

void CLuaObject::SetMemberBool(const char* key, bool value)
{
    if (!CLuaObject::IsTable())
        return;
    ILuaRuntime* lua = g_pMenuLua;
    lua->PushBoolean(value);
    lua->SetTableMember(this, key);
}

void CLuaObject::SetMemberString(const char* key, const char* value)
{
    if (!CLuaObject::IsTable())
        return;
    ILuaRuntime* lua = g_pMenuLua;
    lua->PushString(value);
    lua->SetTableMember(this, key);
}

void CLuaObject::SetMemberFunction(const char* key, LuaNativeFunction value)
{
    if (!CLuaObject::IsTable())
        return;
    ILuaRuntime* lua = g_pMenuLua;
    lua->PushCFunction(value);
    lua->SetTableMember(this, key);
}

template <class T>
T* CLuaObject::HoldMember(ILuaRuntime* lua, T* pointer)
{
    // RegistryRef consumes what it references, so it gets a duplicate; the callers still pop the
    // original together with its table.
    lua->PushValue(-1);
    int reference = lua->RegistryRef();
    if (heldMember != -1)
        lua->RegistryUnref(heldMember);
    heldMember = reference;
    return pointer;
}

// Leaves two values on the stack, the table and the member above it, and returns the member's
// type. The caller must read what it needs first and then drop both with Pop(2).
int CLuaObject::PushMember(ILuaRuntime* lua, const char* key)
{
    lua->PushRegistryRef(ref);
    lua->PushString(key);
    lua->GetTable(-2);
    return lua->TypeAt(-1);
}

// Same stack contract as PushMember. The float key is exact for whole numbers up to 2^24 only:
// 16777217 arrives as 16777216.
int CLuaObject::PushIndex(ILuaRuntime* lua, float key)
{
    lua->PushRegistryRef(ref);
    lua->PushNumber(key);
    lua->GetTable(-2);
    return lua->TypeAt(-1);
}

// No conversion and no truthiness: a member holding the number 1 or the text "true" gives def.
bool CLuaObject::GetMemberBool(const char* key, bool def)
{
    if (!CLuaObject::IsTable())
        return def;
    ILuaRuntime* lua = g_pMenuLua;
    bool result = def;
    if (PushMember(lua, key) == LuaType_Bool)
        result = lua->ToBoolean(-1);
    lua->Pop(2);
    return result;
}

// Out-of-range members saturate, where GetMemberUInt keeps the low 32 bits: 3000000000 reads as
// 2147483647 here and as 3000000000 there. Numeric text such as "5" gives def.
int CLuaObject::GetMemberInt(const char* key, int def)
{
    if (!CLuaObject::IsTable())
        return def;
    ILuaRuntime* lua = g_pMenuLua;
    int result = def;
    if (PushMember(lua, key) == LuaType_Number)
        result = LuaNumberToInt(lua->ToNumber(-1));
    lua->Pop(2);
    return result;
}

float CLuaObject::GetMemberFloat(const char* key, float def)
{
    if (!CLuaObject::IsTable())
        return def;
    ILuaRuntime* lua = g_pMenuLua;
    float result = def;
    if (PushMember(lua, key) == LuaType_Number)
        result = static_cast<float>(lua->ToNumber(-1));
    lua->Pop(2);
    return result;
}

const char* CLuaObject::GetMemberString(const char* key, const char* def)
{
    if (!CLuaObject::IsTable())
        return "";
    ILuaRuntime* lua = g_pMenuLua;
    const char* result = def;
    // The type is tested before ToString because that call would also convert a number. The string
    // is held while it is still on the stack; after the pop the table might be its only other
    // holder, and a script can overwrite the member.
    if (PushMember(lua, key) == LuaType_String)
        result = HoldMember(lua, lua->ToString(-1));
    lua->Pop(2);
    return result;
}

// Finishes a read begun by PushMember or PushIndex and pops both of their values. The type id is
// not compared, unlike in TableMemberResult. A block with no object gives null and not def, so def
// means that no userdata was found.
void* CLuaObject::MemberUserData(ILuaRuntime* lua, void* def)
{
    void* result = def;
    if (lua->IsUserdataAt(-1))
    {
        if (TypedUserData* block = lua->ToUserdata(-1))
            result = HoldMember(lua, block->data);
    }
    lua->Pop(2);
    return result;
}

void* CLuaObject::GetMemberUserData(const char* key, void* def)
{
    if (!CLuaObject::IsTable())
        return def;
    ILuaRuntime* lua = g_pMenuLua;
    PushMember(lua, key);
    return MemberUserData(lua, def);
}

void* CLuaObject::GetIndexUserData(float key, void* def)
{
    if (!CLuaObject::IsTable())
        return def;
    ILuaRuntime* lua = g_pMenuLua;
    PushIndex(lua, key);
    return MemberUserData(lua, def);
}

// A missing member still reaches out, as a held nil, and a non-table empties out. Whatever out
// held before is gone in both cases.
void CLuaObject::GetMember(const char* key, ILuaObject_001* out)
{
    if (!CLuaObject::IsTable())
    {
        if (out)
            out->Release();
        return;
    }
    ILuaRuntime* lua = g_pMenuLua;
    PushMember(lua, key);
    if (out)
        out->SetFromStack(-1);
    lua->Pop(2);
}

// Stricter than GetMember: a non-table is fatal. A nil result leaves out unchanged, so a caller
// can preload it with a default.
void CLuaObject::GetMemberByObject(ILuaObject_001* key, ILuaObject_001* out)
{
    if (!CLuaObject::IsTable())
        Error("GetMember on a non table");
    ILuaRuntime* lua = g_pMenuLua;
    lua->PushRegistryRef(ref);
    if (key)
        key->Push();
    else
        lua->PushNil();
    lua->GetTable(-2);
    if (out && lua->TypeAt(-1) != LuaType_Nil)
        out->SetFromStack(-1);
    lua->Pop(2);
}

// There is no table test, so a userdata value can get a metatable too. A null argument pushes nil,
// which removes the metatable.
void CLuaObject::SetMetaTable(ILuaObject_001* metatable)
{
    ILuaRuntime* lua = g_pMenuLua;
    if (!lua || !IsCurrent())
        return;
    lua->PushRegistryRef(ref);
    if (metatable)
        metatable->Push();
    else
        lua->PushNil();
    lua->SetMetaTable(-2);
    lua->Pop();
}

// Can only clear: a non-null pointer is fatal. The change is made in the userdata block and not in
// this handle, so other holders of the same value see it; CLuaClass::Get gives null for such a
// block.
void CLuaObject::SetUserData(void* data)
{
    if (data)
        Error("SetUserData called with a non NULL value.");
    if (!isUserData || !IsCurrent())
        return;
    ILuaRuntime* lua = g_pMenuLua;
    lua->PushRegistryRef(ref);
    lua->SetTypedUserdataPointer(-1, nullptr);
    lua->Pop();
}

void CLuaObject::Push()
{
    ILuaRuntime* lua = g_pMenuLua;
    if (!lua)
        Error("Pushing without Lua");
    // Tested before currency, so an empty handle pushes nil in whatever state is present. Exactly
    // one value is pushed, which callers rely on when they pop.
    if (ref == -1)
    {
        lua->PushNil();
        return;
    }
    // Fatal because the reference number would pick some unrelated value out of the present
    // registry.
    if (!IsCurrent())
        Error("Pushing object with invalid Lua interface!");
    lua->PushRegistryRef(ref);
}

// Neither warns nor releases, unlike the tests built on GetType; a handle of a closed state simply
// counts as nil.
bool CLuaObject::IsNil()
{
    return !g_pMenuLua || !IsCurrent() || type == LuaType_None || type == LuaType_Nil;
}

bool CLuaObject::IsTable()
{
    return CLuaObject::GetType() == LuaType_Table;
}

bool CLuaObject::IsString()
{
    return CLuaObject::GetType() == LuaType_String;
}

bool CLuaObject::IsNumber()
{
    return CLuaObject::GetType() == LuaType_Number;
}

bool CLuaObject::IsFunction()
{
    return CLuaObject::GetType() == LuaType_Function;
}

bool CLuaObject::IsUserData()
{
    WarnIfNotCurrent();
    return isUserData;
}

// A non-table is fatal here, where GetMember only empties out. A missing entry is stored in out as
// nil.
void CLuaObject::GetIndex(float key, ILuaObject_001* out)
{
    if (!CLuaObject::IsTable())
        Error("GetMember on a non table");
    ILuaRuntime* lua = g_pMenuLua;
    PushIndex(lua, key);
    if (out)
        out->SetFromStack(-1);
    lua->Pop(2);
}

void* CLuaObject::Reserved1(void*, void* passed)
{
    return passed;
}

void CLuaObject::SetIndex(float key)
{
    if (WarnAndDropValueIfNotCurrent())
        g_pMenuLua->SetTableIndex(this, key);
}

void CLuaObject::SetIndexObject(float key, ILuaObject_001* value)
{
    StoreIndexObject(key, static_cast<ILuaObject*>(value));
}

// Takes the key as a double so that the parsed setters can pass whole numbers above 2^24
// unrounded, which the float key of SetIndexObject could not carry.
void CLuaObject::StoreIndexObject(double key, ILuaObject* value)
{
    if (WarnIfNotCurrent())
        g_pMenuLua->SetTableIndexObject(this, key, value);
}

void CLuaObject::SetIndexFloat(float key, float value)
{
    if (!CLuaObject::IsTable())
        return;
    ILuaRuntime* lua = g_pMenuLua;
    lua->PushNumber(value);
    lua->SetTableIndex(this, key);
}

void CLuaObject::SetIndexBool(float key, bool value)
{
    if (!CLuaObject::IsTable())
        return;
    ILuaRuntime* lua = g_pMenuLua;
    lua->PushBoolean(value);
    lua->SetTableIndex(this, key);
}

void CLuaObject::SetIndexString(float key, const char* value)
{
    if (!CLuaObject::IsTable())
        return;
    ILuaRuntime* lua = g_pMenuLua;
    lua->PushString(value);
    lua->SetTableIndex(this, key);
}

void CLuaObject::SetIndexFunction(float key, LuaNativeFunction value)
{
    if (!CLuaObject::IsTable())
        return;
    ILuaRuntime* lua = g_pMenuLua;
    lua->PushCFunction(value);
    lua->SetTableIndex(this, key);
}

const char* CLuaObject::GetIndexString(float key, const char* def)
{
    if (!CLuaObject::IsTable())
        return def;
    ILuaRuntime* lua = g_pMenuLua;
    const char* result = def;
    if (PushIndex(lua, key) == LuaType_String)
        result = HoldMember(lua, lua->ToString(-1));
    lua->Pop(2);
    return result;
}

void CLuaObject::SetMemberByObject(ILuaObject_001* key, ILuaObject_001* value)
{
    if (WarnIfNotCurrent())
        g_pMenuLua->SetTableMemberByObject(this, static_cast<ILuaObject*>(key), static_cast<ILuaObject*>(value));
}

// Reads the recorded type directly, so a stale handle gives false without a warning and keeps its
// fields. Script truthiness does not apply: a held number 1 gives false.
bool CLuaObject::GetBool()
{
    if (type != LuaType_Bool || !IsCurrent())
        return false;
    ILuaRuntime* lua = g_pMenuLua;
    lua->PushRegistryRef(ref);
    bool result = lua->ToBoolean(-1);
    lua->Pop();
    return result;
}

bool CLuaObject::PushMemberByStackKey(int keyPosition)
{
    if (!CLuaObject::IsTable())
        return false;
    ILuaRuntime* lua = g_pMenuLua;
    // A relative position is made absolute before the table is pushed, since the push would shift
    // it. With five values on the stack, -1 becomes 5 + -1 + 1 = 5 and still names the key
    // afterwards.
    if (keyPosition < 0)
        keyPosition = lua->GetTop() + keyPosition + 1;
    lua->PushRegistryRef(ref);
    lua->PushValue(keyPosition);
    lua->GetTable(-2);
    if (lua->TypeAt(-1) == LuaType_Nil)
    {
        lua->Pop();
        return false;
    }
    return true;
}

void CLuaObject::SetMemberFromStack(int keyPosition, int valuePosition)
{
    if (!CLuaObject::IsTable())
        return;
    g_pMenuLua->SetTableMemberFromStack(this, keyPosition, valuePosition);
}

// Without a state the old value is dropped, whereas AssignFrom would keep it. The float is widened
// as it stands, so 0.1f is held as about 0.100000001.
void CLuaObject::AssignNumber(float value)
{
    ILuaRuntime* lua = g_pMenuLua;
    if (!lua)
    {
        CLuaObject::Release();
        return;
    }
    lua->PushNumber(value);
    CLuaObject::TakeStackValue(-1);
    lua->Pop();
}

void CLuaObject::AssignString(const char* value)
{
    ILuaRuntime* lua = g_pMenuLua;
    if (!lua)
    {
        CLuaObject::Release();
        return;
    }
    lua->PushString(value);
    CLuaObject::TakeStackValue(-1);
    lua->Pop();
}

// Numeric text is not converted: a held string "5" gives 0, as does a stale handle, and neither
// warns.
double CLuaObject::GetDouble()
{
    if (type != LuaType_Number || !IsCurrent())
        return 0.0;
    ILuaRuntime* lua = g_pMenuLua;
    lua->PushRegistryRef(ref);
    double result = lua->ToNumber(-1);
    lua->Pop();
    return result;
}

// The parsed setters store under a number key with the index setter of their
// kind, as a double key (LuaKeyText.h), else under the text key.
void CLuaObject::StoreIndexNumber(double key, double value)
{
    if (!CLuaObject::IsTable())
        return;
    ILuaRuntime* lua = g_pMenuLua;
    lua->PushNumber(value);
    lua->SetTableIndex(this, key);
}

void CLuaObject::SetMemberParsedFloat(const char* key, float value)
{
    // Has a value only once LuaKeyTextToNumber has accepted the text, so it must not be read on
    // the other branch.
    double index;
    if (LuaKeyTextToNumber(key, &index))
        StoreIndexNumber(index, value);
    else
        CLuaObject::SetMemberFloat(key, value);
}

// The store under a number key is written out here because SetIndexString takes a float key and
// would round large indices.
void CLuaObject::SetMemberParsedString(const char* key, const char* value)
{
    double index;
    if (!LuaKeyTextToNumber(key, &index))
    {
        CLuaObject::SetMemberString(key, value);
        return;
    }
    if (!CLuaObject::IsTable())
        return;
    ILuaRuntime* lua = g_pMenuLua;
    lua->PushString(value);
    lua->SetTableIndex(this, index);
}

void CLuaObject::SetMemberParsedObject(const char* key, ILuaObject* value)
{
    double index;
    if (LuaKeyTextToNumber(key, &index))
        StoreIndexObject(index, value);
    else
        CLuaObject::SetMemberObject(key, value);
}

void CLuaObject::SetMemberParsedDouble(const char* key, double value)
{
    double index;
    if (LuaKeyTextToNumber(key, &index))
        StoreIndexNumber(index, value);
    else
        CLuaObject::SetMemberDouble(key, value);
}

// The two branches store different kinds of value. Under a number key it is a number rounded to
// float precision; under a text key it is a string of unsigned decimal digits, so -1 widens to 64
// bits and becomes "18446744073709551615".
void CLuaObject::SetMemberParsedInt(const char* key, int value)
{
    double index;
    if (LuaKeyTextToNumber(key, &index))
        StoreIndexNumber(index, static_cast<float>(value));
    else
        CLuaObject::SetMemberUInt64(key, static_cast<uint64_t>(static_cast<int64_t>(value)));
}

bool CLuaObject::IsBool()
{
    return CLuaObject::GetType() == LuaType_Bool;
}

void CLuaObject::SetMemberDouble(const char* key, double value)
{
    if (!CLuaObject::IsTable())
        return;
    ILuaRuntime* lua = g_pMenuLua;
    lua->PushNumber(value);
    lua->SetTableMember(this, key);
}

void CLuaObject::SetMemberNil(const char* key)
{
    ILuaRuntime* lua = g_pMenuLua;
    if (!lua)
        return;
    // SetMember consumes this nil even when it refuses the store, so the stack stays balanced.
    // Storing nil in a table removes the key.
    lua->PushNil();
    CLuaObject::SetMember(key);
}

void CLuaObject::SetIndexNil(float key)
{
    ILuaRuntime* lua = g_pMenuLua;
    if (!lua)
        return;
    lua->PushNil();
    CLuaObject::SetIndex(key);
}

// ---- CLuaObject's own slots -------------------------------------------------

void CLuaObject::Reserved2()
{
}

// Forgets the references without giving them back, so it belongs only on a handle that holds none:
// a fresh one, a released one or one just moved from. It binds the empty handle to the present
// state, which makes it current whenever there is one. numberText is left alone.
void CLuaObject::Reset()
{
    isUserData = false;
    type = LuaType_None;
    ref = -1;
    heldMember = -1;
    owner = g_pMenuLua;
    generation = g_LuaGeneration;
}

// A missing global is not an error: the handle then holds nil. The final pop drops both the pushed
// table and the field read from it.
void CLuaObject::SetFromGlobal(const char* name)
{
    ILuaRuntime* lua = g_pMenuLua;
    if (!lua || !lua->GlobalTable())
        Error("SetFromGlobal null table / no lua?\n");
    lua->PushSpecial(0);
    lua->GetField(-1, name);
    CLuaObject::TakeStackValue(-1);
    lua->Pop(2);
}

// Accepts strings and numbers; anything else, or a stale handle, gives null with length 0. The
// length counts embedded zero bytes. Converted number text lives in numberText and is overwritten
// by the next call on a number.
const char* CLuaObject::GetStringWithLength(size_t* length)
{
    if (length)
        *length = 0;
    if ((type != LuaType_String && type != LuaType_Number) || !IsCurrent())
        return nullptr;
    ILuaRuntime* lua = g_pMenuLua;
    lua->PushRegistryRef(ref);
    size_t size = 0;
    const char* text = lua->ToString(-1, &size);
    // A string needs no copy: ref keeps that same string in the registry, so its pointer survives
    // the pop until the handle is released or reassigned.
    if (type == LuaType_Number && text)
    {
        // The converted text belongs to the popped copy; keep our own.
        numberText.assign(text, size);
        text = numberText.c_str();
    }
    lua->Pop();
    if (length)
        *length = text ? size : 0;
    return text;
}

// Wraps instead of saturating, which suits flag words: a member of -1 gives 4294967295.
unsigned int CLuaObject::GetMemberUInt(const char* key, unsigned int def)
{
    if (!CLuaObject::IsTable())
        return def;
    ILuaRuntime* lua = g_pMenuLua;
    unsigned int result = def;
    if (PushMember(lua, key) == LuaType_Number)
        result = LuaNumberLow32Bits(lua->ToNumber(-1));
    lua->Pop(2);
    return result;
}

// Stored as decimal text because script numbers are doubles and would round values above 2^53. The
// longest result has 20 digits, well within the buffer.
void CLuaObject::SetMemberUInt64(const char* key, uint64_t value)
{
    if (!CLuaObject::IsTable())
        return;
    char text[32];
    std::snprintf(text, sizeof(text), "%llu", static_cast<unsigned long long>(value));
    ILuaRuntime* lua = g_pMenuLua;
    lua->PushString(text);
    lua->SetTableMember(this, key);
}

void CLuaObject::SetMemberInt(const char* key, int value)
{
    if (!CLuaObject::IsTable())
        return;
    ILuaRuntime* lua = g_pMenuLua;
    lua->PushNumber(value);
    lua->SetTableMember(this, key);
}

// The one place where a stack value becomes a reference. Type and userdata flag are read, and the
// copy made, before anything else is pushed, so negative positions stay correct. RegistryRef
// consumes the copy, leaving the stack as it was; owner and generation are set again because
// Release cleared the owner.
void CLuaObject::TakeStackValue(int position)
{
    CLuaObject::Release();
    ILuaRuntime* lua = g_pMenuLua;
    owner = lua;
    generation = g_LuaGeneration;
    if (!lua)
        return;
    isUserData = lua->IsUserdataAt(position);
    type = lua->TypeAt(position);
    if (type == LuaType_Nil)
        lua->PushNil();
    else
        lua->PushValue(position);
    ref = lua->RegistryRef();
}

// The currency test precedes the push, so a refusal has no value to drop, unlike in SetMemberNil.
void CLuaObject::RemoveMember(const char* key)
{
    if (!WarnIfNotCurrent())
        return;
    ILuaRuntime* lua = g_pMenuLua;
    lua->PushNil();
    lua->SetTableMember(this, key);
}

void CLuaObject::RemoveIndex(float key)
{
    if (!WarnIfNotCurrent())
        return;
    ILuaRuntime* lua = g_pMenuLua;
    lua->PushNil();
    lua->SetTableIndex(this, key);
}

// True for a handle without a table, so CLuaClass::LinkBaseClass copies nothing from a base that
// turned out not to be one.
bool CLuaObject::MemberIsNil(const char* key)
{
    if (!CLuaObject::IsTable())
        return true;
    ILuaRuntime* lua = g_pMenuLua;
    bool result = PushMember(lua, key) == LuaType_Nil;
    lua->Pop(2);
    return result;
}

void CLuaObject::SetIndexDouble(float key, double value)
{
    if (!CLuaObject::IsTable())
        return;
    ILuaRuntime* lua = g_pMenuLua;
    lua->PushNumber(value);
    lua->SetTableIndex(this, key);
}

double CLuaObject::GetMemberDouble(const char* key, double def)
{
    if (!CLuaObject::IsTable())
        return def;
    ILuaRuntime* lua = g_pMenuLua;
    double result = def;
    if (PushMember(lua, key) == LuaType_Number)
        result = lua->ToNumber(-1);
    lua->Pop(2);
    return result;
}

double CLuaObject::GetIndexDouble(float key, double def)
{
    if (!CLuaObject::IsTable())
        return def;
    ILuaRuntime* lua = g_pMenuLua;
    double result = def;
    if (PushIndex(lua, key) == LuaType_Number)
        result = lua->ToNumber(-1);
    lua->Pop(2);
    return result;
}

// ---- non-virtual --------------------------------------------------------------

void* CLuaObject::TableMemberResult(ILuaRuntime* lua, int expectedType, void* def)
{
    void* result = def;
    int memberType = lua->TypeAt(-1);
    if (memberType == expectedType)
    {
        // Only a block made for that type counts (a block re-tagged with
        // another class's metatable reads as the default).
        TypedUserData* block = lua->IsUserdataAt(-1) ? lua->ToUserdata(-1) : nullptr;
        if (block && block->typeId == expectedType)
            result = HoldMember(lua, block->data);
    }
    else if (memberType != LuaType_Nil)
    {
        lua->ReportErrorFormatted("GetTableMember: Invalid type %s, expecting %s\n", lua->TypeNameAt(-1), lua->TypeIdName(expectedType));
    }
    lua->Pop(2);
    return result;
}

void* CLuaObject::GetTableMember(const char* key, int expectedType, void* def)
{
    if (!CLuaObject::IsTable())
        return def;
    ILuaRuntime* lua = g_pMenuLua;
    PushMember(lua, key);
    return TableMemberResult(lua, expectedType, def);
}

void* CLuaObject::GetTableMember(float key, int expectedType, void* def)
{
    if (!CLuaObject::IsTable())
        return def;
    ILuaRuntime* lua = g_pMenuLua;
    PushIndex(lua, key);
    return TableMemberResult(lua, expectedType, def);
}

// ---- CLuaTable ----------------------------------------------------------------

CLuaTable::CLuaTable(const char* globalName, int arraySize)
{
    ILuaRuntime* lua = g_pMenuLua;
    if (!lua)
        return;
    ILuaObject* globals = nullptr;
    if (globalName)
    {
        globals = lua->GlobalTable();
        if (!globals)
            Error("This should never happen! No global in CLuaTable!\n");
    }
    lua->CreateTable(arraySize, 0);
    CLuaObject::TakeStackValue(-1);
    lua->Pop();
    if (globalName)
        lua->SetTableMemberObject(globals, globalName, this);
}

// The explicit length lets data contain zero bytes. With length 0 data is not read at all, so it
// may be null.
void CLuaTable::SetMemberBytes(const char* key, const char* data, size_t length)
{
    if (!CLuaObject::IsTable())
        return;
    ILuaRuntime* lua = g_pMenuLua;
    // PushString with length 0 would run to a terminator.
    if (length == 0)
        lua->PushString("", 0);
    else
        lua->PushString(data, length);
    lua->SetTableMember(this, key);
}
