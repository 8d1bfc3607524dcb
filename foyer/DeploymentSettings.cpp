// Settings that the deployment supplies (placeholders in this repository:
// names under the reserved ".invalid" domain, which never resolve).
#include "foyer/DeploymentSettings.h"

const char* const g_MaliciousUrlFragments[] = {
    "malicious-endpoint.invalid",
    "stealer.example.invalid",
    "/payload.invalid/",
};
const size_t g_MaliciousUrlFragmentCount = sizeof(g_MaliciousUrlFragments) / sizeof(g_MaliciousUrlFragments[0]);

const uint32_t g_StoreAppId = 3100460;
const char* const g_CommunityHost = "steamcommunity.com";
