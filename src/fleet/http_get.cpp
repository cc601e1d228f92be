/*
 * Performs one blocking GET per call on a libcurl handle that lives as long as the client, which
 * is what lets a connection be reused. Each call sets its options afresh and points libcurl's
 * callbacks at a Transfer on its own stack: write() collects the body up to a limit, and
 * progress() watches for a stop. Both end a transfer through their return value, and faultOf()
 * turns the resulting libcurl code into a FetchFault.
 */
#include "fleet/http_get.h"

#include <algorithm>
#include <array>

#include "common/app_info.h"
#include "fleet/curl_library.h"

namespace telvix::fleet {
namespace {

struct Transfer {
    std::string body;
    std::size_t maxBytes = 0;
    bool tooLarge = false;
    std::stop_token stop;
};

// Returning fewer bytes than were handed over makes libcurl give up with CURLE_WRITE_ERROR. With
// maxBytes 10 and 8 bytes held, a chunk of 3 would make 11, so none of it is kept. tooLarge then
// tells faultOf() that the limit was the cause.
std::size_t write(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    if (transfer.body.size() + bytes > transfer.maxBytes) {
        transfer.tooLarge = true;
        return 0;
    }
    transfer.body.append(data, bytes);
    return bytes;
}

// libcurl calls this often while it waits, so a stop is noticed at once.
int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(user)->stop.stop_requested() ? 1 : 0;
}

FetchFault faultOf(CURLcode code, const Transfer& transfer) {
    switch (code) {
        case CURLE_COULDNT_CONNECT:
            return FetchFault::Refused;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return FetchFault::Unreachable;
        case CURLE_OPERATION_TIMEDOUT:
            return FetchFault::Timeout;
        // The result of progress() returning 1.
        case CURLE_ABORTED_BY_CALLBACK:
            return FetchFault::Stopped;
        case CURLE_WRITE_ERROR:
            return transfer.tooLarge ? FetchFault::TooLarge : FetchFault::Failed;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CIPHER:
            return FetchFault::Tls;
        default:
            return FetchFault::Failed;
    }
}

}  // namespace

// The handle stays null when the library is unusable or gives no handle; get() reports that, since
// a constructor has no result to return.
HttpClient::HttpClient() : m_curl(nullptr) {
    if (const CurlLibrary& curl = curlLibrary(); curl.failure.empty()) {
        m_curl = curl.easyInit();
    }
}

HttpClient::~HttpClient() {
    if (m_curl) {
        curlLibrary().easyCleanup(m_curl);
    }
}

std::expected<HttpAnswer, FetchError> HttpClient::get(const std::string& url,
                                                      std::chrono::milliseconds timeout,
                                                      std::stop_token stop, std::size_t maxBytes) {
    const CurlLibrary& curl = curlLibrary();
    if (!m_curl) {
        // With an empty failure the library itself loaded, and it was easyInit() that gave no
        // handle.
        const std::string detail = curl.failure.empty() ? "libcurl could not start" : curl.failure;
        return std::unexpected(FetchError{FetchFault::Failed, detail});
    }
    Transfer transfer;
    transfer.maxBytes = maxBytes;
    transfer.stop = std::move(stop);
    std::array<char, CURL_ERROR_SIZE> error{};
    // libcurl takes a timeout of 0 as no limit at all, so zero and negative values are raised to 1
    // ms.
    const long ms = std::max<long>(1, static_cast<long>(timeout.count()));
    curl.easySetopt(m_curl, CURLOPT_URL, url.c_str());
    curl.easySetopt(m_curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl.easySetopt(m_curl, CURLOPT_HTTPGET, 1L);
    // Keeps libcurl from using signals for its timeouts, which does not go well with several
    // threads.
    curl.easySetopt(m_curl, CURLOPT_NOSIGNAL, 1L);
    curl.easySetopt(m_curl, CURLOPT_TIMEOUT_MS, ms);
    curl.easySetopt(m_curl, CURLOPT_CONNECTTIMEOUT_MS, ms);
    curl.easySetopt(m_curl, CURLOPT_ACCEPT_ENCODING, "");
    const std::string agent = std::string("telvix/") + AppVersion;
    curl.easySetopt(m_curl, CURLOPT_USERAGENT, agent.c_str());
    curl.easySetopt(m_curl, CURLOPT_WRITEFUNCTION, write);
    curl.easySetopt(m_curl, CURLOPT_WRITEDATA, &transfer);
    // libcurl starts with progress reports off; without this line progress() would not be called
    // and a stop would go unnoticed.
    curl.easySetopt(m_curl, CURLOPT_NOPROGRESS, 0L);
    curl.easySetopt(m_curl, CURLOPT_XFERINFOFUNCTION, progress);
    curl.easySetopt(m_curl, CURLOPT_XFERINFODATA, &transfer);
    curl.easySetopt(m_curl, CURLOPT_ERRORBUFFER, error.data());
    const CURLcode code = curl.easyPerform(m_curl);
    // The transfer's buffers die with this call; no later one may reach them.
    curl.easySetopt(m_curl, CURLOPT_WRITEDATA, nullptr);
    curl.easySetopt(m_curl, CURLOPT_XFERINFODATA, nullptr);
    curl.easySetopt(m_curl, CURLOPT_ERRORBUFFER, nullptr);
    if (code != CURLE_OK) {
        // The buffer started out zeroed, so a first byte of 0 means libcurl wrote no message of
        // its own, and the general text for the code is used.
        std::string detail = error[0] ? error.data() : curl.easyStrerror(code);
        return std::unexpected(FetchError{faultOf(code, transfer), std::move(detail)});
    }
    // An HTTP error is not a fault here: a 404 comes back as an answer with status 404 and its
    // body.
    HttpAnswer answer;
    curl.easyGetinfo(m_curl, CURLINFO_RESPONSE_CODE, &answer.status);
    answer.body = std::move(transfer.body);
    return answer;
}

}  // namespace telvix::fleet
