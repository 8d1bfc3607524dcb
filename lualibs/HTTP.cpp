// The global function HTTP(request): one HTTP or HTTPS request described by
// a script table, made through Steam's HTTP client after the refusal rules
// (switched off, no client, empty or non-HTTP URL, a known malicious
// endpoint, a local or private host). Completion calls the table's success
// or failed function, unless the menu state was closed in between.
#include "lualibs/HTTP.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Vantor/String/String.h"
#include "foyer/Globals.h"
#include "foyer/LuaGeneration.h"
#include "lua/LuaNumber.h"
#include "lua/LuaObject.h"
#include "lua/LuaUser.h"
#include "lualibs/HTTPRules.h"
#include "services/ISharedServices.h"
#include "steam/steam_api.h"
#include "tier0/icommandline.h"

namespace
{
// The response headers handed to scripts; no other header reaches them.
const char* const kResponseHeaderNames[] = {
    "Connection", "Content-Encoding", "Content-Type", "Date", "Server", "Transfer-Encoding", "Vary",
    "Cache-Control", "Expires", "Get-Dictionary", "Status", "Version", "Pragma", "Set-Cookie", "X-Powered-By",
    "X-UA-Compatible", "Age", "Allow", "Last-Modified", "Location", "Refresh", "Warning", "Via",
    "Access-Control-Allow-Origin", "Accept-Ranges", "Content-Range", "Content-Location", "Content-MD5",
    "Content-Length", "Retry-After", "X-RateLimit-Limit", "X-RateLimit-Remaining", "X-RateLimit-Reset",
    "X-Rate-Limit-Limit", "X-Rate-Limit-Remaining", "X-Rate-Limit-Reset", "ETag",
};
// A forgotten comma would join two neighbouring names into one string and leave 36 entries, which
// stops the build here. Change the number together with the list.
static_assert(sizeof(kResponseHeaderNames) / sizeof(kResponseHeaderNames[0]) == 37);

// Used when the table has no type; a type given as an empty string is kept and makes SetBody fail.
const char* const kDefaultBodyType = "text/plain; charset=utf-8";

// The order of the list must follow Steam's enum, which starts at 1 for GET: "PUT" is lowercased,
// found at index 3 and becomes 4. An unknown name gives the invalid method.
EHTTPMethod MethodFromName(std::string name)
{
    Vantor::String::ToLower(name);
    static const char* const kMethods[] = {"get", "head", "post", "put", "delete", "options", "patch"};
    for (int i = 0; i < 7; ++i)
        if (name == kMethods[i])
            return EHTTPMethod(i + 1);
    return k_EHTTPMethodInvalid;
}

// A missing timeout means 60 seconds, 0 or less becomes 1, and 7200 becomes 3600. The lower bound
// is applied before the cast, since a negative number would turn into a huge unsigned one.
uint32_t ClampedTimeout(CLuaObject& table)
{
    const int seconds = LuaNumberToInt(table.GetMemberDouble("timeout", 60.0));
    return seconds <= 0 ? 1u : seconds > 3600 ? 3600u : uint32_t(seconds);
}

// Calls table[name](args pushed by pushArgs) when it is a function.
template <class PushArgs>
void CallTableFunction(CLuaObject& table, const char* name, PushArgs pushArgs)
{
    // Without a menu state there is nobody to call, so the call is dropped silently.
    ILuaRuntime* lua = g_pMenuLua;
    if (!lua || !table.IsTable())
        return;
    table.Push();
    lua->GetField(-1, name);
    if (lua->TypeAt(-1) != LuaType_Function)
    {
        // Takes off both the field and the table, so the stack is as it was before.
        lua->Pop(2);
        return;
    }
    // pushArgs must return exactly the number of values it pushed. Call consumes them with the
    // function, which leaves only the table for the last Pop.
    const int count = pushArgs(lua);
    lua->Call(count, 0);
    lua->Pop(1);
}

void CallFailed(CLuaObject& table, const char* reason)
{
    CallTableFunction(table, "failed", [reason](ILuaRuntime* lua) {
        lua->PushString(reason);
        return 1;
    });
}

class CLuaHTTPRequest;
// Every live request, so Shutdown can release those still in flight.
std::set<CLuaHTTPRequest*> g_HTTPRequests;

// Lives on the heap and frees itself, which is why the destructor is private. GlobalHTTP creates
// it and runs the URL checks, then Send arms the call result. From then on OnRequestCompleted ends
// its life; if nothing was sent, the Owner in GlobalHTTP does, and ReleaseHTTPRequests ends those
// left over.
class CLuaHTTPRequest
{
public:
    // The URL is copied once, so the text that GlobalHTTP checks is the same text that Send
    // requests. Registration comes last, so an exception while reading the URL leaves no pointer
    // to a half-built object in the set.
    CLuaHTTPRequest(ISteamHTTP* http, int tablePosition)
        : m_pHTTP(http), m_Table(tablePosition, LuaType_Table)
    {
        m_strURL = m_Table.GetMemberString("url", "");
        g_HTTPRequests.insert(this);
    }
    // The set and the call result hold this object's address, so a copy would be known to neither.
    CLuaHTTPRequest(const CLuaHTTPRequest&) = delete;
    CLuaHTTPRequest& operator=(const CLuaHTTPRequest&) = delete;

    // Releases the Steam request, unregisters the call result, frees itself.
    void Destroy()
    {
        if (m_hRequest != INVALID_HTTPREQUEST_HANDLE)
            m_pHTTP->ReleaseRequest(m_hRequest);
        m_hRequest = INVALID_HTTPREQUEST_HANDLE;
        // Once cancelled, Steam can no longer call OnRequestCompleted on the freed object.
        m_CallResult.Cancel();
        g_HTTPRequests.erase(this);
        // No member may be used after this, so callers make Destroy their last step.
        delete this;
    }

    void Fail(const char* reason) { CallFailed(m_Table, reason); }

    const std::string& URL() const { return m_strURL; }
    // True only between a successful Send and the completion; Owner relies on this to decide who
    // frees the request.
    bool InFlight() const { return m_CallResult.IsActive(); }

    // Every early return has already called the failed function and leaves the call result unset,
    // so InFlight stays false and Owner frees the request.
    void Send()
    {
        const EHTTPMethod method = MethodFromName(m_Table.GetMemberString("method", "get"));
        m_hRequest = m_pHTTP->CreateRequest(method, m_strURL.c_str());
        if (m_hRequest == INVALID_HTTPREQUEST_HANDLE)
            return Fail("invalid request");

        // The setters' results are not looked at, so a pair that Steam rejects does not stop the
        // request.
        SetPairs("headers", &ISteamHTTP::SetHeader);
        SetPairs("parameters", &ISteamHTTP::SetParameter);

        const std::string type = m_Table.GetMemberString("type", kDefaultBodyType);
        m_pHTTP->SetTimeout(m_hRequest, ClampedTimeout(m_Table));

        if (!SetBody(type))
            return;

        SteamAPICall_t call = k_uAPICallInvalid;
        if (!m_pHTTP->SendRequest(m_hRequest, &call))
            return Fail("invalid request");
        // Must follow a successful SendRequest, which fills in call. From here the request
        // outlives GlobalHTTP.
        m_CallResult.Set(call, this, &CLuaHTTPRequest::OnRequestCompleted);
    }

private:
    ~CLuaHTTPRequest() = default;

    // Each pair of the member table whose key and value are both strings.
    void SetPairs(const char* member, bool (ISteamHTTP::*set)(HTTPRequestHandle, const char*, const char*))
    {
        ILuaRuntime* lua = g_pMenuLua;
        m_Table.Push();
        lua->GetField(-1, member);
        if (lua->TypeAt(-1) == LuaType_Table)
        {
            // An absolute position, because the keys and values pushed during the loop would shift
            // a relative one.
            const int pairs = lua->GetTop();
            lua->PushNil();
            while (lua->Next(pairs))
            {
                // The types are tested before ToString, as Lua converts a number in place and a
                // changed key would break the traversal. A numeric value such as 5 is therefore
                // skipped and not sent as "5".
                if (lua->TypeAt(-2) == LuaType_String && lua->TypeAt(-1) == LuaType_String)
                {
                    const std::string key = lua->ToString(-2);
                    const std::string value = lua->ToString(-1);
                    (m_pHTTP->*set)(m_hRequest, key.c_str(), value.c_str());
                }
                // Removes the value but leaves the key, which Next needs to find the following
                // pair.
                lua->Pop(1);
            }
        }
        lua->Pop(2);
    }

    // A string body with its type; false when the request has ended.
    bool SetBody(const std::string& type)
    {
        ILuaRuntime* lua = g_pMenuLua;
        m_Table.Push();
        lua->GetField(-1, "body");
        // A missing body is no error: the request goes out without one.
        if (lua->TypeAt(-1) != LuaType_String)
        {
            lua->Pop(2);
            return true;
        }
        size_t length = 0;
        const char* bytes = lua->ToString(-1, &length);
        if (type.empty())
        {
            lua->Pop(2);
            Fail("invalid body content type");
            return false;
        }
        // The size test comes before the cast, which would turn a length of 4294967296 into 0. The
        // string stays on the stack until Steam has taken the bytes, since the pointer belongs to
        // it.
        const bool set = length <= UINT32_MAX &&
                         m_pHTTP->SetRawBody(m_hRequest, type.c_str(), reinterpret_cast<const uint8_t*>(bytes),
                                             uint32_t(length));
        lua->Pop(2);
        if (!set)
        {
            Fail("invalid request");
            return false;
        }
        return true;
    }

    // The callbacks are skipped when the menu state has changed since the request was made, but
    // the request is freed either way. Destroy comes last because it deletes this object.
    void OnRequestCompleted(HTTPRequestCompleted_t* result, bool ioFailure)
    {
        if (m_Generation.IsCurrent())
            Complete(*result, ioFailure);
        Destroy();
    }

    // An HTTP error status still counts as a response, so a 404 calls success with the code 404.
    // The failed function is for requests that got no usable answer.
    void Complete(const HTTPRequestCompleted_t& result, bool ioFailure)
    {
        // Tested first, as the result's fields mean nothing after an I/O failure.
        if (ioFailure)
            return Fail("error");
        if (!result.m_bRequestSuccessful)
        {
            bool timedOut = false;
            m_pHTTP->GetRequestWasTimedOut(m_hRequest, &timedOut);
            return Fail(timedOut ? "timeout" : "unsuccessful");
        }

        // Everything the scripts get is copied out of Steam first.
        std::vector<std::pair<const char*, std::string>> headers;
        for (const char* name : kResponseHeaderNames)
        {
            uint32_t size = 0;
            // A header the server did not send is left out, so the script finds nil under its
            // name.
            if (!m_pHTTP->GetResponseHeaderSize(m_hRequest, name, &size) || size == 0)
                continue;
            std::vector<uint8_t> value(size);
            if (!m_pHTTP->GetResponseHeaderValue(m_hRequest, name, value.data(), size))
                continue;
            const char* text = reinterpret_cast<const char*>(value.data());
            // strnlen stops at the terminator, or at size if there is none, so the copy never runs
            // past the buffer.
            headers.emplace_back(name, std::string(text, strnlen(text, size)));
        }
        std::string body;
        uint32_t size = 0;
        if (m_pHTTP->GetResponseBodySize(m_hRequest, &size) && size > 0)
        {
            body.resize(size);
            // If the copy fails, the script gets an empty body and not a run of zero bytes of the
            // announced size.
            if (!m_pHTTP->GetResponseBodyData(m_hRequest, reinterpret_cast<uint8_t*>(body.data()), size))
                body.clear();
        }
        const int code = result.m_eStatusCode;

        // The function receives the status code, the body and the header table, in that order. The
        // body is pushed with its length, so binary data with zero bytes arrives whole.
        CallTableFunction(m_Table, "success", [&](ILuaRuntime* lua) {
            lua->PushNumber(code);
            lua->PushString(body.empty() ? "" : body.data(), body.size());
            lua->CreateTable(0, int(headers.size()));
            for (const auto& header : headers)
            {
                lua->PushString(header.first);
                lua->PushString(header.second.c_str(), header.second.size());
                lua->SetTable(-3);
            }
            return 3;
        });
    }

    // Set when the object is built, so it marks the menu state that made the request.
    LuaGenerationStamp m_Generation;
    HTTPRequestHandle m_hRequest = INVALID_HTTPREQUEST_HANDLE;
    ISteamHTTP* m_pHTTP;
    CLuaObject m_Table;
    std::string m_strURL;
    CCallResult<CLuaHTTPRequest, HTTPRequestCompleted_t> m_CallResult;
};

// Returns false only when HTTP is switched off or there is no client. In all other cases it
// returns true, even if the request was refused, and the script learns of the refusal through its
// failed function.
int GlobalHTTP(ILuaRuntime* lua)
{
    if (lua->TypeAt(1) != LuaType_Table)
        lua->TypeError("table", 1);

    // Tested before a request object or the Steam client is involved, so a temporary wrapper
    // around the table is enough to call failed.
    if (CommandLine()->FindParm("-disablehttp"))
    {
        CLuaObject table(1, LuaType_Table);
        const std::string url = table.GetMemberString("url", "");
        CallFailed(table, "HTTP is disabled by -disablehttp");
        lua->ReportErrorFormatted("HTTP function blocked by -disablehttp launch parameter. URL: %s\n",
                                  HTTPRules::UrlForReport(url).c_str());
        lua->PushBoolean(false);
        return 1;
    }

    ISteamHTTP* http = g_pSharedServices ? g_pSharedServices->GetSteamHTTP() : nullptr;
    // Unlike the other refusals, this one does not call failed; the script sees only false.
    if (!http)
    {
        lua->ReportErrorFormatted("HTTP failed - ISteamHTTP isn't available!\n");
        lua->PushBoolean(false);
        return 1;
    }

    // The request lives on only when it was sent; every other path (a
    // refusal, a Steam failure, a script error raised while reading the
    // table) frees it here.
    struct Owner
    {
        CLuaHTTPRequest* request;
        ~Owner()
        {
            // A sent request must survive this scope, as Steam will report to it later.
            if (!request->InFlight())
                request->Destroy();
        }
    } owner{new CLuaHTTPRequest(http, 1)};
    CLuaHTTPRequest* request = owner.request;
    // The reference points into the request, so it holds only until owner goes out of scope.
    const std::string& url = request->URL();
    if (url.empty())
        request->Fail("invalid url");
    else if (!Vantor::String::StartsWith(url, "http://") && !Vantor::String::StartsWith(url, "https://"))
        request->Fail("invalid url format");
    else if (HTTPRules::IsKnownMaliciousUrl(url))
    {
        lua->ReportErrorFormatted("Attempted request to known malicious code endpoint '%s'! Blocking!",
                                  HTTPRules::UrlForReport(url).c_str());
        request->Fail("malicious url");
    }
    else if (HTTPRules::IsLocalResourceUrl(url))
        request->Fail("requests to local resources are not allowed");
    else
        request->Send();
    lua->PushBoolean(true);
    return 1;
}
LUA_GLOBAL_FUNCTION(HTTP, GlobalHTTP);
} // namespace

// Ends the requests without calling success or failed. It starts from begin() each time because
// Destroy erases the element, which would leave a running iterator invalid.
void ReleaseHTTPRequests()
{
    // Destroy removes the request from the set.
    while (!g_HTTPRequests.empty())
        (*g_HTTPRequests.begin())->Destroy();
}
