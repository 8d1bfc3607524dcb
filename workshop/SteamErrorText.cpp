/*
 * Turns a Steam result code into fixed English text through one switch, with the bare number as
 * the answer for a code the switch lacks.
 */
#include "workshop/SteamErrorText.h"

#include <cstdio>

std::string SteamErrorText(int code)
{
    switch (code)
    {
    case 1: return "OK";
    case 2: return "Generic failure";
    case 3: return "No internet connection";
    case 6: return "Logged in elsewhere";
    case 8: return "Invalid parameter (Weird symbols in name/descrption?)";
    case 9: return "File not found";
    case 10: return "Method is busy";
    case 15: return "Access denied (Item hidden/banned?)";
    case 16: return "Timed out";
    case 17: return "Item/user is banned";
    case 18: return "Account not found";
    case 20: return "Service unavailable";
    case 21: return "Not logged on";
    case 24: return "Insufficient privilege";
    case 25: return "Limit exceeded";
    case 34: return "Log on session replaced (Your GSLT is used elsewhere)";
    case 37: return "Input/output failure";
    case 51: return "Operation suspended";
    case 52: return "Operation cancelled";
    case 54: return "Disk drive full";
    case 86: return "Item(GSLT?) deleted";
    case 93: return "Time is not synched";
    case 102: return "GSL token banned";
    case 103: return "GS owner denied";
    case 106: return "GSL token expired";
    case 112: return "Limited user account";
    }
    // The words take 17 characters, an int at most 11 with its sign, and the terminator 1: 29 in
    // all, so 32 is enough. Code 5 gives "Steam error code 5".
    char text[32];
    snprintf(text, sizeof(text), "Steam error code %d", code);
    // The returned string copies the text before the local array goes out of scope.
    return text;
}
