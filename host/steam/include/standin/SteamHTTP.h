// Controls of the stand-in Steam HTTP client (libsteam_api.so). Two forms
// behind ISteamHTTP:
// - ScriptedHTTP (tests): records every call, fails on request, and
//   completes a chosen request with a scripted response; the completion is
//   delivered by the next Steam pump.
// - The real form (foyer-host): HTTP and HTTPS through libcurl on a worker
//   thread, completion delivered through the Steam pump on the main thread.
//   It follows no redirect and honours the timeout. Host names can be mapped
//   to a port on 127.0.0.1; with OnlyMappedHosts, nothing else is reached and
//   no name is resolved. Without it, connections to loopback, private and
//   link-local addresses are refused unless they come from the map.
// Module code never uses this.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "steam/isteamhttp.h"

namespace StandIn
{
namespace Steam
{
typedef std::vector<std::pair<std::string, std::string>> HTTPPairs;

struct HTTPResponse
{
    bool ioFailure = false;
    bool successful = true;
    bool timedOut = false;
    int status = 200;
    HTTPPairs headers;
    std::string body;
};

class S_CLASS_API ScriptedHTTP final : public ISteamHTTP
{
public:
    struct Request
    {
        HTTPRequestHandle handle = INVALID_HTTPREQUEST_HANDLE;
        int method = 0;
        std::string url;
        HTTPPairs headers;
        HTTPPairs parameters;
        int64_t timeout = -1;       // -1: never set
        bool hasBody = false;
        std::string bodyType;
        std::string body;
        bool sent = false;
        SteamAPICall_t call = k_uAPICallInvalid;
        bool completed = false;
        bool released = false;
        HTTPResponse response;
    };

    HTTPRequestHandle CreateRequest(EHTTPMethod method, const char* absoluteURL) override;
    bool SetHeader(HTTPRequestHandle request, const char* name, const char* value) override;
    bool SetParameter(HTTPRequestHandle request, const char* name, const char* value) override;
    bool SetTimeout(HTTPRequestHandle request, uint32_t seconds) override;
    bool SetRawBody(HTTPRequestHandle request, const char* contentType, const uint8_t* body, uint32_t length) override;
    bool SendRequest(HTTPRequestHandle request, SteamAPICall_t* call) override;
    bool GetRequestWasTimedOut(HTTPRequestHandle request, bool* timedOut) override;
    bool GetResponseHeaderSize(HTTPRequestHandle request, const char* name, uint32_t* size) override;
    bool GetResponseHeaderValue(HTTPRequestHandle request, const char* name, uint8_t* buffer, uint32_t size) override;
    bool GetResponseBodySize(HTTPRequestHandle request, uint32_t* size) override;
    bool GetResponseBodyData(HTTPRequestHandle request, uint8_t* buffer, uint32_t size) override;
    bool ReleaseRequest(HTTPRequestHandle request) override;

    // Queues the completion of a sent, unreleased request (false otherwise);
    // the next pump delivers it.
    bool Complete(HTTPRequestHandle request, const HTTPResponse& response);
    // The request of a handle, or null.
    const Request* Find(HTTPRequestHandle request) const;
    // The last request made, or null.
    const Request* Last() const;
    // Every CreateRequest call, refused ones included (handle 0).
    const std::vector<Request>& Requests() const { return m_Requests; }
    int CreateCalls() const { return int(m_Requests.size()); }
    // Requests created and not released.
    int OpenCount() const;
    // Forgets every request and clears the failure switches.
    void Reset();

    bool failCreate = false;
    bool failSend = false;

private:
    Request* Open(HTTPRequestHandle request);
    // Open and completed.
    Request* Answered(HTTPRequestHandle request);
    const std::string* HeaderValue(Request& request, const char* name);

    std::vector<Request> m_Requests;
    HTTPRequestHandle m_NextHandle = 1;
};

// The scripted client (one per process).
S_CLASS_API ScriptedHTTP& ScriptedSteamHTTP();
// The libcurl client (one per process; its worker starts on first send).
S_CLASS_API ISteamHTTP* RealSteamHTTP();
// Which client the context accessor SteamHTTP() answers (null: none). The
// scripted one by default.
S_CLASS_API void SetSteamHTTP(ISteamHTTP* http);

// Real client: requests to host name (any port) go to 127.0.0.1:port.
S_CLASS_API void MapHTTPHost(const std::string& name, int port);
S_CLASS_API void ClearHTTPHosts();
// Real client: only mapped names are reached; everything else fails at once.
S_CLASS_API void SetOnlyMappedHosts(bool only);
// Real client: requests not yet completed and not released.
S_CLASS_API int RealHTTPInFlight();
} // namespace Steam
} // namespace StandIn
