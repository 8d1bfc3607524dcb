// The process command line as the engine keeps it (libtier0.so).
#pragma once

#include "tier0/platform.h"

class ICommandLine
{
public:
    // Replaces the command line by a text ("game.exe -a -b 2") or by argv.
    virtual void CreateCmdLine(const char* commandLine) = 0;
    virtual void CreateCmdLine(int argc, const char* const* argv) = 0;
    virtual const char* GetCmdLine() const = 0;
    // Index of the parameter (compared without regard to case), 0 when absent.
    virtual int FindParm(const char* name) const = 0;
    // The parameter's text or null; *value (when given) gets the next token
    // when that token does not start with '-' or '+', else null.
    virtual const char* CheckParm(const char* name, const char** value = nullptr) const = 0;
    virtual const char* ParmValue(const char* name, const char* defaultValue = nullptr) const = 0;
    virtual int ParmValue(const char* name, int defaultValue) const = 0;
    virtual float ParmValue(const char* name, float defaultValue) const = 0;
    virtual int ParmCount() const = 0;
    // Token i (0 is the program name), or "" out of range.
    virtual const char* GetParm(int index) const = 0;
    virtual void AppendParm(const char* name, const char* value) = 0;
    virtual void RemoveParm(const char* name) = 0;

protected:
    ~ICommandLine() = default;
};

TIER0_API ICommandLine* CommandLine();
