// A handle on one script value. The slot order is shared with the host's Lua
// service, which hands out its own handles and accepts the module's.
//
// Number keys are passed as single-precision floats and reach Lua as doubles.
// Texts returned by getters stay valid while the value is held by the handle.
// Handles are never destroyed through this interface: the owner of a handle
// frees it (ILuaRuntime::DestroyObject, ILuaCallback::DestroyLuaObject).
#pragma once

#include "lua/LuaTypes.h"

class ILuaObject_001
{
public:
    virtual void AssignFrom(ILuaObject_001* other) = 0;           // 1
    virtual void SetFromStack(int position) = 0;                  // 2
    virtual void Release() = 0;                                   // 3
    virtual int GetType() = 0;                                    // 4
    virtual const char* GetString() = 0;                          // 5
    virtual float GetFloat() = 0;                                 // 6
    virtual int GetInt() = 0;                                     // 7
    virtual void* GetUserData() = 0;                              // 8
    // Value on top of the stack, popped.
    virtual void SetMember(const char* key) = 0;                  // 9
    virtual void SetMemberObject(const char* key, ILuaObject_001* value) = 0;  // 10
    virtual void SetMemberFloat(const char* key, float value) = 0;        // 11
    virtual void SetMemberBool(const char* key, bool value) = 0;          // 12
    virtual void SetMemberString(const char* key, const char* value) = 0; // 13
    virtual void SetMemberFunction(const char* key, LuaNativeFunction value) = 0; // 14
    virtual bool GetMemberBool(const char* key, bool def) = 0;            // 15
    virtual int GetMemberInt(const char* key, int def) = 0;               // 16
    virtual float GetMemberFloat(const char* key, float def) = 0;         // 17
    virtual const char* GetMemberString(const char* key, const char* def) = 0; // 18
    virtual void* GetMemberUserData(const char* key, void* def) = 0;      // 19
    virtual void* GetIndexUserData(float key, void* def) = 0;             // 20
    virtual void GetMember(const char* key, ILuaObject_001* out) = 0;     // 21
    virtual void GetMemberByObject(ILuaObject_001* key, ILuaObject_001* out) = 0; // 22
    virtual void SetMetaTable(ILuaObject_001* metatable) = 0;             // 23
    virtual void SetUserData(void* data) = 0;                             // 24
    // Pushes the value (nil without a reference): +1.
    virtual void Push() = 0;                                              // 25
    virtual bool IsNil() = 0;                                             // 26
    virtual bool IsTable() = 0;                                           // 27
    virtual bool IsString() = 0;                                          // 28
    virtual bool IsNumber() = 0;                                          // 29
    virtual bool IsFunction() = 0;                                        // 30
    virtual bool IsUserData() = 0;                                        // 31
    virtual void GetIndex(float key, ILuaObject_001* out) = 0;            // 32
    virtual void* Reserved1(void* unused, void* passed) = 0;              // 33
    // Value on top of the stack, popped.
    virtual void SetIndex(float key) = 0;                                 // 34
    virtual void SetIndexObject(float key, ILuaObject_001* value) = 0;    // 35
    virtual void SetIndexFloat(float key, float value) = 0;               // 36
    virtual void SetIndexBool(float key, bool value) = 0;                 // 37
    virtual void SetIndexString(float key, const char* value) = 0;        // 38
    virtual void SetIndexFunction(float key, LuaNativeFunction value) = 0;// 39
    virtual const char* GetIndexString(float key, const char* def) = 0;   // 40
    virtual void SetMemberByObject(ILuaObject_001* key, ILuaObject_001* value) = 0; // 41
    virtual bool GetBool() = 0;                                           // 42

protected:
    ~ILuaObject_001() = default;
};

class ILuaObject : public ILuaObject_001
{
public:
    // Not a table: false, nothing pushed. Otherwise pushes the table and
    // table[key]; a nil result is popped (the table stays) and false returned.
    virtual bool PushMemberByStackKey(int keyPosition) = 0;               // 43
    virtual void SetMemberFromStack(int keyPosition, int valuePosition) = 0; // 44
    virtual void AssignNumber(float value) = 0;                           // 45
    virtual void AssignString(const char* value) = 0;                     // 46
    virtual double GetDouble() = 0;                                       // 47
    // Keyed by a text that may be a number: a text that LuaKeyTextToNumber
    // (lua/LuaKeyText.h) reads goes to that number key, as a double; any
    // other text to the text key.
    virtual void SetMemberParsedFloat(const char* key, float value) = 0;  // 48
    virtual void SetMemberParsedString(const char* key, const char* value) = 0; // 49
    virtual void SetMemberParsedObject(const char* key, ILuaObject* value) = 0; // 50
    virtual void SetMemberParsedDouble(const char* key, double value) = 0; // 51
    virtual void SetMemberParsedInt(const char* key, int value) = 0;      // 52
    virtual bool IsBool() = 0;                                            // 53
    virtual void SetMemberDouble(const char* key, double value) = 0;      // 54
    virtual void SetMemberNil(const char* key) = 0;                       // 55
    virtual void SetIndexNil(float key) = 0;                              // 56

protected:
    ~ILuaObject() = default;
};
