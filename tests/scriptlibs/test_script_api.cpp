// The script-visible surface of the menu state's finished libraries: every
// name with its kind, and the exact texts of their main refusal paths.
#include <string>

#include "ScriptLibTest.h"

using ScriptApiTest = ScriptLibTest;

namespace
{
// Names by holder and kind. A holder is a global table, a value made by a
// constructor (methods reached through the value, metamethods on its
// metatable), or "_G" for the globals themselves.
const char* kSurface = R"lua(
local F, N, B, T = "function", "number", "boolean", "table"
local function list(kind, names) local t = {} for n in names:gmatch("%S+") do t[#t + 1] = {n, kind} end return t end
local surface = {
  {"_G", function() return _G end, list(F, [[
    DebugInfo Msg MsgN MsgC Error ErrorNoHalt ErrorNoHaltWithStack include FindMetaTable
    RegisterMetaTable IsConCommandBlocked RunConsoleCommand ConVarExists CreateConVar GetConVar
    GetConVar_Internal SysTime VGUIFrameTime CurTime UnPredictedCurTime HSVToColor HSLToColor
    ColorToHSV ColorToHSL Localize RunString RunStringEx require istable isstring isnumber
    isvector isangle isbool isfunction isentity ispanel ismatrix
    Vector OrderVectors LerpVector Angle LerpAngle AddConsoleCommand HTTP]])},
  {"_G", function() return _G end, list(B, "MENU_DLL")},
  {"_G", function() return _G end, list(T, "timer util file sql permissions steamworks TEXFILTER")},
  {"timer", function() return timer end, list(F, [[
    Exists Create Start Adjust Pause UnPause Toggle Stop Check Remove Destroy TimeLeft RepsLeft Simple]])},
  {"util", function() return util end, list(F, [[
    KeyValuesToTable KeyValuesToTablePreserveOrder TableToKeyValues Compress Decompress
    FullPathToRelative_Menu RelativePathToFull_Menu RelativePathToKVA_Menu JSONToTable TableToJSON
    Base64Encode Base64Decode TimerCycle AimVector]])},
  {"file", function() return file end, list(F, "Exists IsDir Rename Delete CreateDir Time Size Open Find")},
  {"sql", function() return sql end, list(F, "Query QueryTyped")},
  {"permissions", function() return permissions end, list(F, "Connect IsGranted Grant Revoke GetAll")},
  {"steamworks", function() return steamworks end, list(F, [[
    GetPlayerName RequestPlayerInfo ViewFile OpenWorkshop Unsubscribe Subscribe Vote SetFavorite
    DownloadUGC SetFilePlayed SetFileCompleted IsSubscribed ShouldMountAddon SetShouldMountAddon ApplyAddons]])},
  {"TEXFILTER", function() return TEXFILTER end, list(N, "NONE POINT LINEAR ANISOTROPIC")},
  {"a Vector", function() return Vector(1, 2, 3) end, list(F, [[
    Add Sub Mul Div Normalize GetNormal GetNormalized Dot DotProduct Cross Distance Distance2D
    Distance2DSqr DistToSqr Length LengthSqr Length2D Length2DSqr Angle AngleEx Rotate WithinAABox
    IsZero IsEqualTol Zero Set Unpack SetUnpacked ToTable Random Negate GetNegated]])},
  {"a Vector's metatable", function() return getmetatable(Vector()) end, list(F, [[
    __index __newindex __tostring __eq __add __sub __unm __mul __div]])},
  {"an Angle", function() return Angle(1, 2, 3) end, list(F, [[
    Add Sub Mul Div IsEqualTol Forward Right Up RotateAroundAxis Normalize Set Zero IsZero Unpack
    Random SetUnpacked ToTable]])},
  {"an Angle's metatable", function() return getmetatable(Angle()) end, list(F, [[
    __index __newindex __tostring __eq __add __sub __unm __mul __div]])},
  {"a ConVar", function() return CreateConVar("surface_probe_cvar", "1") end, list(F, [[
    GetName GetDefault GetHelpText GetString GetFloat GetInt GetBool SetString SetFloat SetInt
    SetBool GetFlags IsFlagSet Revert GetMax GetMin __tostring]])},
  {"a File", function() return file.Open("surface_probe.txt", "wb", "DATA") end, list(F, [[
    Close Size Read ReadLine Write Seek Skip Tell EndOfFile Flush __tostring __gc
    ReadByte ReadBool ReadShort ReadUShort ReadLong ReadULong ReadUInt64 ReadFloat ReadDouble
    WriteByte WriteBool WriteShort WriteUShort WriteLong WriteULong WriteFloat WriteDouble WriteUInt64]])},
}
for _, holder in ipairs(surface) do
  local ok, h = pcall(holder[2])
  if not ok or h == nil then
    failures[#failures + 1] = holder[1] .. ": cannot be made (" .. tostring(h) .. ")"
  else
    for _, entry in ipairs(holder[3]) do
      local name, kind = entry[1], entry[2]
      local got
      if name:sub(1, 2) == "__" and type(h) ~= "table" then got = getmetatable(h) and getmetatable(h)[name]
      else got = h[name] end
      check(holder[1] .. "." .. name, type(got), kind)
    end
  end
end
)lua";

// The enum globals: every name with its number, and the ranges of key codes
// written as runs of consecutive values.
const char* kEnums = R"lua(
local enums = {
  TYPE_INVALID = -1, TYPE_NONE = -1, TYPE_NIL = 0, TYPE_STRING = 4, TYPE_NUMBER = 3, TYPE_TABLE = 5,
  TYPE_BOOL = 1, TYPE_FUNCTION = 6, TYPE_THREAD = 8, TYPE_ENTITY = 9, TYPE_VECTOR = 10, TYPE_ANGLE = 11,
  TYPE_PHYSOBJ = 12, TYPE_SAVE = 13, TYPE_RESTORE = 14, TYPE_DAMAGEINFO = 15, TYPE_EFFECTDATA = 16,
  TYPE_MOVEDATA = 17, TYPE_RECIPIENTFILTER = 18, TYPE_USERCMD = 19, TYPE_SCRIPTEDVEHICLE = 20,
  TYPE_MATERIAL = 21, TYPE_PANEL = 22, TYPE_PARTICLE = 23, TYPE_PARTICLEEMITTER = 24, TYPE_TEXTURE = 25,
  TYPE_USERMSG = 26, TYPE_CONVAR = 27, TYPE_IMESH = 28, TYPE_MATRIX = 29, TYPE_SOUND = 30,
  TYPE_PIXELVISHANDLE = 31, TYPE_DLIGHT = 32, TYPE_LIGHTUSERDATA = 2, TYPE_VIDEO = 33, TYPE_FILE = 34,
  TYPE_LOCOMOTION = 35, TYPE_PATH = 36, TYPE_NAVAREA = 37, TYPE_SOUNDHANDLE = 38, TYPE_NAVLADDER = 39,
  TYPE_USERDATA = 7, TYPE_PARTICLESYSTEM = 40, TYPE_PROJECTEDTEXTURE = 41, TYPE_PHYSCOLLIDE = 42,
  TYPE_SURFACEINFO = 43, TYPE_COUNT = 44,
  BUTTON_CODE_INVALID = -1, BUTTON_CODE_NONE = 0, KEY_FIRST = 0, KEY_NONE = 0,
  KEY_LAST = 106, KEY_COUNT = 107,
  MOUSE_FIRST = 107, MOUSE_LEFT = 107, MOUSE_RIGHT = 108, MOUSE_MIDDLE = 109, MOUSE_4 = 110, MOUSE_5 = 111,
  MOUSE_WHEEL_UP = 112, MOUSE_WHEEL_DOWN = 113, MOUSE_LAST = 113, MOUSE_COUNT = 7,
  JOYSTICK_FIRST = 114, JOYSTICK_FIRST_BUTTON = 114, JOYSTICK_LAST_BUTTON = 241,
  JOYSTICK_FIRST_POV_BUTTON = 242, JOYSTICK_LAST_POV_BUTTON = 257, JOYSTICK_FIRST_AXIS_BUTTON = 258,
  JOYSTICK_LAST_AXIS_BUTTON = 305, JOYSTICK_LAST = 305, BUTTON_CODE_LAST = 1042, BUTTON_CODE_COUNT = 1043,
  KEY_XBUTTON_UP = 242, KEY_XBUTTON_RIGHT = 243, KEY_XBUTTON_DOWN = 244, KEY_XBUTTON_LEFT = 245,
  KEY_XBUTTON_A = 114, KEY_XBUTTON_B = 115, KEY_XBUTTON_X = 116, KEY_XBUTTON_Y = 117,
  KEY_XBUTTON_LEFT_SHOULDER = 118, KEY_XBUTTON_RIGHT_SHOULDER = 119, KEY_XBUTTON_BACK = 120,
  KEY_XBUTTON_START = 121, KEY_XBUTTON_STICK1 = 122, KEY_XBUTTON_STICK2 = 123, KEY_XSTICK1_RIGHT = 258,
  KEY_XSTICK1_LEFT = 259, KEY_XSTICK1_DOWN = 260, KEY_XSTICK1_UP = 261, KEY_XBUTTON_LTRIGGER = 262,
  KEY_XBUTTON_RTRIGGER = 263, KEY_XSTICK2_RIGHT = 264, KEY_XSTICK2_LEFT = 265, KEY_XSTICK2_DOWN = 266,
  KEY_XSTICK2_UP = 267,
  FCVAR_NONE = 0, FCVAR_UNREGISTERED = 1, FCVAR_GAMEDLL = 4, FCVAR_CLIENTDLL = 8, FCVAR_PROTECTED = 32,
  FCVAR_SPONLY = 64, FCVAR_ARCHIVE = 128, FCVAR_NOTIFY = 256, FCVAR_USERINFO = 512, FCVAR_CHEAT = 16384,
  FCVAR_PRINTABLEONLY = 1024, FCVAR_UNLOGGED = 2048, FCVAR_NEVER_AS_STRING = 4096, FCVAR_REPLICATED = 8192,
  FCVAR_DEMO = 65536, FCVAR_DONTRECORD = 131072, FCVAR_NOT_CONNECTED = 4194304,
  FCVAR_ARCHIVE_XBOX = 16777216, FCVAR_SERVER_CAN_EXECUTE = 268435456, FCVAR_SERVER_CANNOT_QUERY = 536870912,
  FCVAR_CLIENTCMD_CAN_EXECUTE = 1073741824, FCVAR_LUA_CLIENT = 67108864, FCVAR_LUA_SERVER = 134217728,
  EF_BONEMERGE = 1, EF_BRIGHTLIGHT = 2, EF_DIMLIGHT = 4, EF_NOINTERP = 8, EF_NOSHADOW = 16, EF_NODRAW = 32,
  EF_NORECEIVESHADOW = 64, EF_NOFLASHLIGHT = 8192, EF_BONEMERGE_FASTCULL = 128, EF_ITEM_BLINK = 256,
  EF_PARENT_ANIMATES = 512, EF_FOLLOWBONE = 1024,
  BLEND_ZERO = 0, BLEND_ONE = 1, BLEND_DST_COLOR = 2, BLEND_ONE_MINUS_DST_COLOR = 3, BLEND_SRC_ALPHA = 4,
  BLEND_ONE_MINUS_SRC_ALPHA = 5, BLEND_DST_ALPHA = 6, BLEND_ONE_MINUS_DST_ALPHA = 7,
  BLEND_SRC_ALPHA_SATURATE = 8, BLEND_SRC_COLOR = 9, BLEND_ONE_MINUS_SRC_COLOR = 10,
  BLENDFUNC_ADD = 0, BLENDFUNC_SUBTRACT = 1, BLENDFUNC_REVERSE_SUBTRACT = 2, BLENDFUNC_MIN = 3, BLENDFUNC_MAX = 4,
  BOUNDS_HITBOXES = 2, BOUNDS_COLLISION = 0, BOX_FRONT = 0, BOX_BACK = 1, BOX_RIGHT = 2, BOX_LEFT = 3,
  BOX_TOP = 4, BOX_BOTTOM = 5,
  NODOCK = 0, LEFT = 2, TOP = 4, BOTTOM = 5, RIGHT = 3, FILL = 1,
}
local function run(names, first)
  local i = first
  for n in names:gmatch("%S+") do enums[n] = i i = i + 1 end
end
run("KEY_0 KEY_1 KEY_2 KEY_3 KEY_4 KEY_5 KEY_6 KEY_7 KEY_8 KEY_9", 1)
local letters = {}
for c = string.byte("A"), string.byte("Z") do letters[#letters + 1] = "KEY_" .. string.char(c) end
run(table.concat(letters, " "), 11)
run("KEY_PAD_0 KEY_PAD_1 KEY_PAD_2 KEY_PAD_3 KEY_PAD_4 KEY_PAD_5 KEY_PAD_6 KEY_PAD_7 KEY_PAD_8 KEY_PAD_9", 37)
run([[KEY_PAD_DIVIDE KEY_PAD_MULTIPLY KEY_PAD_MINUS KEY_PAD_PLUS KEY_PAD_ENTER KEY_PAD_DECIMAL
  KEY_LBRACKET KEY_RBRACKET KEY_SEMICOLON KEY_APOSTROPHE KEY_BACKQUOTE KEY_COMMA KEY_PERIOD KEY_SLASH
  KEY_BACKSLASH KEY_MINUS KEY_EQUAL KEY_ENTER KEY_SPACE KEY_BACKSPACE KEY_TAB KEY_CAPSLOCK KEY_NUMLOCK
  KEY_ESCAPE KEY_SCROLLLOCK KEY_INSERT KEY_DELETE KEY_HOME KEY_END KEY_PAGEUP KEY_PAGEDOWN KEY_BREAK
  KEY_LSHIFT KEY_RSHIFT KEY_LALT KEY_RALT KEY_LCONTROL KEY_RCONTROL KEY_LWIN KEY_RWIN KEY_APP KEY_UP
  KEY_LEFT KEY_DOWN KEY_RIGHT]], 47)
run("KEY_F1 KEY_F2 KEY_F3 KEY_F4 KEY_F5 KEY_F6 KEY_F7 KEY_F8 KEY_F9 KEY_F10 KEY_F11 KEY_F12", 92)
run("KEY_CAPSLOCKTOGGLE KEY_NUMLOCKTOGGLE KEY_SCROLLLOCKTOGGLE", 104)
local count = 0
for name, value in pairs(enums) do
  count = count + 1
  check(name, show(_G[name]), show(value))
end
check("enum count", show(count), show(268))
check("KEY_RIGHT closes its run", show(KEY_RIGHT), show(91))
check("MENU_DLL", show(MENU_DLL), show(true))
check("TEXFILTER", show(TEXFILTER), show({NONE = 0, POINT = 1, LINEAR = 2, ANISOTROPIC = 3}))
for _, n in ipairs({"NONE", "POINT", "LINEAR", "ANISOTROPIC"}) do check("no global " .. n, show(_G[n]), "nil:nil") end
)lua";
} // namespace

TEST_F(ScriptApiTest, EveryLibraryNameHasItsKind)
{
    Start();
    EXPECT_EQ(RunChecks(kSurface), "");
}

TEST_F(ScriptApiTest, EnumGlobalsHaveTheirNumbers)
{
    Start();
    EXPECT_EQ(RunChecks(kEnums), "");
}

// Script-runtime restrictions that the menu state starts with.
TEST_F(ScriptApiTest, RuntimeLeavesOutTheDangerousEntries)
{
    Start();
    EXPECT_EQ(RunChecks(R"lua(
      local gone = {
        {"debug.getupvalue", debug.getupvalue}, {"jit.attach", jit and jit.attach},
        {"jit.flush", jit and jit.flush}, {"jit.opt", jit and jit.opt}, {"io", io}, {"ffi", ffi},
        {"dofile", dofile}, {"loadfile", loadfile}, {"os.execute", os.execute}, {"os.remove", os.remove},
        {"os.getenv", os.getenv},
      }
      for _, g in ipairs(gone) do check(g[1], type(g[2]), "nil") end
      for _, name in ipairs({"time", "clock", "date"}) do check("os." .. name, type(os[name]), "function") end
      check("load of bytecode", show((load(string.dump(function() end)))), "nil:nil")
    )lua"),
              "");
}

// The exact texts of the main refusals, whether raised as script errors,
// reported on the console, passed to callbacks or kept in the library.
TEST_F(ScriptApiTest, RefusalsUseTheirExactTexts)
{
    Start();
    ClearLog();
    EXPECT_EQ(RunChecks(R"lua(
      local function raised(f, ...)
        local ok, err = pcall(f, ...)
        return ok and "no error" or tostring(err)
      end
      local function ends(text, tail) return text:sub(-#tail) == tail and tail or text end
      local closed = file.Open("closed_probe.txt", "wb", "DATA")
      closed:Close()
      check("closed File answers nothing", show(select("#", closed:Tell())), show(0))
      check("closed File text", tostring(closed), "File [NULL]")
      getmetatable(closed).__gc(closed)
      check("collected File", ends(raised(closed.Tell, closed), "Tried to use a NULL File!"), "Tried to use a NULL File!")
      local open = file.Open("open_probe.txt", "wb", "DATA")
      check("open File text", tostring(open), "File")
      open:Close()
      local moduleVar = GetConVar("vgui_luapaint")
      local refusal = raised(moduleVar.SetInt, moduleVar, 2)
      check("module ConVar change", refusal:find("attempted to modify ConVar not created by Lua", 1, true)
        and "refused" or refusal, "refused")
      local own = CreateConVar("surface_own_var", "7", FCVAR_NEVER_AS_STRING)
      check("ConVar text", tostring(own), "ConVar [surface_own_var]")
      check("never as string", own:GetString(), "FCVAR_NEVER_AS_STRING")
      check("Vector text", tostring(Vector(1, 2.5, -3)), "1.000000 2.500000 -3.000000")
      check("Angle text", tostring(Angle(1, 2.5, -3)), "1.000 2.500 -3.000")
      check("Vector type error", raised(Vector().Add, Vector(), 1):find("Vector", 1, true) and "names Vector" or "", "names Vector")
      check("empty query", show(sql.Query("")), "boolean:false")
      check("empty query error", show(sql.m_strError), '"No Query"')
      check("parameter count", show(sql.QueryTyped("SELECT ?")), "boolean:false")
      check("parameter count error", show(sql.m_strError), '"incorrect number of parameters provided"')
      httpFailures = {}
      local function request(url)
        return HTTP({url = url, failed = function(reason) httpFailures[url] = reason end})
      end
      check("HTTP empty url", show(request("")), "boolean:true")
      check("HTTP ftp url", show(request("ftp://example.com/")), "boolean:true")
      check("HTTP local url", show(request("http://127.0.0.1/")), "boolean:true")
      check("HTTP not a table", show(pcall(HTTP, 1)), "boolean:false")
      permissions.Grant("surface_no_such_permission")
      check("unknown permission", show(permissions.IsGranted("surface_no_such_permission")), "boolean:false")
      RunConsoleCommand("EXEC", "x")
      RunConsoleCommand("say;quit")
      RunConsoleCommand("s")
      RunConsoleCommand("say", "con_logfile")
      CreateConVar("rcon_password", "x")
      CreateConVar("x")
      CreateConVar("bad name", "x")
      file.Open("mode_probe.txt", "rw", "DATA")
      timer.Simple(0, function() error("surface timer fault") end)
    )lua"),
              "");
    host->Frames(2);
    EXPECT_EQ(RunChecks(R"lua(
      check("failed: empty", show(httpFailures[""]), '"invalid url"')
      check("failed: scheme", show(httpFailures["ftp://example.com/"]), '"invalid url format"')
      check("failed: local", show(httpFailures["http://127.0.0.1/"]), '"requests to local resources are not allowed"')
    )lua"),
              "");
    const std::string console = ConsoleText();
    for (const char* text : {
             "RunConsoleCommand: Command is blocked! (exec)",
             "RunConsoleCommand: Command has invalid characters! (say;quit)\n\tThe first parameter of this "
             "function should contain only the command, the second parameter should contain arguments.",
             "RunConsoleCommand: Command is too short, bailing! (s)",
             "RunConsoleCommand: Command argument is blocked! (say con_logfile)",
             "CreateConVar: ConVar name is blocked! (rcon_password)",
             "CreateConVar: ConVar name is too short! (x)",
             "CreateConVar: Invalid ConVar name! (bad name)",
             "file.Open: Invalid read mode 'rw'!",
             "Invalid permission 'surface_no_such_permission'!",
             "Timer Failed! [Simple][",
         })
        EXPECT_NE(console.find(text), std::string::npos) << text << "\n--- console:\n" << console;
}
