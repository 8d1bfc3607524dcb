// Key and mouse button codes of the engine's input system.
#pragma once

enum ButtonCode_t : int
{
    BUTTON_CODE_INVALID = -1,
    BUTTON_CODE_NONE = 0,
    KEY_FIRST = 0,
    KEY_NONE = KEY_FIRST,
    KEY_ESCAPE = 70,
    KEY_LAST = 106,
    KEY_COUNT = 107,
    MOUSE_FIRST = 107,
    MOUSE_LEFT = 107,
    MOUSE_RIGHT = 108,
    MOUSE_MIDDLE = 109,
    MOUSE_4 = 110,
    MOUSE_5 = 111,
    MOUSE_WHEEL_UP = 112,
    MOUSE_WHEEL_DOWN = 113,
    MOUSE_LAST = 113,
    MOUSE_COUNT = 7,
    BUTTON_CODE_LAST = 1042,
    BUTTON_CODE_COUNT = 1043,
};
