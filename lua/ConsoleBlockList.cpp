/*
 * Decides which console commands, arguments and variables scripts may use. The name checks compare
 * a whole text, ignoring case, with one of three fixed lists. The line check splits its text into
 * commands, tokenizes each and applies the command list to the first token and the argument list
 * to the rest, stopping at the first hit. Variable visibility is decided separately, from the
 * variable's flags alone and not from its name.
 */
#include "lua/ConsoleBlockList.h"

#include <strings.h>

#include <cstring>
#include <vector>

#include "tier1/convar.h"

namespace
{
const char* const kBlockedCommands[] = {
    "exec", "bind", "bind_mac", "bindtoggle", "unbind", "unbind_mac", "unbindall", "alias", "ent_fire",
    "ent_setname", "name", "quit", "quti", "exit", "killserver", "lua_run", "lua_run_cl", "lua_open",
    "lua_cookieclear", "lua_showerrors_cl", "lua_showerrors_sv", "lua_openscript", "lua_openscript_cl",
    "lua_redownload", "lua_reloadents", "lua_reloadents_cl", "lua_error_url", "gamemode_reload",
    "gamemode_reload_cl", "clear", "rcon_password", "rcon_address", "echo", "test_randomchance",
    "test_startscript", "toggle", "incrementvar", "multvar", "gameui_hide", "gameui_preventescapetoshow",
    "mat_texture_limit", "mat_crosshair_explorer", "mat_dxlevel", "toggleconsole", "showconsole", "hideconsole",
    "plugin_load", "sv_logsdir", "sv_logfilename_format", "log", "askconnect_accept", "lightprobe",
    "buildcubemaps", "gameui_show_dialog", "menu_reload", "debug_dump", "servercfgfile", "lservercfgfile",
    "+voicerecord", "mat_texture_list_txlod_sync", "+mat_texture_list", "mat_texture_list",
    "mat_texture_list_content_path", "mat_crosshair_edit", "mat_crosshair_explorer", "startupmenu",
    "movie_fixwave", "cl_cloud_settings", "stuffcmds", "mat_texture_save_fonts", "load", "snd_buildcache",
    "__screenshot_internal", "devshots_screenshot", "mem_max_heapsize", "datacachesize", "con_logfile",
    "vprof_record_start", "vprof_record_stop", "test_loop", "plugin_load", "sv_allow_wait_command",
};
// A comma lost between two names would silently join them into one entry; the count catches that.
// It includes repeated names and must change with the list.
static_assert(sizeof(kBlockedCommands) / sizeof(kBlockedCommands[0]) == 82);

const char* const kBlockedArguments[] = {"con_logfile"};

const char* const kProtectedVariables[] = {
    "rcon_password", "tv_password", "tv_relaypassword", "rcon_address", "lua_error_url",
};

// Returns the list's own spelling, so "QUIT" gives "quit", and the pointer stays valid for the
// whole run. Only whole texts match, never a part.
template <size_t N>
const char* FindIgnoringCase(const char* const (&list)[N], const char* text)
{
    if (!text)
        return nullptr;
    for (const char* entry : list)
        if (strcasecmp(entry, text) == 0)
            return entry;
    return nullptr;
}

// Flags that keep a variable from scripts unless it is a server script's.
constexpr int kHiddenFlags = FCVAR_UNREGISTERED | FCVAR_DEVELOPMENTONLY | FCVAR_HIDDEN;
} // namespace

const char* IsBlockedConCommand(const char* name)
{
    return FindIgnoringCase(kBlockedCommands, name);
}

const char* IsBlockedConCommandArgument(const char* text)
{
    return FindIgnoringCase(kBlockedArguments, text);
}

bool IsAllowedConVarName(const char* name)
{
    return FindIgnoringCase(kProtectedVariables, name) == nullptr;
}

bool HasOnlyCommandCharacters(const char* text)
{
    for (const char* p = text ? text : ""; *p; ++p)
    {
        const unsigned char c = static_cast<unsigned char>(*p);
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        // c is never 0 here, which matters because strchr would also find the terminator. Spaces,
        // quotes and ';' fail, so an accepted text cannot hold a second command or an argument.
        if (!letter && !digit && !std::strchr("+-.^_!~", c))
            return false;
    }
    return true;
}

bool IsConCommandLineBlocked(const char* text, std::string* blocked)
{
    for (const std::string& command : SplitCommandText(text))
    {
        CCommand args;
        if (!args.Tokenize(command.c_str()))
        {
            // Too long for one command: its first part still names it and
            // holds its first arguments, so those are checked.
            std::string head = command.substr(0, size_t(CCommand::MaxCommandLength()));
            args.Tokenize(head.c_str());
        }
        // A command without tokens has no name to check.
        if (args.ArgC() == 0)
            continue;
        const char* hit = IsBlockedConCommand(args.Arg(0));
        // Arguments are looked at only while the name itself is not blocked. For a blocked
        // argument the hit is the command's name as typed, not the argument.
        for (int i = 1; !hit && i < args.ArgC(); ++i)
            if (IsBlockedConCommandArgument(args.Arg(i)))
                hit = args.Arg(0);
        if (hit)
        {
            // The hit may point into args, which ends with this pass of the loop, so the text is
            // copied out. When nothing is blocked, the caller's string is left untouched.
            if (blocked)
                *blocked = hit;
            return true;
        }
    }
    return false;
}

bool IsConVarVisibleToLua(const ConVar* var)
{
    if (!var)
        return false;
    if (var->IsFlagSet(FCVAR_LUA_CLIENT))
        return false;
    // Password-like values stay out of scripts' reach.
    if (var->IsFlagSet(FCVAR_PROTECTED))
        return false;
    // This comes after the protected check, so FCVAR_LUA_SERVER can reveal a hidden variable but
    // never a protected one.
    if (var->IsFlagSet(kHiddenFlags))
        return var->IsFlagSet(FCVAR_LUA_SERVER);
    return true;
}
