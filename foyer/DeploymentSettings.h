// Settings that the deployment supplies. This repository's values are
// placeholders that a deployment replaces in DeploymentSettings.cpp.
#pragma once

#include <cstddef>

// Lower-case fragments of known malicious endpoints; an HTTP request whose
// URL contains one anywhere is refused.
extern const char* const g_MaliciousUrlFragments[];
extern const size_t g_MaliciousUrlFragmentCount;

#include <cstdint>

// The game's app id in the Steam store (the Workshop's creator and consumer app).
extern const uint32_t g_StoreAppId;
// The host of Steam's community site (Workshop pages in the overlay).
extern const char* const g_CommunityHost;
