// Steam's HTTP client: requests are made, configured and sent; completion
// arrives as the call result HTTPRequestCompleted_t on the main thread; the
// response is then read and the request released.
#pragma once

#include <cstdint>

#include "steam/steamtypes.h"

typedef uint32_t HTTPRequestHandle;
constexpr HTTPRequestHandle INVALID_HTTPREQUEST_HANDLE = 0;

enum EHTTPMethod : int
{
    k_EHTTPMethodInvalid = 0,
    k_EHTTPMethodGET = 1,
    k_EHTTPMethodHEAD = 2,
    k_EHTTPMethodPOST = 3,
    k_EHTTPMethodPUT = 4,
    k_EHTTPMethodDELETE = 5,
    k_EHTTPMethodOPTIONS = 6,
    k_EHTTPMethodPATCH = 7,
};

// Call result of SendRequest.
struct HTTPRequestCompleted_t
{
    enum { k_iCallback = 2101 };

    HTTPRequestHandle m_hRequest;
    uint64_t m_ulContextValue;
    // False when no response arrived (connection failure, timeout, refused).
    bool m_bRequestSuccessful;
    // The response's HTTP status code (0 without a response).
    int m_eStatusCode;
    uint32_t m_unBodySize;
};

class ISteamHTTP
{
public:
    // A new request; INVALID_HTTPREQUEST_HANDLE for an invalid method
    // (k_EHTTPMethodInvalid included) or URL.
    virtual HTTPRequestHandle CreateRequest(EHTTPMethod method, const char* absoluteURL) = 0;
    virtual bool SetHeader(HTTPRequestHandle request, const char* name, const char* value) = 0;
    // A query parameter (GET, HEAD, DELETE, OPTIONS) or form field (others).
    virtual bool SetParameter(HTTPRequestHandle request, const char* name, const char* value) = 0;
    // Seconds without network activity after which the request times out.
    virtual bool SetTimeout(HTTPRequestHandle request, uint32_t seconds) = 0;
    // The raw body and its content type (replaces any form fields).
    virtual bool SetRawBody(HTTPRequestHandle request, const char* contentType, const uint8_t* body, uint32_t length) = 0;
    // Starts the request; *call receives the call handle of its completion.
    virtual bool SendRequest(HTTPRequestHandle request, SteamAPICall_t* call) = 0;
    virtual bool GetRequestWasTimedOut(HTTPRequestHandle request, bool* timedOut) = 0;
    // Size of a response header's value including its terminating zero;
    // false when the response has no such header (names compare ignoring case).
    virtual bool GetResponseHeaderSize(HTTPRequestHandle request, const char* name, uint32_t* size) = 0;
    // Copies the value and its terminating zero; false when the buffer is too small.
    virtual bool GetResponseHeaderValue(HTTPRequestHandle request, const char* name, uint8_t* buffer, uint32_t size) = 0;
    virtual bool GetResponseBodySize(HTTPRequestHandle request, uint32_t* size) = 0;
    // Copies exactly size bytes of the body; false when the body is shorter.
    virtual bool GetResponseBodyData(HTTPRequestHandle request, uint8_t* buffer, uint32_t size) = 0;
    // Frees the request; one still in flight is abandoned and completes never.
    virtual bool ReleaseRequest(HTTPRequestHandle request) = 0;

protected:
    ~ISteamHTTP() = default;
};

// The Steamworks context accessor (the same object as the host services' one).
S_API ISteamHTTP* SteamHTTP();
