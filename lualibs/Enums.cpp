// The enum globals of every menu state.
#include "lua/LuaEnums.h"

#include "inputsystem/ButtonCode.h"
#include "lua/ILuaObject.h"
#include "tier1/convar.h"

namespace
{
// Holds the table of global constants and writes it into a Lua state as plain number globals.
// GetLuaEnums creates the single registry object and activates it; PushToState then fills the
// state it is given, adding the MENU_DLL flag and the nested TEXFILTER table after the flat
// entries. Entries gives the same table to callers that want the raw names and values. The table
// is constant and shared by all states, while the globals are written anew for each one. Entries
// are found by name, so their order carries no meaning and several names may share a value.
const LuaEnumEntry kEnums[] = {
    // Script type ids.
    {"TYPE_INVALID", -1},
    {"TYPE_NONE", -1},
    {"TYPE_NIL", 0},
    {"TYPE_STRING", 4},
    {"TYPE_NUMBER", 3},
    {"TYPE_TABLE", 5},
    {"TYPE_BOOL", 1},
    {"TYPE_FUNCTION", 6},
    {"TYPE_THREAD", 8},
    {"TYPE_ENTITY", 9},
    {"TYPE_VECTOR", 10},
    {"TYPE_ANGLE", 11},
    {"TYPE_PHYSOBJ", 12},
    {"TYPE_SAVE", 13},
    {"TYPE_RESTORE", 14},
    {"TYPE_DAMAGEINFO", 15},
    {"TYPE_EFFECTDATA", 16},
    {"TYPE_MOVEDATA", 17},
    {"TYPE_RECIPIENTFILTER", 18},
    {"TYPE_USERCMD", 19},
    {"TYPE_SCRIPTEDVEHICLE", 20},
    {"TYPE_MATERIAL", 21},
    {"TYPE_PANEL", 22},
    {"TYPE_PARTICLE", 23},
    {"TYPE_PARTICLEEMITTER", 24},
    {"TYPE_TEXTURE", 25},
    {"TYPE_USERMSG", 26},
    {"TYPE_CONVAR", 27},
    {"TYPE_IMESH", 28},
    {"TYPE_MATRIX", 29},
    {"TYPE_SOUND", 30},
    {"TYPE_PIXELVISHANDLE", 31},
    {"TYPE_DLIGHT", 32},
    {"TYPE_LIGHTUSERDATA", 2},
    {"TYPE_VIDEO", 33},
    {"TYPE_FILE", 34},
    {"TYPE_LOCOMOTION", 35},
    {"TYPE_PATH", 36},
    {"TYPE_NAVAREA", 37},
    {"TYPE_SOUNDHANDLE", 38},
    {"TYPE_NAVLADDER", 39},
    {"TYPE_USERDATA", 7},
    {"TYPE_PARTICLESYSTEM", 40},
    {"TYPE_PROJECTEDTEXTURE", 41},
    {"TYPE_PHYSCOLLIDE", 42},
    {"TYPE_SURFACEINFO", 43},
    {"TYPE_COUNT", 44},
    // Key, mouse, joystick and game-pad button codes.
    {"BUTTON_CODE_INVALID", BUTTON_CODE_INVALID},
    {"BUTTON_CODE_NONE", BUTTON_CODE_NONE},
    {"KEY_FIRST", KEY_FIRST},
    {"KEY_NONE", KEY_NONE},
    {"KEY_0", KEY_0},
    {"KEY_1", KEY_1},
    {"KEY_2", KEY_2},
    {"KEY_3", KEY_3},
    {"KEY_4", KEY_4},
    {"KEY_5", KEY_5},
    {"KEY_6", KEY_6},
    {"KEY_7", KEY_7},
    {"KEY_8", KEY_8},
    {"KEY_9", KEY_9},
    {"KEY_A", KEY_A},
    {"KEY_B", KEY_B},
    {"KEY_C", KEY_C},
    {"KEY_D", KEY_D},
    {"KEY_E", KEY_E},
    {"KEY_F", KEY_F},
    {"KEY_G", KEY_G},
    {"KEY_H", KEY_H},
    {"KEY_I", KEY_I},
    {"KEY_J", KEY_J},
    {"KEY_K", KEY_K},
    {"KEY_L", KEY_L},
    {"KEY_M", KEY_M},
    {"KEY_N", KEY_N},
    {"KEY_O", KEY_O},
    {"KEY_P", KEY_P},
    {"KEY_Q", KEY_Q},
    {"KEY_R", KEY_R},
    {"KEY_S", KEY_S},
    {"KEY_T", KEY_T},
    {"KEY_U", KEY_U},
    {"KEY_V", KEY_V},
    {"KEY_W", KEY_W},
    {"KEY_X", KEY_X},
    {"KEY_Y", KEY_Y},
    {"KEY_Z", KEY_Z},
    {"KEY_PAD_0", KEY_PAD_0},
    {"KEY_PAD_1", KEY_PAD_1},
    {"KEY_PAD_2", KEY_PAD_2},
    {"KEY_PAD_3", KEY_PAD_3},
    {"KEY_PAD_4", KEY_PAD_4},
    {"KEY_PAD_5", KEY_PAD_5},
    {"KEY_PAD_6", KEY_PAD_6},
    {"KEY_PAD_7", KEY_PAD_7},
    {"KEY_PAD_8", KEY_PAD_8},
    {"KEY_PAD_9", KEY_PAD_9},
    {"KEY_PAD_DIVIDE", KEY_PAD_DIVIDE},
    {"KEY_PAD_MULTIPLY", KEY_PAD_MULTIPLY},
    {"KEY_PAD_MINUS", KEY_PAD_MINUS},
    {"KEY_PAD_PLUS", KEY_PAD_PLUS},
    {"KEY_PAD_ENTER", KEY_PAD_ENTER},
    {"KEY_PAD_DECIMAL", KEY_PAD_DECIMAL},
    {"KEY_LBRACKET", KEY_LBRACKET},
    {"KEY_RBRACKET", KEY_RBRACKET},
    {"KEY_SEMICOLON", KEY_SEMICOLON},
    {"KEY_APOSTROPHE", KEY_APOSTROPHE},
    {"KEY_BACKQUOTE", KEY_BACKQUOTE},
    {"KEY_COMMA", KEY_COMMA},
    {"KEY_PERIOD", KEY_PERIOD},
    {"KEY_SLASH", KEY_SLASH},
    {"KEY_BACKSLASH", KEY_BACKSLASH},
    {"KEY_MINUS", KEY_MINUS},
    {"KEY_EQUAL", KEY_EQUAL},
    {"KEY_ENTER", KEY_ENTER},
    {"KEY_SPACE", KEY_SPACE},
    {"KEY_BACKSPACE", KEY_BACKSPACE},
    {"KEY_TAB", KEY_TAB},
    {"KEY_CAPSLOCK", KEY_CAPSLOCK},
    {"KEY_NUMLOCK", KEY_NUMLOCK},
    {"KEY_ESCAPE", KEY_ESCAPE},
    {"KEY_SCROLLLOCK", KEY_SCROLLLOCK},
    {"KEY_INSERT", KEY_INSERT},
    {"KEY_DELETE", KEY_DELETE},
    {"KEY_HOME", KEY_HOME},
    {"KEY_END", KEY_END},
    {"KEY_PAGEUP", KEY_PAGEUP},
    {"KEY_PAGEDOWN", KEY_PAGEDOWN},
    {"KEY_BREAK", KEY_BREAK},
    {"KEY_LSHIFT", KEY_LSHIFT},
    {"KEY_RSHIFT", KEY_RSHIFT},
    {"KEY_LALT", KEY_LALT},
    {"KEY_RALT", KEY_RALT},
    {"KEY_LCONTROL", KEY_LCONTROL},
    {"KEY_RCONTROL", KEY_RCONTROL},
    {"KEY_LWIN", KEY_LWIN},
    {"KEY_RWIN", KEY_RWIN},
    {"KEY_APP", KEY_APP},
    {"KEY_UP", KEY_UP},
    {"KEY_LEFT", KEY_LEFT},
    {"KEY_DOWN", KEY_DOWN},
    {"KEY_RIGHT", KEY_RIGHT},
    {"KEY_F1", KEY_F1},
    {"KEY_F2", KEY_F2},
    {"KEY_F3", KEY_F3},
    {"KEY_F4", KEY_F4},
    {"KEY_F5", KEY_F5},
    {"KEY_F6", KEY_F6},
    {"KEY_F7", KEY_F7},
    {"KEY_F8", KEY_F8},
    {"KEY_F9", KEY_F9},
    {"KEY_F10", KEY_F10},
    {"KEY_F11", KEY_F11},
    {"KEY_F12", KEY_F12},
    {"KEY_CAPSLOCKTOGGLE", KEY_CAPSLOCKTOGGLE},
    {"KEY_NUMLOCKTOGGLE", KEY_NUMLOCKTOGGLE},
    {"KEY_SCROLLLOCKTOGGLE", KEY_SCROLLLOCKTOGGLE},
    {"KEY_LAST", KEY_LAST},
    {"KEY_COUNT", KEY_COUNT},
    {"MOUSE_FIRST", MOUSE_FIRST},
    {"MOUSE_LEFT", MOUSE_LEFT},
    {"MOUSE_RIGHT", MOUSE_RIGHT},
    {"MOUSE_MIDDLE", MOUSE_MIDDLE},
    {"MOUSE_4", MOUSE_4},
    {"MOUSE_5", MOUSE_5},
    {"MOUSE_WHEEL_UP", MOUSE_WHEEL_UP},
    {"MOUSE_WHEEL_DOWN", MOUSE_WHEEL_DOWN},
    {"MOUSE_LAST", MOUSE_LAST},
    {"MOUSE_COUNT", MOUSE_COUNT},
    {"JOYSTICK_FIRST", JOYSTICK_FIRST},
    {"JOYSTICK_FIRST_BUTTON", JOYSTICK_FIRST_BUTTON},
    {"JOYSTICK_LAST_BUTTON", JOYSTICK_LAST_BUTTON},
    {"JOYSTICK_FIRST_POV_BUTTON", JOYSTICK_FIRST_POV_BUTTON},
    {"JOYSTICK_LAST_POV_BUTTON", JOYSTICK_LAST_POV_BUTTON},
    {"JOYSTICK_FIRST_AXIS_BUTTON", JOYSTICK_FIRST_AXIS_BUTTON},
    {"JOYSTICK_LAST_AXIS_BUTTON", JOYSTICK_LAST_AXIS_BUTTON},
    {"JOYSTICK_LAST", JOYSTICK_LAST},
    {"BUTTON_CODE_LAST", BUTTON_CODE_LAST},
    {"BUTTON_CODE_COUNT", BUTTON_CODE_COUNT},
    {"KEY_XBUTTON_UP", KEY_XBUTTON_UP},
    {"KEY_XBUTTON_RIGHT", KEY_XBUTTON_RIGHT},
    {"KEY_XBUTTON_DOWN", KEY_XBUTTON_DOWN},
    {"KEY_XBUTTON_LEFT", KEY_XBUTTON_LEFT},
    {"KEY_XBUTTON_A", KEY_XBUTTON_A},
    {"KEY_XBUTTON_B", KEY_XBUTTON_B},
    {"KEY_XBUTTON_X", KEY_XBUTTON_X},
    {"KEY_XBUTTON_Y", KEY_XBUTTON_Y},
    {"KEY_XBUTTON_LEFT_SHOULDER", KEY_XBUTTON_LEFT_SHOULDER},
    {"KEY_XBUTTON_RIGHT_SHOULDER", KEY_XBUTTON_RIGHT_SHOULDER},
    {"KEY_XBUTTON_BACK", KEY_XBUTTON_BACK},
    {"KEY_XBUTTON_START", KEY_XBUTTON_START},
    {"KEY_XBUTTON_STICK1", KEY_XBUTTON_STICK1},
    {"KEY_XBUTTON_STICK2", KEY_XBUTTON_STICK2},
    {"KEY_XSTICK1_RIGHT", KEY_XSTICK1_RIGHT},
    {"KEY_XSTICK1_LEFT", KEY_XSTICK1_LEFT},
    {"KEY_XSTICK1_DOWN", KEY_XSTICK1_DOWN},
    {"KEY_XSTICK1_UP", KEY_XSTICK1_UP},
    {"KEY_XBUTTON_LTRIGGER", KEY_XBUTTON_LTRIGGER},
    {"KEY_XBUTTON_RTRIGGER", KEY_XBUTTON_RTRIGGER},
    {"KEY_XSTICK2_RIGHT", KEY_XSTICK2_RIGHT},
    {"KEY_XSTICK2_LEFT", KEY_XSTICK2_LEFT},
    {"KEY_XSTICK2_DOWN", KEY_XSTICK2_DOWN},
    {"KEY_XSTICK2_UP", KEY_XSTICK2_UP},
    // Console flags.
    {"FCVAR_NONE", FCVAR_NONE},
    {"FCVAR_UNREGISTERED", FCVAR_UNREGISTERED},
    {"FCVAR_GAMEDLL", FCVAR_GAMEDLL},
    {"FCVAR_CLIENTDLL", FCVAR_CLIENTDLL},
    {"FCVAR_PROTECTED", FCVAR_PROTECTED},
    {"FCVAR_SPONLY", FCVAR_SPONLY},
    {"FCVAR_ARCHIVE", FCVAR_ARCHIVE},
    {"FCVAR_NOTIFY", FCVAR_NOTIFY},
    {"FCVAR_USERINFO", FCVAR_USERINFO},
    {"FCVAR_CHEAT", FCVAR_CHEAT},
    {"FCVAR_PRINTABLEONLY", FCVAR_PRINTABLEONLY},
    {"FCVAR_UNLOGGED", FCVAR_UNLOGGED},
    {"FCVAR_NEVER_AS_STRING", FCVAR_NEVER_AS_STRING},
    {"FCVAR_REPLICATED", FCVAR_REPLICATED},
    {"FCVAR_DEMO", FCVAR_DEMO},
    {"FCVAR_DONTRECORD", FCVAR_DONTRECORD},
    {"FCVAR_NOT_CONNECTED", FCVAR_NOT_CONNECTED},
    {"FCVAR_ARCHIVE_XBOX", FCVAR_ARCHIVE_XBOX},
    {"FCVAR_SERVER_CAN_EXECUTE", FCVAR_SERVER_CAN_EXECUTE},
    {"FCVAR_SERVER_CANNOT_QUERY", FCVAR_SERVER_CANNOT_QUERY},
    {"FCVAR_CLIENTCMD_CAN_EXECUTE", FCVAR_CLIENTCMD_CAN_EXECUTE},
    {"FCVAR_LUA_CLIENT", FCVAR_LUA_CLIENT},
    {"FCVAR_LUA_SERVER", FCVAR_LUA_SERVER},
    // Entity effect flags.
    {"EF_BONEMERGE", 1},
    {"EF_BRIGHTLIGHT", 2},
    {"EF_DIMLIGHT", 4},
    {"EF_NOINTERP", 8},
    {"EF_NOSHADOW", 16},
    {"EF_NODRAW", 32},
    {"EF_NORECEIVESHADOW", 64},
    {"EF_NOFLASHLIGHT", 8192},
    {"EF_BONEMERGE_FASTCULL", 128},
    {"EF_ITEM_BLINK", 256},
    {"EF_PARENT_ANIMATES", 512},
    {"EF_FOLLOWBONE", 1024},
    // Blend factors.
    {"BLEND_ZERO", 0},
    {"BLEND_ONE", 1},
    {"BLEND_DST_COLOR", 2},
    {"BLEND_ONE_MINUS_DST_COLOR", 3},
    {"BLEND_SRC_ALPHA", 4},
    {"BLEND_ONE_MINUS_SRC_ALPHA", 5},
    {"BLEND_DST_ALPHA", 6},
    {"BLEND_ONE_MINUS_DST_ALPHA", 7},
    {"BLEND_SRC_ALPHA_SATURATE", 8},
    {"BLEND_SRC_COLOR", 9},
    {"BLEND_ONE_MINUS_SRC_COLOR", 10},
    // Blend operations.
    {"BLENDFUNC_ADD", 0},
    {"BLENDFUNC_SUBTRACT", 1},
    {"BLENDFUNC_REVERSE_SUBTRACT", 2},
    {"BLENDFUNC_MIN", 3},
    {"BLENDFUNC_MAX", 4},
    // Bounds and box sides.
    {"BOUNDS_HITBOXES", 2},
    {"BOUNDS_COLLISION", 0},
    {"BOX_FRONT", 0},
    {"BOX_BACK", 1},
    {"BOX_RIGHT", 2},
    {"BOX_LEFT", 3},
    {"BOX_TOP", 4},
    {"BOX_BOTTOM", 5},
    // Dock styles.
    {"NODOCK", 0},
    {"LEFT", 2},
    {"TOP", 4},
    {"BOTTOM", 5},
    {"RIGHT", 3},
    {"FILL", 1},
};
// Adding or removing an entry stops the build until this number is changed to match. Only the
// count is tested: a repeated name or a wrong value passes, so those have to be checked by eye.
static_assert(sizeof(kEnums) / sizeof(kEnums[0]) == 268, "every enum global, once");
} // namespace

// The constructor has no step of its own. Activation is a separate call, which GetLuaEnums makes
// once the object is complete.
CLuaEnums::CLuaEnums() = default;

// The table is constant static data that the object does not own, so there is nothing of it to
// release here.
CLuaEnums::~CLuaEnums() = default;

// Gives read access to the table without needing a Lua state. The pointer refers to static
// storage: it stays valid as long as this module is loaded, and the caller must not free it.
const LuaEnumEntry* CLuaEnums::Entries(size_t* count)
{
    // The count is optional, so a caller may pass null. The table has no end marker, though, so a
    // caller that walks it needs the count to know where to stop.
    if (count)
        *count = sizeof(kEnums) / sizeof(kEnums[0]);
    // The array decays to a pointer to its first entry, and its size is lost with that. This is
    // why the count has to travel separately.
    return kEnums;
}

// Must run once for each state that is to see these globals, since globals belong to one state.
// Running it again on the same state assigns the same values and builds a new TEXFILTER table. The
// one value it pushes itself is popped again.
void CLuaEnums::PushToState(ILuaRuntime* lua)
{
    // The entry for TYPE_CONVAR, for example, becomes the global TYPE_CONVAR with the value 27. If
    // two entries had the same name, the later assignment would replace the earlier one.
    for (const LuaEnumEntry& entry : kEnums)
    {
        // The global table is asked for and tested for every entry, so a null result skips that
        // entry instead of being dereferenced. Values are written as doubles, which hold integers
        // exactly up to 2^53, so flag bits are not rounded.
        if (ILuaObject* globals = lua->GlobalTable())
            globals->SetMemberDouble(entry.name, entry.value);
    }
    // Fetched once more for the values that are not in the table. Without it neither MENU_DLL nor
    // TEXFILTER is set.
    ILuaObject* globals = lua->GlobalTable();
    if (!globals)
        return;
    // A boolean rather than a number. A global that was never set reads as nil, which counts as
    // false in a condition, so a script shared between states can simply test this name.
    globals->SetMemberBool("MENU_DLL", true);

    // The handle is created here and therefore has to be destroyed here, on the path that ends
    // this method.
    ILuaObject* filters = lua->CreateObject();
    // Leaves before anything has been pushed, so the stack is unchanged. The flat entries and
    // MENU_DLL stay in place; only TEXFILTER is absent.
    if (!filters)
        return;
    // A fresh handle does not yet stand for a table. One is made on the stack, and the handle
    // takes it from there.
    lua->NewTable();
    // Index -1 is the table just pushed. This has to happen before the pop, while the table is
    // still on the stack.
    filters->SetFromStack(-1);
    // Balances NewTable. From here on the table is reached through the handle, and the caller
    // finds its stack as it was.
    lua->Pop(1);
    // These four are members of one table rather than globals, so a script writes TEXFILTER.LINEAR
    // to get 2, and the common name NONE does not occupy a global.
    filters->SetMemberDouble("NONE", 0);
    filters->SetMemberDouble("POINT", 1);
    filters->SetMemberDouble("LINEAR", 2);
    filters->SetMemberDouble("ANISOTROPIC", 3);
    // Comes after the members are filled in and before the handle is destroyed, because the
    // assignment reads the table through the handle.
    globals->SetMemberObject("TEXFILTER", filters);
    // Only the handle made by CreateObject is destroyed. The globals pointer was obtained from the
    // state, not created here, and is left alone.
    lua->DestroyObject(filters);
}

// The one way to the registry in this code. A function-local object is built on first use, so a
// call from another file's static initialiser works whatever the order in which files are
// initialised.
CLuaEnums& GetLuaEnums()
{
    // The lambda runs on the first call only; later calls find the pointer already set. The
    // language also makes a second thread wait until this first run has finished.
    static CLuaEnums* s_pEnums = [] {
        static CLuaEnums enums;
        // Done before the pointer is handed out, so no caller of this function receives a registry
        // that has not been activated yet.
        enums.SetActive(true);
        return &enums;
    }();
    return *s_pEnums;
}

// The registry is active from load on.
[[maybe_unused]] static CLuaEnums& s_Enums = GetLuaEnums();
