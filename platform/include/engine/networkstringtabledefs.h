// The engine's network string tables ("downloadables", "client_lua_files", ...).
#pragma once

#define INTERFACENAME_NETWORKSTRINGTABLECLIENT "VEngineClientStringTable001"

class INetworkStringTable
{
public:
    virtual const char* GetTableName() const = 0;
    virtual int GetNumStrings() const = 0;
    // String i (0 .. count-1), null out of range.
    virtual const char* GetString(int index) const = 0;

protected:
    ~INetworkStringTable() = default;
};

class INetworkStringTableContainer
{
public:
    // The table of that name (exact), or null.
    virtual INetworkStringTable* FindTable(const char* name) const = 0;
    virtual int GetNumTables() const = 0;
    virtual INetworkStringTable* GetTable(int index) const = 0;

protected:
    ~INetworkStringTableContainer() = default;
};
