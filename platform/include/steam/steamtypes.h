// Basic Steamworks types.
#pragma once

#include <cstdint>

// C linkage leaves names unmangled, so functions declared with this cannot be overloaded.
#define S_API extern "C" __attribute__((visibility("default")))
#define S_CLASS_API __attribute__((visibility("default")))

typedef uint64_t SteamAPICall_t;
// CCallResult returns to this value before running its handler, so the handler can Set a new call
// without cancelling the finished one.
constexpr SteamAPICall_t k_uAPICallInvalid = 0;
typedef uint32_t AppId_t;
typedef uint32_t AccountID_t;
typedef uint64_t PublishedFileId_t;
typedef uint64_t UGCHandle_t;

// The fixed int base lets a variable hold codes not listed here, such as 4.
enum EResult : int
{
    k_EResultNone = 0,
    k_EResultOK = 1,
    k_EResultFail = 2,
    k_EResultNoConnection = 3,
    k_EResultInvalidParam = 8,
    k_EResultFileNotFound = 9,
    k_EResultBusy = 10,
    k_EResultAccessDenied = 15,
    k_EResultTimeout = 16,
    k_EResultIOFailure = 37,
};

// A Steam account id.
class CSteamID
{
public:
    constexpr CSteamID() = default;
    constexpr explicit CSteamID(uint64_t id) : m_id(id) {}
    constexpr uint64_t ConvertToUint64() const { return m_id; }
    // Only zero fails; the id's bits are not examined.
    constexpr bool IsValid() const { return m_id != 0; }
    constexpr bool operator==(const CSteamID&) const = default;

private:
    uint64_t m_id = 0;
};
