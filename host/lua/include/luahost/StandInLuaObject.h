// Value handles and a recording callback for Lua states whose owner is not
// the module (the game's client state, and the runtime's own tests).
#pragma once

#include <string>
#include <vector>

#include "lua/ILuaCallback.h"
#include "lua/ILuaRuntime.h"

// A handle on one script value of one runtime, kept alive by a registry
// reference. It works only through ILuaRuntime, so it behaves the same from
// native functions and from engine-side code. After its runtime closes it
// holds nothing: getters give defaults, setters do nothing, and a push is the
// fatal "Pushing without Lua". Parsed keys and the fatal texts of misuse are
// those of the module's handles (GetIndex and GetMemberByObject on a
// non-table, SetUserData with a pointer that is not null).
class StandInLuaObject final : public ILuaObject
{
public:
    explicit StandInLuaObject(ILuaRuntime* runtime) : m_runtime(runtime) {}
    ~StandInLuaObject() { Release(); }
    StandInLuaObject(const StandInLuaObject&) = delete;
    StandInLuaObject& operator=(const StandInLuaObject&) = delete;

    ILuaRuntime* Runtime() const { return m_runtime; }
    int Reference() const { return m_ref; }

    void AssignFrom(ILuaObject_001* other) override;
    void SetFromStack(int position) override;
    void Release() override;
    int GetType() override;
    const char* GetString() override;
    float GetFloat() override;
    int GetInt() override;
    void* GetUserData() override;
    void SetMember(const char* key) override;
    void SetMemberObject(const char* key, ILuaObject_001* value) override;
    void SetMemberFloat(const char* key, float value) override;
    void SetMemberBool(const char* key, bool value) override;
    void SetMemberString(const char* key, const char* value) override;
    void SetMemberFunction(const char* key, LuaNativeFunction value) override;
    bool GetMemberBool(const char* key, bool def) override;
    int GetMemberInt(const char* key, int def) override;
    float GetMemberFloat(const char* key, float def) override;
    const char* GetMemberString(const char* key, const char* def) override;
    void* GetMemberUserData(const char* key, void* def) override;
    void* GetIndexUserData(float key, void* def) override;
    void GetMember(const char* key, ILuaObject_001* out) override;
    void GetMemberByObject(ILuaObject_001* key, ILuaObject_001* out) override;
    void SetMetaTable(ILuaObject_001* metatable) override;
    void SetUserData(void* data) override;
    void Push() override;
    bool IsNil() override;
    bool IsTable() override;
    bool IsString() override;
    bool IsNumber() override;
    bool IsFunction() override;
    bool IsUserData() override;
    void GetIndex(float key, ILuaObject_001* out) override;
    void* Reserved1(void* unused, void* passed) override { return passed; }
    void SetIndex(float key) override;
    void SetIndexObject(float key, ILuaObject_001* value) override;
    void SetIndexFloat(float key, float value) override;
    void SetIndexBool(float key, bool value) override;
    void SetIndexString(float key, const char* value) override;
    void SetIndexFunction(float key, LuaNativeFunction value) override;
    const char* GetIndexString(float key, const char* def) override;
    void SetMemberByObject(ILuaObject_001* key, ILuaObject_001* value) override;
    bool GetBool() override;

    bool PushMemberByStackKey(int keyPosition) override;
    void SetMemberFromStack(int keyPosition, int valuePosition) override;
    void AssignNumber(float value) override;
    void AssignString(const char* value) override;
    double GetDouble() override;
    void SetMemberParsedFloat(const char* key, float value) override;
    void SetMemberParsedString(const char* key, const char* value) override;
    void SetMemberParsedObject(const char* key, ILuaObject* value) override;
    void SetMemberParsedDouble(const char* key, double value) override;
    void SetMemberParsedInt(const char* key, int value) override;
    bool IsBool() override;
    void SetMemberDouble(const char* key, double value) override;
    void SetMemberNil(const char* key) override;
    void SetIndexNil(float key) override;

private:
    bool Live();
    // Pushes the member (text or number key) of this table; false (nothing
    // pushed) when this is not a table.
    bool PushMember(const char* key);
    bool PushIndex(double key);
    // Value on top is stored under the key and popped.
    void StoreMember(const char* key);
    void StoreIndex(double key);
    void TakeTop();
    // Table only: this[key] = value.
    void StoreIndexNumber(double key, double value);

    ILuaRuntime* m_runtime;
    int m_ref = -1;
    int m_type = LuaType_None;
    bool m_isUserData = false;
    std::string m_text;
};

// An ILuaCallback that records what the state sends and makes StandInLuaObject
// handles for one runtime (Attach it before InitState).
class RecordingLuaCallback : public ILuaCallback
{
public:
    virtual ~RecordingLuaCallback() = default;
    void Attach(ILuaRuntime* runtime) { m_runtime = runtime; }

    ILuaObject* CreateLuaObject() override;
    void DestroyLuaObject(ILuaObject* object) override;
    void ErrorPrint(const char* text, bool isError) override;
    void Msg(const char* text) override;
    void MsgColour(const char* text, const Color& colour) override;
    void LuaError(const LuaErrorReport* report) override;
    void Notify(const char* text) override;

    // All plain output joined, in order.
    std::string output;
    std::vector<std::pair<std::string, Color>> colouredOutput;
    std::vector<std::string> errorPrints;
    std::vector<LuaErrorReport> errors;
    std::vector<std::string> notices;
    int liveObjects = 0;
    // Mirror every message to stdout as it arrives.
    bool echo = false;

private:
    ILuaRuntime* m_runtime = nullptr;
};
