// HTTP(request) through the script API: refusals, sending, completion and
// the generation gate on the scripted Steam HTTP client, and one request
// end to end through the libcurl client against a server in this process.
#include <chrono>
#include <thread>

#include "../support/LoopbackHttpServer.h"
#include "ScriptLibTest.h"
#include "standin/Steam.h"
#include "standin/SteamHTTP.h"
#include "standin/SteamWorkshop.h"

namespace
{
using StandIn::Steam::HTTPResponse;

// Drives the script function HTTP from Lua and checks both ends: the callbacks' text, which Lua
// collects in the global got or in the call log, and the request that the scripted client
// recorded. A request that is sent stays open until Complete gives it an answer, and the tests run
// a host Frame before they look for the callback. Besides the results, the tests follow ownership:
// a request that is refused, finished, outdated or cut off by shutdown must be released and its
// call result unregistered. The last test swaps in the libcurl client and waits for a real answer
// over loopback.
class HTTPTest : public ScriptLibTest
{
protected:
    void SetUp() override
    {
        ScriptLibTest::SetUp();
        // The fixture holds only a reference to the scripted client, so the client outlives a
        // test. Without this reset, requests and counts from the previous test would enter this
        // one's checks.
        fake.Reset();
        // The call results counted here are HTTP's alone: without a Workshop
        // interface the favourites fetch of StartLua does not start.
        StandIn::Steam::SetSteamUGC(nullptr);
    }
    void TearDown() override
    {
        fake.Reset();
        ScriptLibTest::TearDown();
    }

    // The reports made since the last call, as their message texts.
    std::vector<std::string> TakeReports()
    {
        std::vector<std::string> texts;
        for (const LuaErrorReport& report : host->services.reporter.luaErrors)
            texts.push_back(report.message);
        host->services.reporter.luaErrors.clear();
        return texts;
    }

    // Runs HTTP with the table (Lua text) whose success and failed record
    // into the global got; returns what HTTP returned and the callbacks.
    std::string Request(const std::string& table)
    {
        // The callbacks append to got, so a callback that ran twice, or both running, would show
        // in the text. got is read right after HTTP returns, which means that just the callbacks
        // made during the call appear: "true " with nothing after the space is a request that was
        // accepted and is still waiting. The table text is pasted into the Lua source and may
        // bring its own callbacks, which the "or" keeps.
        return host->Eval("(function() got = '' local t = " + table +
                          " t.failed = t.failed or function(r) got = got .. 'failed(' .. r .. ')' end "
                          " t.success = t.success or function(c, b, h) got = got .. 'success(' .. c .. ')' end "
                          " local ok = HTTP(t) return tostring(ok) .. ' ' .. got end)()");
    }

    StandIn::Steam::ScriptedHTTP& fake = StandIn::Steam::ScriptedSteamHTTP();
};

// A refused URL still makes HTTP return true; the script learns of the refusal from failed, which
// runs before HTTP returns. The zero in CreateCalls shows that the URL is judged before a Steam
// request exists, so there is nothing to release.
TEST_F(HTTPTest, RefusedRequestsNeverReachSteam)
{
    Start();
    struct Case
    {
        std::string url;
        const char* outcome;  // HTTP's result and the callbacks
    };
    // The address and host name rules share one reason text. These rows prove that a URL is
    // refused, not which rule refused it.
    const char* local = "true failed(requests to local resources are not allowed)";
    const Case cases[] = {
        {"", "true failed(invalid url)"},
        {"ftp://example.com/", "true failed(invalid url format)"},
        {"HTTPS://example.com/", "true failed(invalid url format)"},
        {"example.com", "true failed(invalid url format)"},
        // the forms the text tests catch
        {"http://localhost/", local},
        {"http://LOCALHOST:8080/x", local},
        {"http://files.localhost/", local},
        {"http://127.0.0.1/", local},
        {"http://127.255.1.2:27015/", local},
        {"http://10.1.2.3/", local},
        {"http://172.16.0.1/", local},
        {"http://172.31.255.254/", local},
        {"http://192.168.1.1/", local},
        {"http://0.0.0.0/", local},
        {"http://0/", local},
        {"http://0x7f000001/", local},
        {"http://[::1]/", local},
        {"https://[2001:db8::1]/", local},
        {"http://2130706433/", local},
        {"http://user@example.com/", local},
        {"https://example.com/go?to=http://10.0.0.5/admin", local},
        // what the text tests alone let through
        {"http://u:p@127.0.0.1/", local},
        {"http://u:p@10.0.0.1/", local},
        {"http://u:p@localhost/", local},
        {"http://u:p@[::1]/", local},
        {"http://a:b@c:d@192.168.0.1/", local},
        {"http://0177.0.0.1/", local},
        {"http://0177.0.1/", local},
        {"http://00.0.0.0/", local},
        {"http://0x7f.1/", local},
        {"http://127.1/", local},
        {"http://169.254.169.254/latest/meta-data/", local},
        {"http://100.64.0.1/", local},
        {"http://100.127.255.255/", local},
        {"http://localhost./", local},
        {"http://files.localhost../", local},
        {"http://%31%32%37.0.0.1/", local},
        {"http://0177.0.0.1#@example.com/", local},
        {"http://0x7f.1?@example.com/", local},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        fake.Reset();
        // The URL goes between single quotes in Lua source, so a row must not contain a quote or a
        // backslash.
        EXPECT_EQ(Request("{url = '" + c.url + "'}"), c.outcome);
        EXPECT_EQ(fake.CreateCalls(), 0);
    }
    // Ordinary refusals are told to the script alone. The reporter stays empty, in contrast to the
    // malicious endpoint further down.
    EXPECT_TRUE(TakeReports().empty());

    // Neither a table nor a request: the argument error; an empty table has
    // no failed function to call.
    EXPECT_EQ(host->Eval("select(2, pcall(HTTP, 'x')):match('table expected, got string') ~= nil"), "true");
    EXPECT_EQ(host->Eval("HTTP({})"), "true");
    EXPECT_EQ(fake.CreateCalls(), 0);

    // A known malicious endpoint is reported, without the query.
    EXPECT_EQ(Request("{url = 'https://Malicious-Endpoint.invalid/x?token=secret#frag'}"), "true failed(malicious url)");
    const auto reports = TakeReports();
    ASSERT_EQ(reports.size(), 1u);
    // The closing quote straight after /x shows that the URL was cut before the question mark, so
    // neither the query nor the fragment gets into the report.
    EXPECT_NE(reports[0].find("Attempted request to known malicious code endpoint "
                              "'https://Malicious-Endpoint.invalid/x'! Blocking!"),
              std::string::npos)
        << reports[0];
    EXPECT_EQ(reports[0].find("secret"), std::string::npos);
    EXPECT_EQ(fake.CreateCalls(), 0);

    // Public hosts pass every rule.
    for (const char* url : {"https://example.com/a", "http://172.32.0.1/", "http://11.0.0.1/", "http://u:p@example.com/",
                            "http://192.169.0.1/", "http://100.128.0.1/"})
    {
        SCOPED_TRACE(url);
        fake.Reset();
        // The numeric hosts lie just past a refused range: 172.32 follows 172.16 to 172.31, 11.0
        // follows 10.x, 192.169 follows 192.168, and 100.128 follows 100.64 to 100.127. A range
        // check that is too wide by one fails here. A user name with a password is accepted when
        // the host behind it is public.
        EXPECT_EQ(Request(std::string("{url = '") + url + "'}"), "true ");
        EXPECT_EQ(fake.CreateCalls(), 1);
    }
}

// A missing client is not a refusal: HTTP returns false and calls neither callback, so the report
// is the only trace of it.
TEST_F(HTTPTest, NoSteamClientIsReportedAndReturnsFalse)
{
    Start();
    // The pointer is cleared after Start, so the expected result holds only if HTTP looks at the
    // service when it is called and does not rely on what was there at start-up.
    host->services.steamHTTP = nullptr;
    EXPECT_EQ(Request("{url = 'https://example.com/'}"), "false ");
    const auto reports = TakeReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("HTTP failed - ISteamHTTP isn't available!\n"), std::string::npos) << reports[0];
}

// Here false comes together with a call of failed, unlike the missing client, where the script
// gets false alone.
TEST_F(HTTPTest, DisabledByTheCommandLineFailsReportsAndReturnsFalse)
{
    Start({"-disablehttp"});
    EXPECT_EQ(Request("{url = 'https://example.com/x?key=secret'}"), "false failed(HTTP is disabled by -disablehttp)");
    const auto reports = TakeReports();
    ASSERT_EQ(reports.size(), 1u);
    // The newline directly after /x proves that key=secret was cut from the URL before it was
    // reported.
    EXPECT_NE(reports[0].find("HTTP function blocked by -disablehttp launch parameter. URL: https://example.com/x\n"),
              std::string::npos)
        << reports[0];
    EXPECT_EQ(fake.CreateCalls(), 0);
}

// Each row is one call of HTTP whose recorded request is then compared field by field. The fake is
// reset in between, so index 0 is that row's request.
TEST_F(HTTPTest, SendMapsTheTableOntoTheSteamRequest)
{
    Start();
    struct Case
    {
        std::string table;
        const char* outcome;
        int method;
        int64_t timeout;
    };
    // The method column holds Steam's method values, and a missing or non-string method gives 1,
    // GET. An unknown name is still passed to Steam as 0, which refuses it, so the timeout is
    // never set and stays -1. Timeouts are truncated and kept within 1 to 3600 seconds: 12.9 gives
    // 12, -7 gives 1, 1e300 gives 3600 and NaN gives 1. The limits must be applied before the
    // conversion to an integer, which is undefined for values that do not fit. The string '30' is
    // not a number here, so the default of 60 stays.
    const Case cases[] = {
        {"{}", "true ", 1, 60},
        {"{method = 'POST'}", "true ", 3, 60},
        {"{method = 'Head'}", "true ", 2, 60},
        {"{method = 'put'}", "true ", 4, 60},
        {"{method = 'delete'}", "true ", 5, 60},
        {"{method = 'options'}", "true ", 6, 60},
        {"{method = 'patch'}", "true ", 7, 60},
        {"{method = 'trace'}", "true failed(invalid request)", 0, -1},
        {"{method = 5}", "true ", 1, 60},
        {"{timeout = 0}", "true ", 1, 1},
        {"{timeout = -7}", "true ", 1, 1},
        {"{timeout = 100000}", "true ", 1, 3600},
        {"{timeout = 1e300}", "true ", 1, 3600},
        {"{timeout = 0/0}", "true ", 1, 1},
        {"{timeout = 12.9}", "true ", 1, 12},
        {"{timeout = '30'}", "true ", 1, 60},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.table);
        fake.Reset();
        std::string table = c.table;
        table.insert(1, "url = 'https://example.com/', ");
        EXPECT_EQ(Request(table), c.outcome);
        // The creation attempt is counted even when Steam refuses it, as in the trace row. This
        // must be an ASSERT because the next lines index the list.
        ASSERT_EQ(fake.CreateCalls(), 1);
        EXPECT_EQ(fake.Requests()[0].method, c.method);
        EXPECT_EQ(fake.Requests()[0].url, "https://example.com/");
        EXPECT_EQ(fake.Requests()[0].timeout, c.timeout);
    }

    // Only string pairs become headers and parameters.
    fake.Reset();
    // Lua readily converts numbers to strings, so Count = 2 and n = 1 would slip in as "2" and "1"
    // if the types were not tested first.
    EXPECT_EQ(Request("{url = 'https://example.com/', headers = {Accept = 'a/b', Count = 2, [3] = 'x', "
                      "Flag = true}, parameters = {q = 'z', n = 1}}"),
              "true ");
    ASSERT_TRUE(fake.Last());
    EXPECT_EQ(fake.Last()->headers, (StandIn::Steam::HTTPPairs{{"Accept", "a/b"}}));
    EXPECT_EQ(fake.Last()->parameters, (StandIn::Steam::HTTPPairs{{"q", "z"}}));
    EXPECT_FALSE(fake.Last()->hasBody);
    EXPECT_TRUE(fake.Last()->sent);

    // A string body goes with its type (by default text); other bodies are ignored.
    struct BodyCase
    {
        std::string members;
        const char* outcome;
        bool hasBody;
        const char* type;
        bool sent;
    };
    // An empty string is still a body and is sent with its type. An empty type is refused only
    // next to a string body; with body = {1} the type is not looked at. The number 12 is ignored
    // although Lua could turn it into text.
    const BodyCase bodies[] = {
        {"body = 'a\\0b'", "true ", true, "text/plain; charset=utf-8", true},
        {"body = '{}', type = 'application/json'", "true ", true, "application/json", true},
        {"body = '', type = 'text/x'", "true ", true, "text/x", true},
        {"body = 'x', type = ''", "true failed(invalid body content type)", false, "", false},
        {"body = {1}, type = ''", "true ", false, "", true},
        {"body = 12", "true ", false, "", true},
    };
    for (const BodyCase& c : bodies)
    {
        SCOPED_TRACE(c.members);
        fake.Reset();
        EXPECT_EQ(Request("{url = 'https://example.com/', method = 'post', " + c.members + "}"), c.outcome);
        ASSERT_TRUE(fake.Last());
        EXPECT_EQ(fake.Last()->hasBody, c.hasBody);
        EXPECT_EQ(fake.Last()->bodyType, c.type);
        EXPECT_EQ(fake.Last()->sent, c.sent);
        // A sent request stays open until it completes. One given up because of its body must have
        // been released by the time HTTP returns.
        EXPECT_EQ(fake.OpenCount(), c.sent ? 1 : 0);
    }
    fake.Reset();
    EXPECT_EQ(Request("{url = 'https://example.com/', method = 'post', body = 'a\\0b'}"), "true ");
    // The length is given because a string built from the bare literal would end at the zero byte.
    // The match shows that the body travels with its length and not as a C string.
    EXPECT_EQ(fake.Last()->body, std::string("a\0b", 3));

    // Steam refusing to create or to send.
    fake.Reset();
    // The script gets the same reason whether creating or sending fails. The difference is in the
    // clean-up: after a failed send there is a request to release.
    fake.failCreate = true;
    EXPECT_EQ(Request("{url = 'https://example.com/'}"), "true failed(invalid request)");
    fake.Reset();
    fake.failSend = true;
    // Requests sent earlier in this test were never completed and may still have call results
    // registered, so the later checks compare with this count and not with zero.
    const int waiting = StandIn::Steam::RegisteredCallResultCount();
    EXPECT_EQ(Request("{url = 'https://example.com/'}"), "true failed(invalid request)");
    EXPECT_EQ(fake.OpenCount(), 0);
    EXPECT_EQ(StandIn::Steam::RegisteredCallResultCount(), waiting);

    // A script error raised while the table is read ends the call, and the
    // Steam request made so far is released.
    fake.Reset();
    // url is a plain member, but absent keys go through __index, which returns nil until headers
    // is read and then raises. By that time the Steam request exists, as CreateCalls shows, so the
    // error leaves HTTP while it owns an open request.
    EXPECT_EQ(host->Eval("select(2, pcall(HTTP, setmetatable({url = 'https://example.com/'}, {__index = function(_, k) "
                         "if k == 'headers' then error('no headers here') end end}))):match('no headers here') ~= nil"),
              "true");
    EXPECT_EQ(fake.CreateCalls(), 1);
    EXPECT_EQ(fake.OpenCount(), 0);
    EXPECT_EQ(StandIn::Steam::RegisteredCallResultCount(), waiting);
}

// Each response goes through the same steps: send, check that nothing was called yet, complete,
// run a frame, then check the callback and the release.
TEST_F(HTTPTest, CompletionCallsSuccessOrFailedAndFreesTheRequest)
{
    Start();
    // A default HTTPResponse counts as successful: ok and empty set a status and contents and
    // leave the flags alone. The failure cases differ from it by their flags.
    HTTPResponse ioFailure;
    ioFailure.ioFailure = true;
    HTTPResponse timedOut;
    timedOut.successful = false;
    // A timeout is an unsuccessful response with a further flag, so timedOut has to be tested
    // before the general "unsuccessful" reason is given.
    timedOut.timedOut = true;
    HTTPResponse unsuccessful;
    unsuccessful.successful = false;
    HTTPResponse ok;
    ok.status = 201;
    ok.body = std::string("a\0b", 3);
    // The list covers three rules: content-type comes back as Content-Type, X-Extra is left out,
    // and Server stays in the table although its value is empty.
    ok.headers = {{"content-type", "text/plain"}, {"X-Extra", "1"},      {"ETag", "e1"},
                  {"Set-Cookie", "k=v"},          {"X-RateLimit-Limit", "9"}, {"Server", ""}};
    HTTPResponse empty;
    empty.status = 204;
    struct Case
    {
        const char* name;
        HTTPResponse response;
        const char* got;
    };
    // The headers are expected in name order, not in the order they were set above, because a Lua
    // table keeps no insertion order.
    const Case cases[] = {
        {"io failure", ioFailure, "failed(error)"},
        {"timed out", timedOut, "failed(timeout)"},
        {"unsuccessful", unsuccessful, "failed(unsuccessful)"},
        {"success", ok,
         "success(201 \"a\\0b\" {Content-Type=\"text/plain\",ETag=\"e1\",Server=\"\",Set-Cookie=\"k=v\","
         "X-RateLimit-Limit=\"9\"})"},
        {"empty body", empty, "success(204 \"\" {})"},
    };
    ASSERT_TRUE(host->RunLua(kShowHelpers));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        fake.Reset();
        ASSERT_TRUE(host->RunLua("got = nil HTTP({url = 'https://example.com/', "
                                 "success = function(code, body, headers) got = 'success(' .. code .. ' ' .. show(body) .. ' ' .. show(headers) .. ')' end, "
                                 "failed = function(reason) got = 'failed(' .. reason .. ')' end})"));
        ASSERT_TRUE(fake.Last());
        const HTTPRequestHandle h = fake.Last()->handle;
        EXPECT_TRUE(StandIn::Steam::IsCallRegistered(fake.Last()->call));
        // The call result is registered but got is still nil, so neither callback runs before
        // Steam has answered.
        EXPECT_EQ(host->Eval("got"), "nil");
        ASSERT_TRUE(fake.Complete(h, c.response));
        host->Frame();
        EXPECT_EQ(host->Eval("got"), c.got);
        // The fake keeps the record of a released request, so Find still works here and the test
        // can tell a release from a request that never existed.
        EXPECT_TRUE(fake.Find(h)->released);
        // Zero is a fair demand because each round finishes its own request and SetUp keeps the
        // Workshop from registering call results.
        EXPECT_EQ(StandIn::Steam::RegisteredCallResultCount(), 0);
    }

    // A callback that raises is reported; the request is freed all the same.
    fake.Reset();
    // Reports left over from the rounds above would spoil the count of one below.
    host->services.reporter.luaErrors.clear();
    ASSERT_TRUE(host->RunLua("HTTP({url = 'https://example.com/', success = function() error('broken callback') end})"));
    ASSERT_TRUE(fake.Complete(fake.Last()->handle, ok));
    host->Frame();
    EXPECT_EQ(fake.OpenCount(), 0);
    ASSERT_EQ(TakeReports().size(), 1u);
}

// Callbacks belong to the Lua state that made the request. Once StartLua has replaced that state,
// an answer that comes late must free its request without calling anything in the new state.
TEST_F(HTTPTest, ARestartedMenuStateHearsNothingOfEarlierRequests)
{
    Start();
    // The callbacks write to the call log, which is kept outside Lua. A global such as got would
    // vanish with the old state and prove nothing.
    ASSERT_TRUE(host->RunLua("HTTP({url = 'https://example.com/a', success = function() calllog('success') end, "
                             "failed = function(r) calllog('failed ' .. r) end})"));
    ASSERT_TRUE(host->RunLua("HTTP({url = 'https://example.com/b', success = function() calllog('success') end, "
                             "failed = function(r) calllog('failed ' .. r) end})"));
    ASSERT_EQ(fake.OpenCount(), 2);
    const HTTPRequestHandle first = fake.Requests()[0].handle;
    const HTTPRequestHandle second = fake.Requests()[1].handle;
    const SteamAPICall_t firstCall = fake.Requests()[0].call;

    host->StartLua();
    HTTPResponse ok;
    // One old request succeeds and the other fails, so both callback paths are tried against the
    // restarted state.
    ASSERT_TRUE(fake.Complete(first, ok));
    HTTPResponse failed;
    failed.ioFailure = true;
    ASSERT_TRUE(fake.Complete(second, failed));
    ClearLog();
    host->Frame();
    // The frame may log other things, so the log is not expected to be empty. rfind with position
    // 0 tests only the start of an entry.
    for (const std::string& entry : ScriptLog())
        EXPECT_TRUE(entry.rfind("success", 0) != 0 && entry.rfind("failed", 0) != 0) << entry;
    EXPECT_TRUE(fake.Find(first)->released);
    EXPECT_TRUE(fake.Find(second)->released);
    EXPECT_FALSE(StandIn::Steam::IsCallRegistered(firstCall));
    EXPECT_EQ(StandIn::Steam::RegisteredCallResultCount(), 0);
}

// The request is never completed here. Shutdown itself has to release the handle and unregister
// the call result, or a later answer would arrive for a host that is gone.
TEST_F(HTTPTest, ShutdownReleasesRequestsInFlight)
{
    Start();
    ASSERT_TRUE(host->RunLua("HTTP({url = 'https://example.com/a', success = function() calllog('success') end})"));
    ASSERT_TRUE(fake.Last());
    // Handle and call are copied while the request is in flight. The fake does not belong to the
    // host, so it can still be asked about them after Shutdown.
    const HTTPRequestHandle h = fake.Last()->handle;
    const SteamAPICall_t call = fake.Last()->call;
    ASSERT_TRUE(StandIn::Steam::IsCallRegistered(call));
    host->Shutdown();
    EXPECT_TRUE(fake.Find(h)->released);
    EXPECT_FALSE(StandIn::Steam::IsCallRegistered(call));
    EXPECT_EQ(StandIn::Steam::RegisteredCallResultCount(), 0);
}

TEST_F(HTTPTest, ARealRequestGoesOutThroughLibcurlAndComesBack)
{
    // The eight bytes include the zero byte and must agree with the Content-Length sent below.
    const std::string body("hi\0there", 8);
    LoopbackHttpServer server("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nX-Secret: 1\r\nContent-Length: 8\r\n"
                              "Connection: close\r\n\r\n" + body);
    ASSERT_GT(server.Port(), 0);
    StandIn::Steam::ClearHTTPHosts();
    // A loopback address in the URL would be refused by HTTP's own checks, so the request uses a
    // host name that is mapped to the local server's port.
    StandIn::Steam::MapHTTPHost("foyer.test", server.Port());
    StandIn::Steam::SetOnlyMappedHosts(true);
    // Start-up is done step by step here so that the libcurl client is in place before Init and
    // StartLua run.
    MakeHost();
    host->services.steamHTTP = StandIn::Steam::RealSteamHTTP();
    ASSERT_TRUE(host->Init());
    host->StartLua();
    ASSERT_TRUE(host->RunLua(kShowHelpers));
    ASSERT_TRUE(host->RunLua("got = nil HTTP({url = 'http://foyer.test/hello?x=1', method = 'post', "
                             "body = 'ping', type = 'text/x', headers = {['X-Client'] = 'menu'}, "
                             "success = function(code, body, headers) got = code .. ' ' .. show(body) .. ' ' .. show(headers) end, "
                             "failed = function(r) got = 'failed ' .. r end})"));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The answer comes from real network traffic, so frames are run every 5 ms until got is set.
    // After ten seconds the loop gives up, and the comparison below then fails with "nil" instead
    // of hanging.
    while (host->Eval("got") == "nil" && std::chrono::steady_clock::now() < end)
    {
        host->Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // X-Secret was sent by the server but is missing here: the header filter applies to real
    // answers as well. The zero byte in the body has survived the trip.
    EXPECT_EQ(host->Eval("got"), "200 \"hi\\0there\" {Connection=\"close\",Content-Length=\"8\",Content-Type=\"text/plain\"}");
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].head.rfind("POST /hello?x=1 HTTP/1.1\r\n", 0), 0u) << requests[0].head;
    // The line break in front ties the match to the start of a header line, so the text cannot be
    // found inside another header's value.
    EXPECT_NE(requests[0].head.find("\r\nX-Client: menu"), std::string::npos);
    EXPECT_NE(requests[0].head.find("\r\nContent-Type: text/x"), std::string::npos);
    EXPECT_EQ(requests[0].body, "ping");
    // The host mapping is kept outside the fixture and would otherwise stay in force for later
    // tests.
    StandIn::Steam::ClearHTTPHosts();
}
} // namespace
