// A bare Lua service with one state, a recording callback and script files
// in a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "lua/ILuaRuntime.h"
#include "luahost/LuaScriptFiles.h"
#include "luahost/StandInLuaObject.h"
#include "luahost/StandInLuaRuntime.h"
#include "luahost/StandInLuaStateService.h"

// The lookup every native function of the tests uses, as module code does.
inline LuaRuntimeLookupFn g_testLookup = nullptr;

inline ILuaRuntime* Bind(lua_State* L)
{
    ILuaRuntime* runtime = g_testLookup(L);
    runtime->BindState(L);
    return runtime;
}

class LuaHostTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        char pattern[] = "/tmp/luahost-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
        m_files.MapPathId("LuaMenu", m_folder);
        m_service = std::make_unique<StandInLuaStateService>(&m_files, nullptr);
        g_testLookup = m_service->GetRuntimeLookup();
        Open();
    }

    void TearDown() override
    {
        m_service.reset();
        std::filesystem::remove_all(m_folder);
    }

    // A fresh initialised menu state (the previous one is closed).
    void Open(bool jit = false)
    {
        if (rt)
            m_service->CloseLuaState(rt);
        callback = std::make_unique<RecordingLuaCallback>();
        rt = static_cast<StandInLuaRuntime*>(m_service->CreateLuaState(LuaRealm_Menu, false));
        callback->Attach(rt);
        ASSERT_TRUE(rt->InitState(callback.get(), jit));
        rt->SetScriptPathId("LuaMenu");
    }

    void WriteScript(const std::string& path, const std::string& text)
    {
        std::filesystem::path full = std::filesystem::path(m_folder) / path;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream(full) << text;
    }

    // Runs code (results discarded); the test fails on a script error.
    void Run(const std::string& code)
    {
        size_t errorsBefore = callback->errors.size();
        EXPECT_TRUE(rt->RunCode("test", "", code.c_str(), true, true, true, true)) << code;
        if (callback->errors.size() > errorsBefore)
            ADD_FAILURE() << callback->errors.back().message;
    }

    void Register(const char* name, LuaNativeFunction function)
    {
        rt->PushCFunction(function);
        rt->GlobalTable()->SetMember(name);
    }

    // tostring of a global.
    std::string Global(const char* name)
    {
        std::string code = std::string("return tostring(") + name + ")";
        int top = rt->GetTop();
        if (!rt->RunCode("global", "", code.c_str(), true, true, true, false))
            return "(error)";
        std::string text = rt->ToString(-1) ? rt->ToString(-1) : "(null)";
        rt->Pop(rt->GetTop() - top);
        return text;
    }

    std::string m_folder;
    FolderScriptFiles m_files;
    std::unique_ptr<StandInLuaStateService> m_service;
    std::unique_ptr<RecordingLuaCallback> callback;
    StandInLuaRuntime* rt = nullptr;
};
