// The text of a Steam result code, as the Workshop warnings show it.
#pragma once

#include <string>

std::string SteamErrorText(int code);
