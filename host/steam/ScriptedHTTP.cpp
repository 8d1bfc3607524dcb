// The scripted Steam HTTP client of the tests.
#include <strings.h>

#include <algorithm>
#include <cstring>

#include "standin/Steam.h"
#include "standin/SteamHTTP.h"
#include "standin/Tier0Control.h"

namespace StandIn
{
namespace Steam
{
namespace
{
// Plays the Steam HTTP interface from memory: requests are recorded and the test supplies each
// response. A request moves from CreateRequest through the setters and SendRequest to Complete,
// which stores the response and queues the call result that RunCallbacks later hands to the
// receiver. The response getters answer only between Complete and ReleaseRequest. Released
// requests stay in m_Requests until Reset, so Find can still show them.
const char* Text(const char* text)
{
    return text ? text : "(null)";
}
} // namespace

// Treats a released request like an unknown handle, so the setters and getters refuse both. Find
// is the lookup that still sees released ones.
ScriptedHTTP::Request* ScriptedHTTP::Open(HTTPRequestHandle request)
{
    if (request == INVALID_HTTPREQUEST_HANDLE)
        return nullptr;
    for (Request& r : m_Requests)
        if (r.handle == request)
            return r.released ? nullptr : &r;
    return nullptr;
}

ScriptedHTTP::Request* ScriptedHTTP::Answered(HTTPRequestHandle request)
{
    Request* r = Open(request);
    return r && r->completed ? r : nullptr;
}

const std::string* ScriptedHTTP::HeaderValue(Request& request, const char* name)
{
    if (!name)
        return nullptr;
    // Names match without regard to case and the first match wins: with "ETag" stored, a query for
    // "etag" finds it.
    for (const auto& header : request.response.headers)
        if (strcasecmp(header.first.c_str(), name) == 0)
            return &header.second;
    return nullptr;
}

HTTPRequestHandle ScriptedHTTP::CreateRequest(EHTTPMethod method, const char* absoluteURL)
{
    LogCallf("steamhttp.CreateRequest(%d,%s)", int(method), Text(absoluteURL));
    Request r;
    r.method = int(method);
    r.url = absoluteURL ? absoluteURL : "";
    const bool valid = !failCreate && method >= k_EHTTPMethodGET && method <= k_EHTTPMethodPATCH && !r.url.empty();
    // Only a valid request uses up a handle. A refused one is recorded too, marked released so
    // that it is not counted as open.
    if (valid)
        r.handle = m_NextHandle++;
    else
        r.released = true;
    m_Requests.push_back(std::move(r));
    return m_Requests.back().handle;
}

bool ScriptedHTTP::SetHeader(HTTPRequestHandle request, const char* name, const char* value)
{
    LogCallf("steamhttp.SetHeader(%u,%s,%s)", request, Text(name), Text(value));
    Request* r = Open(request);
    if (!r || !name || !value)
        return false;
    r->headers.emplace_back(name, value);
    return true;
}

bool ScriptedHTTP::SetParameter(HTTPRequestHandle request, const char* name, const char* value)
{
    LogCallf("steamhttp.SetParameter(%u,%s,%s)", request, Text(name), Text(value));
    Request* r = Open(request);
    if (!r || !name || !value)
        return false;
    r->parameters.emplace_back(name, value);
    return true;
}

bool ScriptedHTTP::SetTimeout(HTTPRequestHandle request, uint32_t seconds)
{
    LogCallf("steamhttp.SetTimeout(%u,%u)", request, seconds);
    Request* r = Open(request);
    if (!r)
        return false;
    r->timeout = seconds;
    return true;
}

bool ScriptedHTTP::SetRawBody(HTTPRequestHandle request, const char* contentType, const uint8_t* body, uint32_t length)
{
    LogCallf("steamhttp.SetRawBody(%u,%s,%u)", request, Text(contentType), length);
    Request* r = Open(request);
    // A null body is accepted only with length 0. The bytes are copied by length, so embedded
    // zeros survive.
    if (!r || !contentType || (!body && length))
        return false;
    r->hasBody = true;
    r->bodyType = contentType;
    r->body.assign(reinterpret_cast<const char*>(body), length);
    return true;
}

bool ScriptedHTTP::SendRequest(HTTPRequestHandle request, SteamAPICall_t* call)
{
    LogCallf("steamhttp.SendRequest(%u)", request);
    Request* r = Open(request);
    // A request is sent at most once. With failSend set it stays unsent and *call is untouched, so
    // it can be sent again once the flag is cleared.
    if (!r || r->sent || failSend)
        return false;
    r->sent = true;
    r->call = NewCall();
    if (call)
        *call = r->call;
    return true;
}

bool ScriptedHTTP::GetRequestWasTimedOut(HTTPRequestHandle request, bool* timedOut)
{
    LogCallf("steamhttp.GetRequestWasTimedOut(%u)", request);
    Request* r = Answered(request);
    if (!r || !timedOut)
        return false;
    *timedOut = r->response.timedOut;
    return true;
}

// The size counts the terminating zero: the value "abc" reports 4, and GetResponseHeaderValue then
// needs a buffer of at least 4 bytes.
bool ScriptedHTTP::GetResponseHeaderSize(HTTPRequestHandle request, const char* name, uint32_t* size)
{
    Request* r = Answered(request);
    const std::string* value = r ? HeaderValue(*r, name) : nullptr;
    if (!value || !size)
        return false;
    *size = uint32_t(value->size() + 1);
    return true;
}

bool ScriptedHTTP::GetResponseHeaderValue(HTTPRequestHandle request, const char* name, uint8_t* buffer, uint32_t size)
{
    Request* r = Answered(request);
    const std::string* value = r ? HeaderValue(*r, name) : nullptr;
    if (!value || !buffer || size < value->size() + 1)
        return false;
    memcpy(buffer, value->c_str(), value->size() + 1);
    return true;
}

bool ScriptedHTTP::GetResponseBodySize(HTTPRequestHandle request, uint32_t* size)
{
    LogCallf("steamhttp.GetResponseBodySize(%u)", request);
    Request* r = Answered(request);
    if (!r || !size)
        return false;
    *size = uint32_t(r->response.body.size());
    return true;
}

bool ScriptedHTTP::GetResponseBodyData(HTTPRequestHandle request, uint8_t* buffer, uint32_t size)
{
    LogCallf("steamhttp.GetResponseBodyData(%u,%u)", request, size);
    Request* r = Answered(request);
    // Asking for less than the body copies a prefix; asking for more fails and copies nothing. For
    // a 10-byte body, 4 succeeds and 11 fails.
    if (!r || (!buffer && size) || size > r->response.body.size())
        return false;
    if (size)
        memcpy(buffer, r->response.body.data(), size);
    return true;
}

bool ScriptedHTTP::ReleaseRequest(HTTPRequestHandle request)
{
    LogCallf("steamhttp.ReleaseRequest(%u)", request);
    Request* r = Open(request);
    if (!r)
        return false;
    // Marked, not erased. A release before Complete makes Complete return false, so no result is
    // queued for that call.
    r->released = true;
    return true;
}

bool ScriptedHTTP::Complete(HTTPRequestHandle request, const HTTPResponse& response)
{
    Request* r = Open(request);
    if (!r || !r->sent || r->completed)
        return false;
    // Stored before the result is queued, so the getters already answer when the receiver runs.
    r->completed = true;
    r->response = response;
    HTTPRequestCompleted_t done{};
    done.m_hRequest = request;
    // The status plays no part: a 404 with successful set and neither failure flag still counts as
    // a successful request.
    done.m_bRequestSuccessful = response.successful && !response.ioFailure && !response.timedOut;
    done.m_eStatusCode = response.status;
    done.m_unBodySize = uint32_t(response.body.size());
    // CompleteCall copies the block, so the local may go out of scope before the delivery.
    CompleteCall(r->call, &done, sizeof(done), response.ioFailure);
    return true;
}

const ScriptedHTTP::Request* ScriptedHTTP::Find(HTTPRequestHandle request) const
{
    if (request == INVALID_HTTPREQUEST_HANDLE)
        return nullptr;
    for (const Request& r : m_Requests)
        if (r.handle == request)
            return &r;
    return nullptr;
}

const ScriptedHTTP::Request* ScriptedHTTP::Last() const
{
    return m_Requests.empty() ? nullptr : &m_Requests.back();
}

int ScriptedHTTP::OpenCount() const
{
    return int(std::count_if(m_Requests.begin(), m_Requests.end(),
                             [](const Request& r) { return r.handle != INVALID_HTTPREQUEST_HANDLE && !r.released; }));
}

void ScriptedHTTP::Reset()
{
    // m_NextHandle keeps counting, so a handle from before the reset does not match a later
    // request.
    m_Requests.clear();
    failCreate = false;
    failSend = false;
}

ScriptedHTTP& ScriptedSteamHTTP()
{
    // Built on first use, which lets initialisers in other source files call this, and never
    // destroyed.
    static ScriptedHTTP* http = new ScriptedHTTP;
    return *http;
}
} // namespace Steam
} // namespace StandIn
