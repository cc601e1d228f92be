/*
 * Checks the text side of HTTP without a socket. Bytes go into parseRequestHead, which yields a
 * head or a HeadProblem, and a parsed head goes on to fieldValue, keepsAlive and hasBody. The
 * response half builds a Response and compares its head with the exact expected text.
 */
#include "app/http_request.h"

#include <gtest/gtest.h>

#include <string>

#include "app/http_response.h"

namespace telvix::app {
namespace {

TEST(HttpRequest, ParsesTheRequestLineAndFields) {
    // The empty line in front is skipped yet counted in size, and a field may end in a bare line
    // feed. The trailing "GET /" belongs to the next request, so size stops 5 bytes before the
    // end.
    const std::string bytes =
        "\r\nGET /metrics?x=1 HTTP/1.0\r\nHost: a\r\nAccept:  text/plain \r\naccept: */*\n\r\nGET "
        "/";
    const auto head = parseRequestHead(bytes);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->method, "GET");
    EXPECT_EQ(head->target, "/metrics?x=1");
    EXPECT_EQ(head->minorVersion, 0);
    EXPECT_EQ(head->size, bytes.size() - 5);
    // Fields of one name are joined in order with a comma, whatever their case, and spaces around
    // each value are dropped.
    EXPECT_EQ(fieldValue(*head, "ACCEPT"), "text/plain, */*");
    EXPECT_EQ(fieldValue(*head, "connection"), "");
}

TEST(HttpRequest, TellsAnUnfinishedHeadFromABadOne) {
    struct Case {
        const char* bytes;
        std::optional<HeadProblem> problem;  // none: parsed
    };
    // A higher minor version such as 1.9 passes, while major version 0 or 2 is unsupported rather
    // than malformed. Repeated equal lengths are accepted, differing ones are not, and a length
    // beside Transfer-Encoding is refused because the two could disagree about where the body
    // ends.
    const Case cases[] = {
        {"", HeadProblem::Incomplete},
        {"GET / HTTP/1.1\r\nHost: a\r\n", HeadProblem::Incomplete},
        {"GET / HTTP/1.1\r\n\r\n", std::nullopt},
        {"GET / HTTP/1.9\r\n\r\n", std::nullopt},
        {"GET / HTTP/2.0\r\n\r\n", HeadProblem::UnsupportedVersion},
        {"GET / HTTP/2\r\n\r\n", HeadProblem::UnsupportedVersion},
        {"PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n", HeadProblem::UnsupportedVersion},
        {"GET / HTTP/0.9\r\n\r\n", HeadProblem::UnsupportedVersion},
        {"GET / HTTPS/1.1\r\n\r\n", HeadProblem::Malformed},
        {"GET / HTTP/1.x\r\n\r\n", HeadProblem::Malformed},
        {"GET /\r\n\r\n", HeadProblem::Malformed},
        {"GET  / HTTP/1.1\r\n\r\n", HeadProblem::Malformed},
        {"GET /a b HTTP/1.1\r\n\r\n", HeadProblem::Malformed},
        {"G(T / HTTP/1.1\r\n\r\n", HeadProblem::Malformed},
        {"GET /\x7f HTTP/1.1\r\n\r\n", HeadProblem::Malformed},
        {"GET / HTTP/1.1\r\nHost : a\r\n\r\n", HeadProblem::Malformed},
        {"GET / HTTP/1.1\r\nHost: a\r\n folded\r\n\r\n", HeadProblem::Malformed},
        {"GET / HTTP/1.1\r\nNo colon\r\n\r\n", HeadProblem::Malformed},
        {"GET / HTTP/1.1\r\nX: a\rb\r\n\r\n", HeadProblem::Malformed},
        {"GET / HTTP/1.1\r\nContent-Length: 2\r\ncontent-length: 2\r\n\r\n", std::nullopt},
        {"GET / HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\n",
         HeadProblem::Malformed},
        {"GET / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", HeadProblem::Malformed},
        {"GET / HTTP/1.1\r\nContent-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n",
         HeadProblem::Malformed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const auto head = parseRequestHead(c.bytes);
        if (c.problem) {
            ASSERT_FALSE(head);
            EXPECT_EQ(head.error(), *c.problem);
        } else {
            EXPECT_TRUE(head);
        }
    }
}

TEST(HttpRequest, KeepsAliveAndBodiesFollowTheVersionAndFields) {
    struct Case {
        const char* bytes;
        bool keepsAlive;
        bool hasBody;
    };
    // Close wins when both options appear. Connection is compared by whole comma-separated tokens,
    // so "te, keep-alive" counts and "keep-alive-x" does not. A length of 00 is zero and means no
    // body, whereas chunked means a body without any length.
    const Case cases[] = {
        {"GET / HTTP/1.1\r\n\r\n", true, false},
        {"GET / HTTP/1.1\r\nConnection: Close\r\n\r\n", false, false},
        {"GET / HTTP/1.1\r\nConnection: keep-alive\r\nConnection: close\r\n\r\n", false, false},
        {"GET / HTTP/1.0\r\n\r\n", false, false},
        {"GET / HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n", true, false},
        {"GET / HTTP/1.0\r\nConnection: te, keep-alive\r\n\r\n", true, false},
        {"GET / HTTP/1.0\r\nConnection: keep-alive-x\r\n\r\n", false, false},
        {"POST / HTTP/1.1\r\nContent-Length: 00\r\n\r\n", true, false},
        {"POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\n", true, true},
        {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const auto head = parseRequestHead(c.bytes);
        ASSERT_TRUE(head);
        EXPECT_EQ(keepsAlive(*head), c.keepsAlive);
        EXPECT_EQ(hasBody(*head), c.hasBody);
    }
}

TEST(HttpRequest, ThePathOfATarget) {
    // The query is cut at the first question mark. An absolute target also loses its scheme, in
    // upper or lower case, and its host; when no path follows, the result is "/".
    const std::pair<const char*, const char*> cases[] = {
        {"/metrics", "/metrics"},
        {"/metrics?a=b?c", "/metrics"},
        {"http://host:9420/metrics?x", "/metrics"},
        {"HTTPS://host/", "/"},
        {"http://host", "/"},
        {"http://host?x", "/"},
        {"*", "*"},
    };
    for (const auto& [target, path] : cases) {
        EXPECT_EQ(targetPath(target), path) << target;
    }
}

TEST(HttpResponse, HeadAndDate) {
    // Added fields come out between Content-Length and Connection. The 22 characters of "405
    // Method Not Allowed" and the line feed make the length 23.
    Response refused = statusResponse(405);
    refused.fields.emplace_back("Allow", "GET, HEAD");
    EXPECT_EQ(
        responseHead(refused, Persistence::Closed, "D"),
        "HTTP/1.1 405 Method Not Allowed\r\nDate: D\r\nContent-Type: text/plain; "
        "charset=utf-8\r\nContent-Length: 23\r\nAllow: GET, HEAD\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(refused.body, "405 Method Not Allowed\n");
    const Response page{.status = 200, .contentType = "text/html", .body = "<p>", .fields = {}};
    EXPECT_EQ(responseHead(page, Persistence::KeptAlive, "D"),
              "HTTP/1.1 200 OK\r\nDate: D\r\nContent-Type: text/html\r\nContent-Length: 3\r\n"
              "Connection: keep-alive\r\n\r\n");
    // Kept differs from KeptAlive only in leaving the Connection field out.
    EXPECT_EQ(responseHead(page, Persistence::Kept, "D"),
              "HTTP/1.1 200 OK\r\nDate: D\r\nContent-Type: text/html\r\nContent-Length: 3\r\n\r\n");
    using namespace std::chrono;
    // The fraction is dropped, not rounded: 37.9 seconds print as 37.
    EXPECT_EQ(httpDate(sys_days{1994y / 11 / 6} + 8h + 49min + 37s + 900ms),
              "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(httpDate(sys_days{2026y / 2 / 28}), "Sat, 28 Feb 2026 00:00:00 GMT");
}

}  // namespace
}  // namespace telvix::app
