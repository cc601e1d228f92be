#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

#include "app/http_response.h"

class QTcpSocket;

namespace telvix::app {

struct RequestHead;

// One client's connection. Reads its requests one at a time, hands each whole head to the
// answer function and sends what it returns; the next request is read only once that answer
// has been sent. Lives on the server's thread.
class HttpConnection final : public QObject {
public:
    struct Limits {
        // Closed when no request has arrived this long after it opened or after its last
        // answer was sent, or when an answer takes this long to send.
        std::chrono::milliseconds deadline;
        // Request line and headers together; a longer head closes the connection unanswered.
        qint64 maxRequestBytes;
    };
    using Answer = std::function<Response(const RequestHead&)>;
    using Notify = std::function<void(HttpConnection*)>;

    // Takes socket, connected or (for TLS) encrypting; bytes it holds already are read from the
    // event loop. onIdle: an answer has been sent in full.
    // onClosed, once: the connection is gone and its owner may delete it later.
    HttpConnection(QTcpSocket* socket, Limits limits, Answer answer, Notify onIdle, Notify onClosed,
                   QObject* parent);

    // Whether it may be closed to make room: no answer is being sent and no bytes of a request
    // wait unread.
    bool canGiveWay() const;

    // Drops the connection at once, unanswered.
    void abort();

private:
    void readRequests();
    void send(const Response& response, Persistence persistence, bool withBody);
    void checkSent();
    void closed();

    QTcpSocket* const m_socket;
    const Limits m_limits;
    const Answer m_answer;
    const Notify m_onIdle;
    const Notify m_onClosed;
    QTimer m_deadline;
    QByteArray m_received;
    bool m_answering = false;
    bool m_closing = false;  // the last answer said so; nothing more is read
    bool m_closed = false;
};

}  // namespace telvix::app
