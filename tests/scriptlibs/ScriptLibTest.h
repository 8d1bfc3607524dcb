// Shared pieces of the script library scenarios: a Lua helper that shows a
// value as stable text, and a runner for tables of cases written in Lua.
#pragma once

#include <filesystem>
#include <set>
#include <string>

#include "MenuFixture.h"

// show(v): nested tables with sorted keys, strings quoted (zero bytes as \0),
// other values as type:value. check(name, got, want): records a mismatch.
inline const char* kShowHelpers = R"lua(
function show(v)
  if type(v) == "table" then
    local keys = {}
    for k in pairs(v) do keys[#keys + 1] = k end
    table.sort(keys, function(a, b) return tostring(a) < tostring(b) end)
    local parts = {}
    for _, k in ipairs(keys) do parts[#parts + 1] = tostring(k) .. "=" .. show(v[k]) end
    return "{" .. table.concat(parts, ",") .. "}"
  elseif type(v) == "string" then
    return '"' .. v:gsub("%z", "\\0") .. '"'
  elseif type(v) == "number" then
    return "number:" .. string.format("%.17g", v)
  end
  return type(v) .. ":" .. tostring(v)
end
failures = {}
function check(name, got, want)
  if got ~= want then failures[#failures + 1] = name .. ": got " .. got .. ", want " .. want end
end
)lua";

class ScriptLibTest : public MenuTest
{
protected:
    // Runs the code after the helpers; returns the recorded mismatches, one
    // per line ("" when every check held), or the failure to run.
    std::string RunChecks(const std::string& code)
    {
        if (!host->RunLua(std::string(kShowHelpers) + code, "checks"))
            return "<the checks did not run>";
        return host->Eval("table.concat(failures, '\\n')");
    }

    // Every path under a folder (recursively).
    static std::set<std::string> Listing(const std::string& folder)
    {
        std::set<std::string> paths;
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            paths.insert(it->path().string());
        return paths;
    }
};
