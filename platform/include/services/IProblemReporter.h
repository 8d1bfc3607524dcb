// The host's problem reporter: records script errors and named problems.
#pragma once

#include "lua/LuaTypes.h"

class IProblemReporter
{
public:
    // A script error (the second argument is 0 for the menu).
    virtual void ReportLuaError(const LuaErrorReport* report, int unused) = 0;
    // A problem such as "readonly_file"; severity 1 is a warning.
    virtual void ReportProblem(const char* id, int severity, const char* text) = 0;

protected:
    ~IProblemReporter() = default;
};
