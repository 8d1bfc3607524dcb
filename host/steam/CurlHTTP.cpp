// The real Steam HTTP client of foyer-host: libcurl on one worker thread
// (a multi handle), completion delivered as a call result through the
// Steam pump on the main thread.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "standin/Steam.h"
#include "standin/SteamHTTP.h"

namespace StandIn
{
namespace Steam
{
namespace
{
// Larger responses fail the request instead of growing without bound.
constexpr size_t kMaxResponseBytes = 64u * 1024u * 1024u;
// Counts the header bytes of the whole transfer: OnHeader adds to the total for each line and does
// not reset it when a new status line begins, so interim responses use up the same 256 KiB.
constexpr size_t kMaxHeaderBytes = 256u * 1024u;

std::string Lower(std::string text)
{
    // tolower is undefined for negative values other than EOF, so a plain char with its high bit
    // set has to pass through unsigned char first.
    for (char& c : text)
        c = char(tolower(static_cast<unsigned char>(c)));
    return text;
}

// Loopback, unspecified, private, shared and link-local addresses.
bool IsInternalAddress(const sockaddr* address)
{
    if (address->sa_family == AF_INET)
    {
        const uint32_t a = ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
        const uint32_t top = a >> 24;
        return top == 0 || top == 10 || top == 127 || (a >> 16) == 0xA9FE /* 169.254/16 */ ||
               (a >> 20) == 0xAC1 /* 172.16/12 */ || (a >> 16) == 0xC0A8 /* 192.168/16 */ ||
               (a >> 22) == (100u << 2 | 1u) /* 100.64/10 */;
    }
    if (address->sa_family == AF_INET6)
    {
        // An IPv4 address wrapped in IPv6 counts as internal whatever it wraps, because the IPv4
        // ranges above are not applied to it.
        const in6_addr& a = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
        if (IN6_IS_ADDR_LOOPBACK(&a) || IN6_IS_ADDR_UNSPECIFIED(&a) || IN6_IS_ADDR_LINKLOCAL(&a) ||
            IN6_IS_ADDR_V4MAPPED(&a) || IN6_IS_ADDR_V4COMPAT(&a))
            return true;
        // The mask drops the lowest bit of the first byte, so both fc and fd prefixes match.
        return (a.s6_addr[0] & 0xFE) == 0xFC;  // unique local fc00::/7
    }
    // An address family other than IPv4 and IPv6 counts as internal, so OnOpenSocket refuses it.
    return true;
}

bool IsMappedTarget(const sockaddr* address, int port)
{
    if (address->sa_family != AF_INET || port <= 0)
        return false;
    const auto* in = reinterpret_cast<const sockaddr_in*>(address);
    return ntohl(in->sin_addr.s_addr) == INADDR_LOOPBACK && ntohs(in->sin_port) == port;
}

// Doubles as the validity check for methods: CreateRequest rejects a method that gives null here,
// so Configure can use the name without testing it.
const char* MethodName(int method)
{
    switch (method)
    {
    case k_EHTTPMethodGET: return "GET";
    case k_EHTTPMethodHEAD: return "HEAD";
    case k_EHTTPMethodPOST: return "POST";
    case k_EHTTPMethodPUT: return "PUT";
    case k_EHTTPMethodDELETE: return "DELETE";
    case k_EHTTPMethodOPTIONS: return "OPTIONS";
    case k_EHTTPMethodPATCH: return "PATCH";
    default: return nullptr;
    }
}

// Parameters go in the query for these methods, in a form body for the others.
bool ParametersInQuery(int method)
{
    return method == k_EHTTPMethodGET || method == k_EHTTPMethodHEAD || method == k_EHTTPMethodDELETE ||
           method == k_EHTTPMethodOPTIONS;
}

// One request, shared by the main thread and the worker through shared_ptr. The references sit in
// m_Jobs, in m_Pending and in the worker's active list, so a release on the main thread cannot
// destroy a job the worker still holds. Ownership of the plain fields passes to the worker when
// sent is set and comes back when done is set, both under the client's mutex.
struct Job
{
    // Set on the main thread before the job is sent; read-only afterwards.
    HTTPRequestHandle handle = INVALID_HTTPREQUEST_HANDLE;
    int method = 0;
    std::string url;
    HTTPPairs headers;
    HTTPPairs parameters;
    uint32_t timeout = 60;
    bool hasBody = false;
    std::string bodyType;
    std::string body;
    bool sent = false;
    SteamAPICall_t call = k_uAPICallInvalid;

    // Atomic because ReleaseRequest sets it without holding the mutex while the worker reads it,
    // also from inside the curl callbacks.
    std::atomic<bool> abandoned{false};

    // Worker only while in flight.
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    curl_slist* connectTo = nullptr;
    std::string requestUrl;
    std::string form;
    // 0 means no mapping, a positive value is the local port that stands for the host, and -1
    // marks a request that PrepareTarget refused, which Run finishes without connecting.
    int mappedPort = 0;
    bool onlyMapped = false;
    HTTPPairs receivedHeaders;
    size_t headerBytes = 0;
    std::string receivedBody;
    bool tooLarge = false;

    // Written by the worker before done is set (under the client's mutex);
    // read by the main thread only after it saw done.
    bool done = false;
    bool successful = false;
    bool timedOut = false;
    int status = 0;
    HTTPPairs responseHeaders;
    std::string responseBody;

    ~Job()
    {
        // The easy handle goes first because it still refers to both lists. It must also have left
        // the multi handle by now, which is why Run removes it before dropping its reference.
        if (easy)
            curl_easy_cleanup(easy);
        curl_slist_free_all(headerList);
        curl_slist_free_all(connectTo);
    }
};

// Collects the body on the worker thread. Returning a count other than the one offered makes curl
// abort the transfer, so 0 ends it both for a released job and for a body that would pass the
// limit. Only the second case sets tooLarge.
size_t OnBody(char* data, size_t size, size_t count, void* user)
{
    Job* job = static_cast<Job*>(user);
    const size_t bytes = size * count;
    if (job->abandoned || job->receivedBody.size() + bytes > kMaxResponseBytes)
    {
        job->tooLarge = !job->abandoned;
        return 0;
    }
    job->receivedBody.append(data, bytes);
    return bytes;
}

// Called by curl once per header line, status lines and the closing blank line included. A line
// such as "Content-Type:  text/html" is stored as "Content-Type" and "text/html"; lines without a
// colon, or starting with one, are accepted but not stored. Repeated names keep their own entries
// in order of arrival.
size_t OnHeader(char* data, size_t size, size_t count, void* user)
{
    Job* job = static_cast<Job*>(user);
    const size_t bytes = size * count;
    job->headerBytes += bytes;
    if (job->abandoned || job->headerBytes > kMaxHeaderBytes)
        return 0;
    std::string line(data, bytes);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
    if (line.rfind("HTTP/", 0) == 0)
    {
        job->receivedHeaders.clear();  // a new response (after 100 Continue)
        return bytes;
    }
    const size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0)
        return bytes;
    std::string name = line.substr(0, colon);
    size_t start = colon + 1;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t'))
        ++start;
    job->receivedHeaders.emplace_back(std::move(name), line.substr(start));
    return bytes;
}

curl_socket_t OnOpenSocket(void* user, curlsocktype purpose, curl_sockaddr* address)
{
    Job* job = static_cast<Job*>(user);
    const sockaddr* target = &address->addr;
    const bool mapped = IsMappedTarget(target, job->mappedPort);
    if (purpose != CURLSOCKTYPE_IPCXN || (job->onlyMapped && !mapped) || (!mapped && IsInternalAddress(target)))
        return CURL_SOCKET_BAD;
    return socket(address->family, address->socktype, address->protocol);
}

// Runs HTTP requests in the background behind the Steam interface. The main thread creates a job,
// fills it in and sends it. The worker takes it from m_Pending, configures a curl handle, drives
// it on the multi handle and publishes the result through Finish. Setters work until the job is
// sent, and response getters work once it is done; outside those phases they return false. The
// worker starts with the first send and runs until destruction.
class CurlHTTP final : public ISteamHTTP
{
public:
    ~CurlHTTP()
    {
        {
            // The flag is set under the mutex, but Wake and join have to come after it is
            // released: Wake locks the same mutex, and so does the worker before it can see the
            // flag. The multi handle is cleaned up last, once no thread is using it.
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_bStop = true;
        }
        Wake();
        if (m_Worker.joinable())
            m_Worker.join();
        if (m_pMulti)
            curl_multi_cleanup(m_pMulti);
    }

    HTTPRequestHandle CreateRequest(EHTTPMethod method, const char* absoluteURL) override
    {
        if (!MethodName(method) || !absoluteURL || !*absoluteURL)
            return INVALID_HTTPREQUEST_HANDLE;
        auto job = std::make_shared<Job>();
        job->method = method;
        job->url = absoluteURL;
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Handles count up from 1 and are not reused after a release, so a stale handle finds no
        // job instead of a newer one.
        job->handle = m_NextHandle++;
        m_Jobs[job->handle] = job;
        return job->handle;
    }

    bool SetHeader(HTTPRequestHandle request, const char* name, const char* value) override
    {
        auto job = Unsent(request);
        // A line break in a name or value would end the header line and begin another, and a colon
        // would move the end of the name, so such input is turned down. An empty value is accepted
        // here.
        if (!job || !name || !*name || !value || strpbrk(name, ":\r\n") || strpbrk(value, "\r\n"))
            return false;
        job->headers.emplace_back(name, value);
        return true;
    }

    bool SetParameter(HTTPRequestHandle request, const char* name, const char* value) override
    {
        auto job = Unsent(request);
        if (!job || !name || !value)
            return false;
        job->parameters.emplace_back(name, value);
        return true;
    }

    bool SetTimeout(HTTPRequestHandle request, uint32_t seconds) override
    {
        auto job = Unsent(request);
        if (!job)
            return false;
        // At least one second, because curl reads a zero connect timeout as its own default and a
        // zero low-speed time as no limit.
        job->timeout = std::max<uint32_t>(seconds, 1);
        return true;
    }

    bool SetRawBody(HTTPRequestHandle request, const char* contentType, const uint8_t* body, uint32_t length) override
    {
        auto job = Unsent(request);
        // A null body is accepted with length 0, which gives a request with an empty raw body.
        if (!job || !contentType || strpbrk(contentType, "\r\n") || (!body && length))
            return false;
        job->hasBody = true;
        job->bodyType = contentType;
        job->body.assign(reinterpret_cast<const char*>(body), length);
        return true;
    }

    // Hands the job to the worker. The mapped-only setting and the host mapping are copied into
    // the job here, so later changes to them do not touch a request already sent. A refused target
    // still returns true and a call handle; the failure arrives through the completion like that
    // of a failed connection.
    bool SendRequest(HTTPRequestHandle request, SteamAPICall_t* call) override
    {
        auto job = Unsent(request);
        if (!job)
            return false;
        job->call = NewCall();
        {
            // The job is queued and the worker started under one lock, so a new worker waits for
            // the mutex and then finds the job complete. Wake stays outside the block because the
            // mutex is not recursive.
            std::lock_guard<std::mutex> lock(m_Mutex);
            job->sent = true;
            job->onlyMapped = m_bOnlyMapped;
            job->mappedPort = 0;
            if (!PrepareTarget(*job))
                job->mappedPort = -1;  // refused before any connection
            m_Pending.push_back(job);
            StartWorker();
        }
        Wake();
        if (call)
            *call = job->call;
        return true;
    }

    bool GetRequestWasTimedOut(HTTPRequestHandle request, bool* timedOut) override
    {
        auto job = Done(request);
        if (!job || !timedOut)
            return false;
        *timedOut = job->timedOut;
        return true;
    }

    // The size includes the terminator that GetResponseHeaderValue copies: a value of "gzip"
    // reports 5, and a buffer of 4 is then refused. Names are compared without regard to case.
    bool GetResponseHeaderSize(HTTPRequestHandle request, const char* name, uint32_t* size) override
    {
        auto job = Done(request);
        const std::string* value = job ? Header(*job, name) : nullptr;
        if (!value || !size)
            return false;
        *size = uint32_t(value->size() + 1);
        return true;
    }

    bool GetResponseHeaderValue(HTTPRequestHandle request, const char* name, uint8_t* buffer, uint32_t size) override
    {
        auto job = Done(request);
        const std::string* value = job ? Header(*job, name) : nullptr;
        if (!value || !buffer || size < value->size() + 1)
            return false;
        memcpy(buffer, value->c_str(), value->size() + 1);
        return true;
    }

    bool GetResponseBodySize(HTTPRequestHandle request, uint32_t* size) override
    {
        auto job = Done(request);
        if (!job || !size)
            return false;
        *size = uint32_t(job->responseBody.size());
        return true;
    }

    bool GetResponseBodyData(HTTPRequestHandle request, uint8_t* buffer, uint32_t size) override
    {
        auto job = Done(request);
        // Asking for fewer bytes than the body holds copies its beginning; asking for more fails
        // and copies nothing.
        if (!job || (!buffer && size) || size > job->responseBody.size())
            return false;
        if (size)
            memcpy(buffer, job->responseBody.data(), size);
        return true;
    }

    bool ReleaseRequest(HTTPRequestHandle request) override
    {
        // Works at any stage. The job leaves the map at once, so its handle is unknown from here
        // on, while the local reference keeps it alive until the flag is set. A job that was never
        // sent is destroyed on return; a sent one lives until the worker lets go of it.
        std::shared_ptr<Job> job;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            auto it = m_Jobs.find(request);
            if (it == m_Jobs.end())
                return false;
            job = it->second;
            m_Jobs.erase(it);
        }
        job->abandoned = true;  // the worker drops it without completing
        Wake();
        return true;
    }

    void MapHost(const std::string& name, int port)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Hosts[Lower(name)] = port;
    }
    void ClearHosts()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Hosts.clear();
    }
    void SetOnlyMapped(bool only)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_bOnlyMapped = only;
    }
    // Counts requests sent but not yet done. Released ones have left the map and are not counted,
    // even while the worker is still dropping them.
    int InFlight()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return int(std::count_if(m_Jobs.begin(), m_Jobs.end(), [](const auto& e) { return e.second->sent && !e.second->done; }));
    }

private:
    std::shared_ptr<Job> Find(HTTPRequestHandle request)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        auto it = m_Jobs.find(request);
        return it == m_Jobs.end() ? nullptr : it->second;
    }
    // The job if it exists and may still be changed, otherwise null. The setters then write to it
    // without the lock, which holds because the worker does not see a job before SendRequest
    // queues it.
    std::shared_ptr<Job> Unsent(HTTPRequestHandle request)
    {
        auto job = Find(request);
        std::lock_guard<std::mutex> lock(m_Mutex);
        return job && !job->sent ? job : nullptr;
    }
    // Seeing done under the mutex makes the results Finish wrote before it visible here. Finish
    // runs once per job, so the getters can read those results after the lock is gone.
    std::shared_ptr<Job> Done(HTTPRequestHandle request)
    {
        auto job = Find(request);
        std::lock_guard<std::mutex> lock(m_Mutex);
        return job && job->done ? job : nullptr;
    }
    static const std::string* Header(Job& job, const char* name)
    {
        if (!name)
            return nullptr;
        // With repeated headers the first one received wins.
        for (const auto& header : job.responseHeaders)
            if (strcasecmp(header.first.c_str(), name) == 0)
                return &header.second;
        return nullptr;
    }

    // Under the mutex: the host's mapping (no name is resolved for a mapped
    // host); false when the request may go nowhere.
    bool PrepareTarget(Job& job)
    {
        CURLU* url = curl_url();
        if (!url)
            return false;
        // The && chain skips the remaining steps after a failure, so scheme, host and port may
        // still be null at the end; curl_free accepts that.
        bool ok = curl_url_set(url, CURLUPART_URL, job.url.c_str(), 0) == CURLUE_OK;
        char* scheme = nullptr;
        char* host = nullptr;
        char* port = nullptr;
        ok = ok && curl_url_get(url, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
             curl_url_get(url, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
             curl_url_get(url, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK;
        if (ok)
        {
            const std::string s = Lower(scheme);
            ok = s == "http" || s == "https";
        }
        if (ok)
        {
            auto it = m_Hosts.find(Lower(host));
            if (it != m_Hosts.end())
            {
                job.mappedPort = it->second;
                const std::string rule = std::string(host) + ":" + port + ":127.0.0.1:" + std::to_string(it->second);
                job.connectTo = curl_slist_append(nullptr, rule.c_str());
                ok = job.connectTo != nullptr;
            }
            else if (job.onlyMapped)
                ok = false;
        }
        curl_free(scheme);
        curl_free(host);
        curl_free(port);
        curl_url_cleanup(url);
        return ok;
    }

    // Called with the mutex held. The multi handle is made before the thread, so Run can use
    // m_pMulti without locking.
    void StartWorker()
    {
        if (m_Worker.joinable())
            return;
        curl_global_init(CURL_GLOBAL_DEFAULT);
        m_pMulti = curl_multi_init();
        m_Worker = std::thread([this] { Run(); });
    }

    // Cuts the worker's poll short so that it notices new, released or stopping work at once. It
    // takes the mutex, so callers must not hold it; before the first send there is no multi handle
    // and nothing to wake.
    void Wake()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_pMulti)
            curl_multi_wakeup(m_pMulti);
    }

    // Worker: a configured easy handle, or null.
    CURL* Configure(Job& job)
    {
        CURL* easy = curl_easy_init();
        if (!easy)
            return nullptr;
        // Stored at once so that ~Job frees the handle on every later path, the early return below
        // included.
        job.easy = easy;
        job.requestUrl = job.url;
        std::string encoded;
        for (const auto& p : job.parameters)
        {
            // Names and values are escaped one by one, so an & or = inside them cannot be taken
            // for a separator: a = "1&2" and b = "x" become a=1%262&b=x.
            char* k = curl_easy_escape(easy, p.first.data(), int(p.first.size()));
            char* v = curl_easy_escape(easy, p.second.data(), int(p.second.size()));
            if (!k || !v)
            {
                curl_free(k);
                curl_free(v);
                return nullptr;
            }
            if (!encoded.empty())
                encoded += '&';
            encoded += std::string(k) + "=" + v;
            curl_free(k);
            curl_free(v);
        }
        if (!encoded.empty() && ParametersInQuery(job.method))
        {
            const size_t hash = job.requestUrl.find('#');
            if (hash != std::string::npos)
                job.requestUrl.erase(hash);
            job.requestUrl += job.requestUrl.find('?') == std::string::npos ? '?' : '&';
            job.requestUrl += encoded;
        }
        for (const auto& h : job.headers)
            job.headerList = curl_slist_append(job.headerList, (h.first + ": " + h.second).c_str());
        // A header name with nothing after the colon makes curl leave that header out; this stops
        // it from announcing larger bodies with "Expect: 100-continue" and waiting for the
        // go-ahead.
        job.headerList = curl_slist_append(job.headerList, "Expect:");
        if (job.hasBody)
            job.headerList = curl_slist_append(job.headerList, ("Content-Type: " + job.bodyType).c_str());

        curl_easy_setopt(easy, CURLOPT_URL, job.requestUrl.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        // A redirect is returned to the caller with its 3xx status and Location header. The
        // mapping was worked out for the original host alone.
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(easy, CURLOPT_PROXY, "");
        // Keeps curl from using signals for timeouts, which do not work reliably outside the main
        // thread.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        // The timeout limits two things separately: connecting, and any stretch in which less than
        // one byte per second moves. A slow download that keeps moving may therefore take longer
        // than the timeout. Both cases end as CURLE_OPERATION_TIMEDOUT.
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, long(job.timeout));
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, long(job.timeout));
        // Stops a response whose declared length is too large before its body is read; OnBody
        // catches those that declare none.
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(kMaxResponseBytes));
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &job);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, &job);
        curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &OnOpenSocket);
        curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, &job);
        curl_easy_setopt(easy, CURLOPT_PRIVATE, &job);
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, job.headerList);
        if (job.connectTo)
            curl_easy_setopt(easy, CURLOPT_CONNECT_TO, job.connectTo);

        const char* method = MethodName(job.method);
        const bool bodyMethod = !ParametersInQuery(job.method);
        if (job.hasBody)
        {
            // curl does not copy the data given to POSTFIELDS, so body and form live in the job
            // for the whole transfer. The explicit size lets the data contain zero bytes.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(job.body.size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, job.body.data());
        }
        else if (bodyMethod)
        {
            job.form = encoded;
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(job.form.size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, job.form.data());
        }
        if (job.method == k_EHTTPMethodHEAD)
            curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        else if (job.method == k_EHTTPMethodGET && !job.hasBody)
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        // PUT, DELETE, OPTIONS and PATCH keep the transfer set up above and just replace the
        // method word in the request line.
        if (job.method != k_EHTTPMethodGET && job.method != k_EHTTPMethodHEAD && job.method != k_EHTTPMethodPOST)
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method);
        return easy;
    }

    // Worker: the job is over; its completion is queued unless it was released.
    void Finish(Job& job, bool transferred, CURLcode code)
    {
        long status = 0;
        if (job.easy)
            curl_easy_getinfo(job.easy, CURLINFO_RESPONSE_CODE, &status);
        HTTPRequestCompleted_t done{};
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            job.successful = transferred && code == CURLE_OK && !job.tooLarge;
            job.timedOut = transferred && code == CURLE_OPERATION_TIMEDOUT;
            job.status = job.successful ? int(status) : 0;
            job.responseHeaders = std::move(job.receivedHeaders);
            job.responseBody = std::move(job.receivedBody);
            // Set last and under the mutex: from here the main thread may read the results, and
            // the worker must not change them again.
            job.done = true;
            done.m_hRequest = job.handle;
            done.m_bRequestSuccessful = job.successful;
            done.m_eStatusCode = job.status;
            done.m_unBodySize = uint32_t(job.responseBody.size());
        }
        // Outside the lock, so the completion is not queued while the client's mutex is held.
        if (!job.abandoned)
            CompleteCall(job.call, &done, sizeof(done), false);
    }

    // The worker loop. Each round takes over the pending jobs, lets curl move the transfers,
    // finishes those that ended, drops released ones and then sleeps until there is traffic or a
    // wake-up.
    void Run()
    {
        std::vector<std::shared_ptr<Job>> active;
        for (;;)
        {
            std::deque<std::shared_ptr<Job>> fresh;
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                if (m_bStop)
                    break;
                // Swapping keeps the lock short: the jobs are configured without it, and the main
                // thread can go on queueing.
                fresh.swap(m_Pending);
            }
            for (auto& job : fresh)
            {
                if (job->abandoned)
                    continue;
                if (job->mappedPort < 0)
                {
                    Finish(*job, false, CURLE_COULDNT_CONNECT);
                    continue;
                }
                CURL* easy = Configure(*job);
                if (!easy || curl_multi_add_handle(m_pMulti, easy) != CURLM_OK)
                {
                    Finish(*job, false, CURLE_FAILED_INIT);
                    continue;
                }
                active.push_back(job);
            }
            int running = 0;
            curl_multi_perform(m_pMulti, &running);
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(m_pMulti, &queued))
            {
                if (message->msg != CURLMSG_DONE)
                    continue;
                auto it = std::find_if(active.begin(), active.end(),
                                       [&](const auto& j) { return j->easy == message->easy_handle; });
                if (it == active.end())
                    continue;
                // The result is copied first because the message is no longer valid once its
                // handle is removed. The local reference keeps the job alive after erase takes it
                // out of the list.
                const CURLcode code = message->data.result;
                std::shared_ptr<Job> job = *it;
                active.erase(it);
                curl_multi_remove_handle(m_pMulti, job->easy);
                Finish(*job, true, code);
            }
            // Released requests are dropped without completing.
            for (auto it = active.begin(); it != active.end();)
            {
                if ((*it)->abandoned)
                {
                    // Removal comes before erase, which may drop the last reference and so run
                    // ~Job on this handle.
                    curl_multi_remove_handle(m_pMulti, (*it)->easy);
                    it = active.erase(it);
                }
                else
                    ++it;
            }
            // Sleeps for at most 100 ms. A wake-up sent while the worker is busy is not lost: it
            // makes the next poll return at once.
            curl_multi_poll(m_pMulti, nullptr, 0, 100, nullptr);
        }
        // Transfers still running at shutdown get no completion. They are detached here so that
        // the jobs can free their easy handles and the destructor can clean up the multi handle.
        for (auto& job : active)
            curl_multi_remove_handle(m_pMulti, job->easy);
    }

    // Guards the maps, the queue, both flags, the creation of m_pMulti, and the sent and done
    // marks of the jobs.
    std::mutex m_Mutex;
    std::map<HTTPRequestHandle, std::shared_ptr<Job>> m_Jobs;
    std::deque<std::shared_ptr<Job>> m_Pending;
    std::map<std::string, int> m_Hosts;
    bool m_bOnlyMapped = false;
    bool m_bStop = false;
    HTTPRequestHandle m_NextHandle = 1;
    // Driven by the worker alone; the main thread just calls curl_multi_wakeup on it, which
    // libcurl allows from another thread.
    CURLM* m_pMulti = nullptr;
    std::thread m_Worker;
};

// Built on first use, so a host that never asks for the real client creates none. Its destruction
// at program exit joins the worker.
CurlHTTP& Real()
{
    static CurlHTTP http;
    return http;
}
} // namespace

ISteamHTTP* RealSteamHTTP()
{
    return &Real();
}

void MapHTTPHost(const std::string& name, int port)
{
    Real().MapHost(name, port);
}

void ClearHTTPHosts()
{
    Real().ClearHosts();
}

void SetOnlyMappedHosts(bool only)
{
    Real().SetOnlyMapped(only);
}

int RealHTTPInFlight()
{
    return Real().InFlight();
}
} // namespace Steam
} // namespace StandIn
