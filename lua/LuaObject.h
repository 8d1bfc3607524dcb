// Handles on script values of the menu state.
//
// A CLuaObject keeps one value alive through a registry reference of the menu
// state (g_pMenuLua) and always works on that state. The handle is "current"
// while its owner is g_pMenuLua and the menu generation (g_LuaGeneration) is
// the one it saw when it took its value; a handle from a closed state is never
// current, even when a new runtime happens to sit at the old address. Such a
// handle degrades: getters give their defaults, setters do nothing, IsNil is
// true, and Release forgets the reference without touching the new state.
// Copying it gives an empty handle; moving it hands its fields over.
//
// Common rules of the member operations:
// - "table only": the operation first tests IsTable (false for a handle that
//   is not current); a getter then returns its default, a setter does nothing.
// - "warns": on a handle that is not current, prints a warning and changes
//   nothing (a value on top of the stack is still popped).
// - Number keys are single-precision floats and reach the script as doubles.
//
// The slot order of the virtual operations is shared with the host's Lua
// service: 1-56 are ILuaObject, 57-70 CLuaObject's own, 71 CLuaTable's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "lua/ILuaObject.h"
#include "lua/ILuaRuntime.h"

class CLuaObject : public ILuaObject
{
public:
    // No value.
    CLuaObject();
    // Takes the value at position. With a state, an expected type id other
    // than -1 that the value does not have raises the type error (RAISES).
    CLuaObject(int position, int expectedType);
    explicit CLuaObject(const char* text);
    explicit CLuaObject(LuaNativeFunction function);
    // Its own reference on the other's value (no value for null).
    explicit CLuaObject(ILuaObject* other);
    // Its own reference on the other's value; a copy of a handle that is not
    // current is an empty handle.
    CLuaObject(const CLuaObject& other);
    CLuaObject& operator=(const CLuaObject& other);
    // Takes the other's reference as it is (never pushes); the other is left
    // without a value.
    CLuaObject(CLuaObject&& other) noexcept;
    CLuaObject& operator=(CLuaObject&& other) noexcept;
    ~CLuaObject();

    // ---- ILuaObject ---------------------------------------------------------
    // A module handle that is not current gives an empty handle.
    void AssignFrom(ILuaObject_001* other) override;                         // 1
    void SetFromStack(int position) override;                                // 2
    void Release() override;                                                 // 3
    int GetType() override;                                                  // 4
    // Text of a string or number value (null otherwise); valid while held.
    const char* GetString() override;                                        // 5
    float GetFloat() override;                                               // 6
    int GetInt() override;                                                   // 7
    void* GetUserData() override;                                            // 8
    void SetMember(const char* key) override;                                // 9  warns, pops the value
    void SetMemberObject(const char* key, ILuaObject_001* value) override;   // 10 warns
    void SetMemberFloat(const char* key, float value) override;              // 11
    void SetMemberBool(const char* key, bool value) override;                // 12
    void SetMemberString(const char* key, const char* value) override;       // 13
    void SetMemberFunction(const char* key, LuaNativeFunction value) override; // 14
    bool GetMemberBool(const char* key, bool def) override;                  // 15
    int GetMemberInt(const char* key, int def) override;                     // 16
    float GetMemberFloat(const char* key, float def) override;               // 17
    // Numbers are not converted; a non-table gives "" rather than the default.
    // A text that only a metamethod made stays valid until the next text or
    // pointer read on this handle (see heldMember).
    const char* GetMemberString(const char* key, const char* def) override;  // 18
    void* GetMemberUserData(const char* key, void* def) override;            // 19
    void* GetIndexUserData(float key, void* def) override;                   // 20
    // out takes the member, nil included; a non-table releases out.
    void GetMember(const char* key, ILuaObject_001* out) override;           // 21
    // Fatal on a non-table; out takes the member only when it is not nil.
    void GetMemberByObject(ILuaObject_001* key, ILuaObject_001* out) override; // 22
    void SetMetaTable(ILuaObject_001* metatable) override;                   // 23
    // Only null is accepted: marks the native object behind a userdata dead.
    void SetUserData(void* data) override;                                   // 24
    void Push() override;                                                    // 25 +1
    bool IsNil() override;                                                   // 26
    bool IsTable() override;                                                 // 27
    bool IsString() override;                                                // 28
    bool IsNumber() override;                                                // 29
    bool IsFunction() override;                                              // 30
    bool IsUserData() override;                                              // 31 warns
    // Fatal on a non-table; out takes the element, nil included.
    void GetIndex(float key, ILuaObject_001* out) override;                  // 32
    void* Reserved1(void* unused, void* passed) override;                    // 33
    void SetIndex(float key) override;                                       // 34 warns, pops the value
    void SetIndexObject(float key, ILuaObject_001* value) override;          // 35 warns
    void SetIndexFloat(float key, float value) override;                     // 36
    void SetIndexBool(float key, bool value) override;                       // 37
    void SetIndexString(float key, const char* value) override;              // 38
    void SetIndexFunction(float key, LuaNativeFunction value) override;      // 39
    const char* GetIndexString(float key, const char* def) override;         // 40
    void SetMemberByObject(ILuaObject_001* key, ILuaObject_001* value) override; // 41 warns
    bool GetBool() override;                                                 // 42
    bool PushMemberByStackKey(int keyPosition) override;                     // 43
    void SetMemberFromStack(int keyPosition, int valuePosition) override;    // 44
    void AssignNumber(float value) override;                                 // 45
    void AssignString(const char* value) override;                           // 46
    double GetDouble() override;                                             // 47
    // Parsed keys: a key text that strtod reads whole and a double holds
    // exactly goes to that number key (LuaKeyText.h); any other text (also "",
    // "nan", "inf", "0.1" and "9007199254740993") stays a text key.
    void SetMemberParsedFloat(const char* key, float value) override;        // 48
    void SetMemberParsedString(const char* key, const char* value) override; // 49
    void SetMemberParsedObject(const char* key, ILuaObject* value) override; // 50
    void SetMemberParsedDouble(const char* key, double value) override;      // 51
    // Under a text key the value is stored as SetMemberUInt64 of its 64-bit
    // sign extension (so -1 becomes "18446744073709551615").
    void SetMemberParsedInt(const char* key, int value) override;            // 52
    bool IsBool() override;                                                  // 53
    void SetMemberDouble(const char* key, double value) override;            // 54
    void SetMemberNil(const char* key) override;                             // 55
    void SetIndexNil(float key) override;                                    // 56

    // ---- CLuaObject's own slots ---------------------------------------------
    virtual void Reserved2();                                                // 57
    // No value, owner the current menu state; drops nothing.
    virtual void Reset();                                                    // 58
    virtual void SetFromGlobal(const char* name);                            // 59
    virtual const char* GetStringWithLength(size_t* length);                 // 60
    // A number member truncated toward zero, its low 32 bits kept (no
    // saturation: 2^63 + 5 gives 5).
    virtual unsigned int GetMemberUInt(const char* key, unsigned int def);   // 61
    // Stored as decimal text ("%llu").
    virtual void SetMemberUInt64(const char* key, uint64_t value);           // 62
    virtual void SetMemberInt(const char* key, int value);                   // 63
    virtual void TakeStackValue(int position);                               // 64
    virtual void RemoveMember(const char* key);                              // 65 warns
    virtual void RemoveIndex(float key);                                     // 66 warns
    virtual bool MemberIsNil(const char* key);                               // 67
    virtual void SetIndexDouble(float key, double value);                    // 68
    virtual double GetMemberDouble(const char* key, double def);             // 69
    virtual double GetIndexDouble(float key, double def);                    // 70

    // ---- non-virtual ----------------------------------------------------------
    // Table only. A member of the expected type gives its userdata's data
    // pointer; a member of another type (not nil) is reported to the calling
    // script and gives the default; anything else gives the default.
    void* GetTableMember(const char* key, int expectedType, void* def);
    void* GetTableMember(float key, int expectedType, void* def);
    template <class T>
    T* GetTableMember(const char* key, int expectedType) { return static_cast<T*>(GetTableMember(key, expectedType, nullptr)); }

    bool IsCurrent() const;
    int Reference() const { return ref; }
    ILuaRuntime* Owner() const { return owner; }

protected:
    bool isUserData;
    int32_t type;
    int32_t ref;
    ILuaRuntime* owner;
    // Menu generation when the handle took its value.
    uint32_t generation;
    // Text of a number value, so GetString stays valid while the value is held.
    std::string numberText;
    // Registry reference on the member that the last text or pointer read
    // returned (-1: none). A member that __index made is held by nothing
    // else, and its text or block would go with the next collection.
    int32_t heldMember;

private:
    // Warns when the handle is not current; true when it is.
    bool WarnIfNotCurrent() const;
    // The same, and pops the value on top when the handle is not current.
    bool WarnAndDropValueIfNotCurrent() const;
    void TakeOver(CLuaObject& other) noexcept;
    // Table only: this[key] = value.
    void StoreIndexNumber(double key, double value);
    // Warns: this[key] = the handle's value.
    void StoreIndexObject(double key, ILuaObject* value);
    // Holds the member on top of the stack in heldMember; returns pointer.
    template <class T>
    T* HoldMember(ILuaRuntime* lua, T* pointer);
    // Pushes this table and this[key]; returns the member's type id. Pop 2.
    int PushMember(ILuaRuntime* lua, const char* key);
    int PushIndex(ILuaRuntime* lua, float key);
    void* MemberUserData(ILuaRuntime* lua, void* def);
    void* TableMemberResult(ILuaRuntime* lua, int expectedType, void* def);
};

// A handle that creates a new table, optionally as a named global.
class CLuaTable : public CLuaObject
{
public:
    explicit CLuaTable(const char* globalName = nullptr, int arraySize = 0);

    // Table only: a string of exactly length bytes (zero bytes included).
    virtual void SetMemberBytes(const char* key, const char* data, size_t length); // 71
};
