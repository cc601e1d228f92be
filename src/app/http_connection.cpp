/*
 * Runs one HTTP connection as a small state machine driven by socket signals and a single timer.
 * Incoming bytes gather in m_received until they hold a whole head, which is answered; reading
 * then pauses until checkSent sees that the answer has left, reports the connection idle and looks
 * for the next request. Both abort and a disconnect end in closed, which tells the owner once.
 */
#include "app/http_connection.h"

#include <sys/ioctl.h>

#include <QSslSocket>
#include <QTcpSocket>
#include <string_view>

#include "app/http_request.h"

namespace telvix::app {

HttpConnection::HttpConnection(QTcpSocket* socket, Limits limits, Answer answer, Notify onIdle,
                               Notify onClosed, QObject* parent)
    : QObject(parent),
      m_socket(socket),
      m_limits(limits),
      m_answer(std::move(answer)),
      m_onIdle(std::move(onIdle)),
      m_onClosed(std::move(onClosed)) {
    m_socket->setParent(this);
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(m_limits.deadline);
    connect(&m_deadline, &QTimer::timeout, this, &HttpConnection::abort);
    connect(m_socket, &QTcpSocket::readyRead, this, &HttpConnection::readRequests);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &HttpConnection::checkSent);
    connect(m_socket, &QTcpSocket::disconnected, this, &HttpConnection::closed);
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        // The peer's close arrives as disconnected; anything else, such as a failed TLS
        // handshake, ends the connection here.
        if (error != QAbstractSocket::RemoteHostClosedError) {
            abort();
        }
    });
    if (auto* tls = qobject_cast<QSslSocket*>(m_socket)) {
        connect(tls, &QSslSocket::encryptedBytesWritten, this, &HttpConnection::checkSent);
    }
    m_deadline.start();
    // Bytes that arrived before the signals were connected may cause no further readyRead, so one
    // read is queued. It is not called directly because the callbacks could then run before the
    // owner has stored this object.
    QMetaObject::invokeMethod(this, &HttpConnection::readRequests, Qt::QueuedConnection);
}

bool HttpConnection::canGiveWay() const {
    if (m_answering || m_socket->bytesAvailable() > 0) {
        return false;
    }
    int unread = 0;
    // Asks the kernel for bytes that Qt has not read yet. If the query fails, the connection
    // counts as free to close.
    return ::ioctl(static_cast<int>(m_socket->socketDescriptor()), FIONREAD, &unread) != 0 ||
           unread == 0;
}

void HttpConnection::abort() {
    m_deadline.stop();
    m_socket->abort();
    // The socket's abort may already have got here through disconnected; m_closed makes the second
    // call do nothing.
    closed();
}

void HttpConnection::readRequests() {
    while (!m_answering && !m_closing && !m_closed) {
        // m_received never outgrows the limit: with 16384 allowed and 16000 held, at most 384 more
        // bytes are read.
        if (const qint64 room = m_limits.maxRequestBytes - m_received.size(); room > 0) {
            m_received += m_socket->read(room);
        }
        const auto head = parseRequestHead(
            std::string_view(m_received.constData(), static_cast<std::size_t>(m_received.size())));
        if (head) {
            // A body is never read, so its bytes would be taken for the next request if the
            // connection stayed open.
            const bool closes = !keepsAlive(*head) || hasBody(*head);
            const Persistence persistence = closes                    ? Persistence::Closed
                                            : head->minorVersion == 0 ? Persistence::KeptAlive
                                                                      : Persistence::Kept;
            send(m_answer(*head), persistence, head->method != "HEAD");
            // Only now may the bytes go: the views in head point into m_received. What remains is
            // the start of a request sent ahead.
            m_received.remove(0, static_cast<qsizetype>(head->size));
        } else if (head.error() == HeadProblem::Incomplete) {
            if (m_received.size() >= m_limits.maxRequestBytes) {
                abort();
            }
            return;
        } else {
            // After a head that cannot be parsed there is no telling where the next request
            // starts, so the connection ends with this answer.
            send(statusResponse(head.error() == HeadProblem::UnsupportedVersion ? 505 : 400),
                 Persistence::Closed, true);
        }
    }
}

void HttpConnection::send(const Response& response, Persistence persistence, bool withBody) {
    const std::string head =
        responseHead(response, persistence, httpDate(std::chrono::system_clock::now()));
    m_answering = true;
    m_deadline.start();
    m_socket->write(head.data(), static_cast<qint64>(head.size()));
    if (withBody) {
        m_socket->write(response.body.data(), static_cast<qint64>(response.body.size()));
    }
    if (persistence == Persistence::Closed) {
        // Set before disconnecting, which can emit signals before it returns; checkSent must then
        // not read on.
        m_closing = true;
        // Sends what is buffered first.
        m_socket->disconnectFromHost();
    }
}

void HttpConnection::checkSent() {
    const auto* tls = qobject_cast<const QSslSocket*>(m_socket);
    // Over TLS an answer passes through two buffers, plain and encrypted, and both must be empty.
    if (!m_answering || m_socket->bytesToWrite() > 0 || (tls && tls->encryptedBytesToWrite() > 0)) {
        return;
    }
    m_answering = false;
    if (m_closing) {
        // The deadline keeps running here, so a peer that does not finish the close is still
        // dropped.
        return;
    }
    m_deadline.start();
    m_onIdle(this);
    readRequests();
}

void HttpConnection::closed() {
    if (m_closed) {
        return;
    }
    m_closed = true;
    m_answering = false;
    m_deadline.stop();
    m_onClosed(this);
}

}  // namespace telvix::app
