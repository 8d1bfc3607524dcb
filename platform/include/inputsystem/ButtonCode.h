// Key, mouse and joystick button codes of the engine's input system, and its
// analog codes. The values are the ones the scripts see as the KEY_, MOUSE_ and
// JOYSTICK_ globals.
#pragma once

// Joystick layout: buttons, then the four hat directions of each POV hat, then
// two half-axis buttons for each axis, per joystick.
inline constexpr int MAX_JOYSTICKS = 1;
inline constexpr int JOYSTICK_MAX_BUTTON_COUNT = 128;
inline constexpr int JOYSTICK_POV_BUTTON_COUNT = 4;
inline constexpr int JOYSTICK_AXIS_BUTTON_COUNT = 48;

enum ButtonCode_t : int
{
    BUTTON_CODE_INVALID = -1,
    BUTTON_CODE_NONE = 0,

    KEY_FIRST = 0,
    KEY_NONE = KEY_FIRST,

    KEY_0,
    KEY_1,
    KEY_2,
    KEY_3,
    KEY_4,
    KEY_5,
    KEY_6,
    KEY_7,
    KEY_8,
    KEY_9,
    KEY_A,
    KEY_B,
    KEY_C,
    KEY_D,
    KEY_E,
    KEY_F,
    KEY_G,
    KEY_H,
    KEY_I,
    KEY_J,
    KEY_K,
    KEY_L,
    KEY_M,
    KEY_N,
    KEY_O,
    KEY_P,
    KEY_Q,
    KEY_R,
    KEY_S,
    KEY_T,
    KEY_U,
    KEY_V,
    KEY_W,
    KEY_X,
    KEY_Y,
    KEY_Z,
    KEY_PAD_0,
    KEY_PAD_1,
    KEY_PAD_2,
    KEY_PAD_3,
    KEY_PAD_4,
    KEY_PAD_5,
    KEY_PAD_6,
    KEY_PAD_7,
    KEY_PAD_8,
    KEY_PAD_9,
    KEY_PAD_DIVIDE,
    KEY_PAD_MULTIPLY,
    KEY_PAD_MINUS,
    KEY_PAD_PLUS,
    KEY_PAD_ENTER,
    KEY_PAD_DECIMAL,
    KEY_LBRACKET,
    KEY_RBRACKET,
    KEY_SEMICOLON,
    KEY_APOSTROPHE,
    KEY_BACKQUOTE,
    KEY_COMMA,
    KEY_PERIOD,
    KEY_SLASH,
    KEY_BACKSLASH,
    KEY_MINUS,
    KEY_EQUAL,
    KEY_ENTER,
    KEY_SPACE,
    KEY_BACKSPACE,
    KEY_TAB,
    KEY_CAPSLOCK,
    KEY_NUMLOCK,
    KEY_ESCAPE,
    KEY_SCROLLLOCK,
    KEY_INSERT,
    KEY_DELETE,
    KEY_HOME,
    KEY_END,
    KEY_PAGEUP,
    KEY_PAGEDOWN,
    KEY_BREAK,
    KEY_LSHIFT,
    KEY_RSHIFT,
    KEY_LALT,
    KEY_RALT,
    KEY_LCONTROL,
    KEY_RCONTROL,
    KEY_LWIN,
    KEY_RWIN,
    KEY_APP,
    KEY_UP,
    KEY_LEFT,
    KEY_DOWN,
    KEY_RIGHT,
    KEY_F1,
    KEY_F2,
    KEY_F3,
    KEY_F4,
    KEY_F5,
    KEY_F6,
    KEY_F7,
    KEY_F8,
    KEY_F9,
    KEY_F10,
    KEY_F11,
    KEY_F12,
    KEY_CAPSLOCKTOGGLE,
    KEY_NUMLOCKTOGGLE,
    KEY_SCROLLLOCKTOGGLE,

    KEY_LAST = KEY_SCROLLLOCKTOGGLE,
    KEY_COUNT = KEY_LAST - KEY_FIRST + 1,

    MOUSE_FIRST = KEY_LAST + 1,
    MOUSE_LEFT = MOUSE_FIRST,
    MOUSE_RIGHT,
    MOUSE_MIDDLE,
    MOUSE_4,
    MOUSE_5,
    MOUSE_WHEEL_UP,
    MOUSE_WHEEL_DOWN,

    MOUSE_LAST = MOUSE_WHEEL_DOWN,
    MOUSE_COUNT = MOUSE_LAST - MOUSE_FIRST + 1,

    JOYSTICK_FIRST = MOUSE_LAST + 1,
    JOYSTICK_FIRST_BUTTON = JOYSTICK_FIRST,
    JOYSTICK_LAST_BUTTON = JOYSTICK_FIRST_BUTTON + MAX_JOYSTICKS * JOYSTICK_MAX_BUTTON_COUNT - 1,
    JOYSTICK_FIRST_POV_BUTTON,
    JOYSTICK_LAST_POV_BUTTON = JOYSTICK_FIRST_POV_BUTTON + MAX_JOYSTICKS * JOYSTICK_POV_BUTTON_COUNT * 4 - 1,
    JOYSTICK_FIRST_AXIS_BUTTON,
    JOYSTICK_LAST_AXIS_BUTTON = JOYSTICK_FIRST_AXIS_BUTTON + MAX_JOYSTICKS * JOYSTICK_AXIS_BUTTON_COUNT - 1,
    JOYSTICK_LAST = JOYSTICK_LAST_AXIS_BUTTON,

    // The range above the joystick codes is reserved for further devices.
    BUTTON_CODE_LAST = 1042,
    BUTTON_CODE_COUNT = BUTTON_CODE_LAST - KEY_FIRST + 1,

    // Game-pad names for the first joystick's buttons, hat and axis buttons.
    KEY_XBUTTON_UP = JOYSTICK_FIRST_POV_BUTTON,
    KEY_XBUTTON_RIGHT,
    KEY_XBUTTON_DOWN,
    KEY_XBUTTON_LEFT,

    KEY_XBUTTON_A = JOYSTICK_FIRST_BUTTON,
    KEY_XBUTTON_B,
    KEY_XBUTTON_X,
    KEY_XBUTTON_Y,
    KEY_XBUTTON_LEFT_SHOULDER,
    KEY_XBUTTON_RIGHT_SHOULDER,
    KEY_XBUTTON_BACK,
    KEY_XBUTTON_START,
    KEY_XBUTTON_STICK1,
    KEY_XBUTTON_STICK2,

    KEY_XSTICK1_RIGHT = JOYSTICK_FIRST_AXIS_BUTTON,
    KEY_XSTICK1_LEFT,
    KEY_XSTICK1_DOWN,
    KEY_XSTICK1_UP,
    KEY_XBUTTON_LTRIGGER,
    KEY_XBUTTON_RTRIGGER,
    KEY_XSTICK2_RIGHT,
    KEY_XSTICK2_LEFT,
    KEY_XSTICK2_DOWN,
    KEY_XSTICK2_UP,
};

// The input system's analog values: mouse position and wheel, then the
// joystick axes (six per joystick) in the order the devices report them.
enum AnalogCode_t : int
{
    ANALOG_CODE_INVALID = -1,
    MOUSE_X = 0,
    MOUSE_Y,
    MOUSE_XY,
    MOUSE_WHEEL,

    JOYSTICK_FIRST_AXIS,
    JOYSTICK_LAST_AXIS = 27,

    ANALOG_CODE_LAST,
};

static_assert(KEY_ESCAPE == 70 && KEY_F1 == 92 && KEY_RIGHT == 91 && KEY_COUNT == 107);
static_assert(MOUSE_LEFT == 107 && MOUSE_LAST == 113 && MOUSE_COUNT == 7);
static_assert(JOYSTICK_LAST_BUTTON == 241 && JOYSTICK_FIRST_POV_BUTTON == 242);
static_assert(JOYSTICK_LAST_POV_BUTTON == 257 && JOYSTICK_FIRST_AXIS_BUTTON == 258);
static_assert(JOYSTICK_LAST == 305 && BUTTON_CODE_COUNT == 1043);
static_assert(KEY_XBUTTON_STICK2 == 123 && KEY_XSTICK2_UP == 267 && KEY_XBUTTON_LEFT == 245);
static_assert(ANALOG_CODE_LAST == 28);
