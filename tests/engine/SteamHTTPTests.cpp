// The stand-in Steam HTTP clients: the scripted one the scenario tests drive,
// and the libcurl one of foyer-host against a server inside this process.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../support/LoopbackHttpServer.h"
#include "standin/Steam.h"
#include "standin/SteamHTTP.h"
#include "steam/steam_api.h"

namespace
{
using StandIn::Steam::HTTPResponse;

// Tests two HTTP clients behind the same ISteamHTTP interface: a scripted one whose answers the
// test supplies, and a libcurl one that talks to a loopback server. In both, a request is created,
// configured and sent, and the call handle from SendRequest is then tied to a Completion. The
// answer arrives only while SteamAPI_RunCallbacks runs, which Wait repeats until OnDone has stored
// the result or the time limit passes. Header and Body then read the response through the request
// handle, which works until the request is released.
class Completion
{
public:
    void OnDone(HTTPRequestCompleted_t* result, bool ioFailure)
    {
        done = true;
        io = ioFailure;
        // Copies the whole struct, so the test can read the result after the handler has returned.
        data = *result;
    }
    // Pumps until the completion arrives (or a generous limit passes).
    bool Wait(int limitMs = 10000)
    {
        // The steady clock keeps the limit independent of changes to the system time. A false
        // result means the limit passed without a completion.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (!done && std::chrono::steady_clock::now() < end)
        {
            SteamAPI_RunCallbacks();
            if (!done)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done;
    }

    // Destroying this member ends a registration that is still open, so a Completion that leaves
    // scope early is not called later.
    CCallResult<Completion, HTTPRequestCompleted_t> call;
    bool done = false;
    bool io = false;
    HTTPRequestCompleted_t data{};
};

// Asks for the size first and then fetches into a buffer of that size. The size includes the
// terminating zero, which is dropped: text/x reports 7 and yields 6 characters. The bracketed
// texts let a failed lookup show up in a string comparison.
std::string Header(ISteamHTTP* http, HTTPRequestHandle h, const char* name)
{
    uint32_t size = 0;
    if (!http->GetResponseHeaderSize(h, name, &size) || size == 0)
        return "<none>";
    std::vector<uint8_t> buffer(size);
    if (!http->GetResponseHeaderValue(h, name, buffer.data(), size))
        return "<unreadable>";
    return std::string(reinterpret_cast<const char*>(buffer.data()), size - 1);
}

std::string Body(ISteamHTTP* http, HTTPRequestHandle h)
{
    uint32_t size = 0;
    if (!http->GetResponseBodySize(h, &size))
        return "<none>";
    std::string body(size, '\0');
    if (size && !http->GetResponseBodyData(h, reinterpret_cast<uint8_t*>(body.data()), size))
        return "<unreadable>";
    return body;
}

class ScriptedHTTPTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The scripted client is one shared object, so requests and failure switches from an
        // earlier test would otherwise carry over.
        StandIn::Steam::Reset();
        http.Reset();
    }
    void TearDown() override
    {
        StandIn::Steam::Reset();
        http.Reset();
    }
    StandIn::Steam::ScriptedHTTP& http = StandIn::Steam::ScriptedSteamHTTP();
};

TEST_F(ScriptedHTTPTest, RecordsARequestAndDeliversItsScriptedCompletionAtThePump)
{
    EXPECT_EQ(SteamHTTP(), &http);
    const HTTPRequestHandle h = http.CreateRequest(k_EHTTPMethodPOST, "https://example.org/x");
    ASSERT_NE(h, INVALID_HTTPREQUEST_HANDLE);
    EXPECT_TRUE(http.SetHeader(h, "A", "1"));
    EXPECT_TRUE(http.SetParameter(h, "p", "2"));
    EXPECT_TRUE(http.SetTimeout(h, 30));
    // The zero in the middle proves that the body is taken by length and not as a C string.
    const uint8_t body[] = {'a', 0, 'b'};
    EXPECT_TRUE(http.SetRawBody(h, "application/x", body, 3));
    SteamAPICall_t call = k_uAPICallInvalid;
    ASSERT_TRUE(http.SendRequest(h, &call));
    Completion c;
    // The receiver must be registered before the pump runs, or the completion would find nobody
    // waiting.
    c.call.Set(call, &c, &Completion::OnDone);

    const auto* r = http.Find(h);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->method, 3);
    EXPECT_EQ(r->headers, (StandIn::Steam::HTTPPairs{{"A", "1"}}));
    EXPECT_EQ(r->parameters, (StandIn::Steam::HTTPPairs{{"p", "2"}}));
    EXPECT_EQ(r->timeout, 30);
    EXPECT_EQ(r->body, std::string("a\0b", 3));

    // Nothing answers before completion; completion waits for the pump.
    EXPECT_EQ(Body(&http, h), "<none>");
    HTTPResponse response;
    response.status = 201;
    response.headers = {{"Content-Type", "text/x"}};
    response.body = std::string("z\0z", 3);
    // Complete only queues the answer, so c.done is still false until the callbacks run. A request
    // takes one answer, and the second attempt is refused.
    ASSERT_TRUE(http.Complete(h, response));
    EXPECT_FALSE(http.Complete(h, response));
    EXPECT_FALSE(c.done);
    SteamAPI_RunCallbacks();
    ASSERT_TRUE(c.done);
    EXPECT_FALSE(c.io);
    EXPECT_EQ(c.data.m_hRequest, h);
    EXPECT_TRUE(c.data.m_bRequestSuccessful);
    EXPECT_EQ(c.data.m_eStatusCode, 201);
    // The header was stored as Content-Type, so this lookup also shows that case is ignored.
    EXPECT_EQ(Header(&http, h, "content-type"), "text/x");
    EXPECT_EQ(Header(&http, h, "Server"), "<none>");
    EXPECT_EQ(Body(&http, h), std::string("z\0z", 3));

    // Releasing ends the handle for good: a second release fails and the body that was readable a
    // moment ago is gone.
    EXPECT_TRUE(http.ReleaseRequest(h));
    EXPECT_FALSE(http.ReleaseRequest(h));
    EXPECT_EQ(Body(&http, h), "<none>");
    EXPECT_EQ(http.OpenCount(), 0);
}

TEST_F(ScriptedHTTPTest, RefusesInvalidMethodsAndFailsOnRequest)
{
    EXPECT_EQ(http.CreateRequest(k_EHTTPMethodInvalid, "http://a/"), INVALID_HTTPREQUEST_HANDLE);
    // Method values end at 7, so 8 is the first one past the range.
    EXPECT_EQ(http.CreateRequest(EHTTPMethod(8), "http://a/"), INVALID_HTTPREQUEST_HANDLE);
    http.failCreate = true;
    EXPECT_EQ(http.CreateRequest(k_EHTTPMethodGET, "http://a/"), INVALID_HTTPREQUEST_HANDLE);
    http.failCreate = false;
    http.failSend = true;
    const HTTPRequestHandle h = http.CreateRequest(k_EHTTPMethodGET, "http://a/");
    SteamAPICall_t call = k_uAPICallInvalid;
    EXPECT_FALSE(http.SendRequest(h, &call));
    // Refused attempts count too: two bad methods, one forced failure and one success make 4. The
    // failed send leaves its request open, so one remains for the caller to release.
    EXPECT_EQ(http.CreateCalls(), 4);
    EXPECT_EQ(http.OpenCount(), 1);
}

// ---- the libcurl client ----------------------------------------------------

class RealHTTPTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StandIn::Steam::Reset();
        StandIn::Steam::ClearHTTPHosts();
        // With this restriction a mistyped host fails inside the client instead of reaching a real
        // network.
        StandIn::Steam::SetOnlyMappedHosts(true);
    }
    void TearDown() override
    {
        StandIn::Steam::ClearHTTPHosts();
        StandIn::Steam::Reset();
    }

    // Sends a request and waits for its completion.
    HTTPRequestHandle Send(EHTTPMethod method, const std::string& url, Completion& c,
                           const std::function<void(HTTPRequestHandle)>& configure = nullptr)
    {
        // The returned handle belongs to the caller, who must release it once the response has
        // been read.
        const HTTPRequestHandle h = http->CreateRequest(method, url.c_str());
        EXPECT_NE(h, INVALID_HTTPREQUEST_HANDLE);
        // Headers, parameters, body and timeout have to be in place before the request is sent, so
        // the hook runs here.
        if (configure)
            configure(h);
        SteamAPICall_t call = k_uAPICallInvalid;
        EXPECT_TRUE(http->SendRequest(h, &call));
        // Registering after the send loses nothing, because even a fast answer is only delivered
        // by the pump inside Wait.
        c.call.Set(call, &c, &Completion::OnDone);
        EXPECT_TRUE(c.Wait());
        return h;
    }

    ISteamHTTP* http = StandIn::Steam::RealSteamHTTP();
};

TEST_F(RealHTTPTest, SpeaksHttpToAMappedHostAndReturnsTheResponseByteExact)
{
    // The explicit length keeps the zero byte and the text after it, and matches the
    // Content-Length of 6.
    const std::string body("he\0llo", 6);
    LoopbackHttpServer server("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nX-Extra: 1\r\nContent-Length: 6\r\n"
                              "Connection: close\r\n\r\n" + body);
    ASSERT_GT(server.Port(), 0);
    // Requests for this name go to the loopback port, while the Host header still carries the name
    // from the URL.
    StandIn::Steam::MapHTTPHost("foyer.test", server.Port());

    Completion c;
    const HTTPRequestHandle h = Send(k_EHTTPMethodGET, "http://foyer.test/path?a=1", c, [&](HTTPRequestHandle r) {
        http->SetHeader(r, "X-Token", "abc");
        http->SetParameter(r, "q", "a b");
        http->SetTimeout(r, 5);
    });
    ASSERT_TRUE(c.done);
    EXPECT_TRUE(c.data.m_bRequestSuccessful);
    EXPECT_EQ(c.data.m_eStatusCode, 200);
    EXPECT_EQ(Header(http, h, "Content-Type"), "text/plain");
    EXPECT_EQ(Header(http, h, "x-extra"), "1");
    EXPECT_EQ(Body(http, h), body);
    // Starts as true, so the check passes only if the call really writes false.
    bool timedOut = true;
    EXPECT_TRUE(http->GetRequestWasTimedOut(h, &timedOut));
    EXPECT_FALSE(timedOut);
    EXPECT_TRUE(http->ReleaseRequest(h));

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    // The parameter is appended to the existing query with & and its space becomes %20.
    EXPECT_EQ(requests[0].head.rfind("GET /path?a=1&q=a%20b HTTP/1.1\r\n", 0), 0u) << requests[0].head;
    EXPECT_NE(requests[0].head.find("\r\nX-Token: abc"), std::string::npos);
    EXPECT_NE(requests[0].head.find("\r\nHost: foyer.test"), std::string::npos);
}

TEST_F(RealHTTPTest, SendsARawBodyWithItsTypeAndFollowsNoRedirect)
{
    LoopbackHttpServer server("HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/\r\nContent-Length: 0\r\n"
                              "Connection: close\r\n\r\n");
    StandIn::Steam::MapHTTPHost("foyer.test", server.Port());
    const std::string body("x\0y", 3);
    Completion c;
    const HTTPRequestHandle h = Send(k_EHTTPMethodPUT, "http://foyer.test/up", c, [&](HTTPRequestHandle r) {
        http->SetRawBody(r, "application/octet-stream", reinterpret_cast<const uint8_t*>(body.data()), 3);
    });
    // Success means that a response arrived, whatever its status, so a 302 counts. Following the
    // redirect would have replaced this status and Location.
    EXPECT_TRUE(c.data.m_bRequestSuccessful);
    EXPECT_EQ(c.data.m_eStatusCode, 302);
    EXPECT_EQ(Header(http, h, "Location"), "http://127.0.0.1:1/");
    EXPECT_EQ(Body(http, h), "");
    http->ReleaseRequest(h);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].head.rfind("PUT /up HTTP/1.1\r\n", 0), 0u);
    EXPECT_NE(requests[0].head.find("\r\nContent-Type: application/octet-stream"), std::string::npos);
    EXPECT_EQ(requests[0].body, body);
}

TEST_F(RealHTTPTest, ReachesNothingButMappedHosts)
{
    // A live server is needed here, so that a failure shows a refusal and not merely a closed
    // port.
    LoopbackHttpServer server("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    const std::string direct = "http://127.0.0.1:" + std::to_string(server.Port()) + "/";
    // Only mapped hosts: an unmapped name or address fails without a connection.
    for (const std::string& url : {std::string("http://unmapped.test/"), direct})
    {
        // Each pass needs a new Completion, because done stays true once set and Wait would return
        // at once.
        Completion c;
        const HTTPRequestHandle h = Send(k_EHTTPMethodGET, url, c);
        EXPECT_FALSE(c.data.m_bRequestSuccessful) << url;
        http->ReleaseRequest(h);
    }
    // Without the restriction, internal addresses are still refused unless mapped.
    StandIn::Steam::SetOnlyMappedHosts(false);
    Completion c;
    const HTTPRequestHandle h = Send(k_EHTTPMethodGET, direct, c);
    EXPECT_FALSE(c.data.m_bRequestSuccessful);
    http->ReleaseRequest(h);
    // The failures alone could have other causes. The empty request list shows that nothing was
    // sent to the server.
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(RealHTTPTest, TimesOutASilentServerAndDropsReleasedRequests)
{
    LoopbackHttpServer server("", 2, 15000, true);
    StandIn::Steam::MapHTTPHost("foyer.test", server.Port());
    Completion c;
    // The one-second timeout ends well inside the ten seconds of Wait, so a completion does
    // arrive, marked as failed.
    const HTTPRequestHandle h = Send(k_EHTTPMethodGET, "http://foyer.test/slow", c,
                                     [&](HTTPRequestHandle r) { http->SetTimeout(r, 1); });
    EXPECT_FALSE(c.data.m_bRequestSuccessful);
    bool timedOut = false;
    EXPECT_TRUE(http->GetRequestWasTimedOut(h, &timedOut));
    EXPECT_TRUE(timedOut);
    http->ReleaseRequest(h);

    // A request released while in flight never completes.
    const HTTPRequestHandle second = http->CreateRequest(k_EHTTPMethodGET, "http://foyer.test/never");
    SteamAPICall_t call = k_uAPICallInvalid;
    ASSERT_TRUE(http->SendRequest(second, &call));
    Completion late;
    late.call.Set(call, &late, &Completion::OnDone);
    EXPECT_TRUE(http->ReleaseRequest(second));
    // The receiver stays registered and the pump keeps running for 1.5 seconds, so silence shows
    // that the release dropped the completion. The count below shows that the transfer has ended
    // as well.
    EXPECT_FALSE(late.Wait(1500));
    EXPECT_EQ(StandIn::Steam::RealHTTPInFlight(), 0);
}
} // namespace
