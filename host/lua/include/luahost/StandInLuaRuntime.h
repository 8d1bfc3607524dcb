// The host's ILuaRuntime over LuaJIT 2.1: one object per Lua state.
// lua_State stays opaque here; only the implementation includes LuaJIT.
#pragma once

#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "lua/ILuaRuntime.h"

class ICvar;
class ConCommandBase;
class ILuaScriptFiles;
class StandInLuaStateService;

class StandInLuaRuntime final : public ILuaRuntime
{
public:
    StandInLuaRuntime(StandInLuaStateService* service, int realm, ILuaScriptFiles* files, ICvar* cvar);
    StandInLuaRuntime(const StandInLuaRuntime&) = delete;
    StandInLuaRuntime& operator=(const StandInLuaRuntime&) = delete;

    // ---- ILuaRuntime ----------------------------------------------------
    int GetTop() override;
    void PushValue(int position) override;
    void Pop(int count = 1) override;
    void Remove(int position) override;
    void GetTable(int tablePosition) override;
    void GetTableElement(int tablePosition) override;
    void GetField(int tablePosition, const char* name) override;
    void SetTable(int tablePosition) override;
    void NewTable() override;
    void CreateTable(int arraySize, int recordSize) override;
    int Next(int tablePosition) override;
    bool CompareValues(int a, int b) override;

    void PushNil() override;
    void PushString(const char* text, size_t length = 0) override;
    void PushNumber(double value) override;
    void PushInteger(int64_t value) override;
    void PushBoolean(bool value) override;
    void PushCFunction(LuaNativeFunction function) override;
    void PushColour(uint32_t packed) override;
    uint32_t ColourAt(int position) override;
    void PushInternedString(int index) override;
    const char* ToString(int position, size_t* length = nullptr) override;
    double ToNumber(int position) override;
    bool ToBoolean(int position) override;
    TypedUserData* ToUserdata(int position) override;
    const char* BytesAt(int position, size_t* length) override;
    int TypeAt(int position) override;
    bool IsTypeAt(int position, int typeId) override;
    bool IsUserdataAt(int position) override;
    const char* TypeIdName(int typeId) override;
    const char* TypeNameAt(int position) override;

    const char* CheckString(int position, size_t* length = nullptr) override;
    double CheckNumber(int position) override;
    const char* OptString(int position, const char* def) override;
    double OptNumber(int position, double def) override;
    int FlagsArgAt(int position) override;
    [[noreturn]] void ArgError(int position, const char* message) override;
    [[noreturn]] void TypeError(const char* typeName, int position) override;
    [[noreturn]] void RaiseError(const char* text) override;
    void ReportErrorFormatted(const char* format, ...) override;
    void PrintErrorFormatted(const char* format, ...) override;

    int RegistryRef() override;
    void RegistryUnref(int reference) override;
    void PushRegistryRef(int reference) override;
    void PushSpecial(int which) override;

    ILuaObject* GlobalTable() override;
    ILuaObject* ObjectAt(int position) override;
    ILuaObject* NewObject() override;
    ILuaObject* NewTableObject() override;
    ILuaObject* CreateObject() override;
    void DestroyObject(ILuaObject* object) override;
    void SetTableMember(ILuaObject* table, const char* key) override;
    void SetTableIndex(ILuaObject* table, double index) override;
    void SetTableMemberObject(ILuaObject* table, const char* key, ILuaObject* value) override;
    void SetTableMemberByObject(ILuaObject* table, ILuaObject* key, ILuaObject* value) override;
    void SetTableIndexObject(ILuaObject* table, double index, ILuaObject* value) override;
    void SetTableMemberFromStack(ILuaObject* table, int keyPosition, int valuePosition) override;
    bool LookupInMetatable(int objectPosition, int keyPosition) override;

    void* NewUserdata(size_t size) override;
    void PushTypedUserdata(void* data, int typeId) override;
    void SetTypedUserdataPointer(int position, void* data) override;
    bool PushTypeMetatable(int typeId) override;
    bool MetatableByName(const char* name, int typeId) override;
    void RegisterMetaTable(const char* name, ILuaObject* metatable) override;
    void SetMetaTable(int position) override;

    void Call(int argumentCount, int resultCount) override;
    bool CallForBool(int argumentCount) override;
    const char* CallForString(int argumentCount) override;
    bool CallForObject(int argumentCount, ILuaObject* out) override;
    bool ProtectedCall(int argumentCount, int resultCount, bool showErrors) override;

    void BindState(lua_State* L) override { m_L = L; }
    lua_State* GetLuaState() override { return m_mainL; }
    bool InitState(ILuaCallback* callback, bool enableJit) override;
    void SetRealm(int realm) override { m_realm = realm; }
    bool IsServerRealm() override { return m_realm == LuaRealm_Server; }
    bool IsMenuRealm() override { return m_realm == LuaRealm_Menu; }
    void Cycle() override;
    void SetScriptPathId(const char* pathId) override { m_scriptPathId = pathId ? pathId : ""; }

    bool RunScriptFile(const char* path, bool run, bool showErrors, const char* currentPath, bool noReturns) override;
    bool RunCode(const char* name, const char* path, const char* code, bool run, bool printErrors,
                 bool keepErrorsOffStack, bool noReturns) override;
    void RequireModule(const char* name) override;
    const char* CurrentScriptPath() override;
    const char* CurrentCodeLocation() override;
    bool GetStack(int level, LuaDebugRecord* record) override;
    bool GetInfo(const char* what, LuaDebugRecord* record) override;

    void PrintFormatted(const char* format, ...) override;
    void PrintColouredFormatted(const Color& colour, const char* format, ...) override;
    ConVar* NewLuaConVar(const char* name, const char* defaultValue, const char* helpText, int flags) override;
    ConCommand* NewLuaConCommand(const char* name, const char* helpText, int flags, LuaConCommandFn run,
                                 LuaConCompletionFn complete) override;

    // ---- host side ------------------------------------------------------
    // Runs every finaliser, frees the runtime's handles and unregisters the
    // console objects this state created. The object stays allocated.
    void Close();
    bool IsClosed() const { return m_closed; }
    bool IsInitialised() const { return m_mainL != nullptr; }
    int Realm() const { return m_realm; }
    const char* RealmName() const;
    ILuaCallback* Callback() const { return m_callback; }
    lua_State* BoundState() const { return m_L; }

    // Reference ledger: registry references made through RegistryRef and not
    // yet released.
    size_t LiveReferenceCount() const { return m_liveRefs.size(); }
    bool IsReferenceLive(int reference) const { return m_liveRefs.count(reference) != 0; }
    // Full collection after every push and every call.
    void SetGcStress(bool on) { m_gcStress = on; }
    bool GcStress() const { return m_gcStress; }
    // Handles made by ObjectAt/NewObject/NewTableObject and not yet freed.
    size_t TemporaryCount() const { return m_temporaries.size(); }
    // Console objects this state made and still holds.
    size_t ConsoleObjectCount() const { return m_consoleObjects.size(); }

    // The runtime a state carries (null for a state of no runtime). Used by
    // every native function; one registry lookup.
    static ILuaRuntime* OfState(lua_State* L);
    // The same, as the concrete class (null for other runtimes).
    static StandInLuaRuntime* FromState(lua_State* L);

    // Reports the error value on top of the stack (message only), for errors
    // caught outside any protected call, and sets the stack back to savedTop
    // (kKeepTop: only the error value is dropped; used by the plain pushes,
    // which fail only when the stack is full).
    static constexpr int kKeepTop = -1000000;
    void ReportCaughtError(int savedTop);
    // Called by the message handler: records the report of the error being raised.
    void CaptureErrorReport(lua_State* L);
    int MessageHandlerRef() const { return m_handlerRef; }

private:
    // Which metatable carries which class id. The ids are kept here, where
    // scripts cannot forge them; each metatable is held by a registry
    // reference of its own, and a record stands only while that reference
    // holds its table (checked at every use). A script that replaces the
    // reference ends the class of that table, and a table that later takes
    // the address of a dropped metatable never reads as a class. Records have
    // distinct addresses; an id may have several records, and the first one
    // standing gives the id's metatable.
    struct ClassRecord
    {
        const void* address;
        int typeId;
        int reference;
    };

    int AbsIndex(int position) const;
    bool IsAbsent(int position) const;
    [[noreturn]] void BadPosition(const char* operation, int position) const;
    void CheckPosition(const char* operation, int position) const;
    // ToNumber and ToBoolean of a relative or special position.
    [[gnu::noinline]] double NumberFromTop(int position);
    [[gnu::noinline]] bool BooleanFromTop(int position);
    void AfterPush()
    {
        if (m_gcStress)
            StressCollect();
    }
    void StressCollect();
    // Pushes one of the runtime's own registry tables (made anew when a
    // script replaced it).
    void PushOwnTable(int reference);
    // Class ids of metatables (see ClassRecord). ClassIdOfUserdata reads the
    // id of the full userdata at position (7 without a standing class).
    int ClassIdOfUserdata(int position);
    const ClassRecord* RecordAt(const void* address);
    bool RecordHolds(const ClassRecord& record, int absMetatable);
    // Gives the table at absMetatable the id unless it has one.
    void RecordClass(int absMetatable, int typeId, const char* name);

    // Runs a protected call of the function below argumentCount arguments;
    // returns the lua_pcall status. The pending report is filled on failure.
    int RawProtectedCall(int argumentCount, int resultCount);
    void SendPendingReport();
    void ReportText(const std::string& message, bool withStack);
    std::string WhereLevel1();
    void FillStack(std::vector<LuaStackEntry>& stack, int firstLevel);
    bool LoadAndRun(const std::string& chunk, const std::string& chunkName, bool run, bool showErrors,
                    bool keepErrorOnStack, bool noReturns);
    void FreeTemporaries();
    void TrackTemporary(ILuaObject* object);
    void UnregisterConsoleObjects();

    StandInLuaStateService* m_service;
    ILuaScriptFiles* m_files;
    ICvar* m_cvar;
    ILuaCallback* m_callback = nullptr;
    lua_State* m_mainL = nullptr;
    lua_State* m_L = nullptr;
    int m_realm;
    bool m_closed = false;
    bool m_gcStress = false;
    void* m_allocatorData = nullptr;
    bool m_cacheable = false;
    std::string m_scriptPathId;

    // Registry references of the runtime's own tables.
    int m_handlerRef = -1;
    int m_poolRef = -1;
    int m_nameToMetaRef = -1;
    int m_loadedModulesRef = -1;

    std::vector<ClassRecord> m_classRecords;
    size_t m_lastClassRecord = 0;

    ILuaObject* m_globalTable = nullptr;
    std::vector<ILuaObject*> m_temporaries;
    std::unordered_set<int> m_liveRefs;
    std::vector<ConCommandBase*> m_consoleObjects;

    LuaErrorReport m_pendingReport;
    bool m_hasPendingReport = false;
    std::string m_callString;
    std::string m_scriptPath;
    std::string m_codeLocation;
    std::map<int, std::string> m_classNames;
};
