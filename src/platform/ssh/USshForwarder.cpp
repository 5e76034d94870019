/*
 * Relays TCP streams through libssh direct-tcpip channels to one destination host and port, on a
 * single background thread. Either Listen binds a loopback port and Start then accepts any number
 * of clients, or OpenPipe opens one channel over a socket pair and hands the caller the other end.
 * Run polls the wake-up event, the listener, the session's socket and every link's socket, accepts
 * new clients, and lets Pump move buffered data both ways with half-closes. Stop signals the
 * event, joins the thread and closes what is left; FLinks and FListenFd belong to the thread while
 * it runs, and only FLastError is shared under a lock.
 */
#include "USshForwarder.h"

#include <QByteArray>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "UException.h"

namespace {

// How much of one direction is held before reading from that side pauses.
constexpr qsizetype MaxBuffered = 256 * 1024;
// Size of one read from either side, in bytes.
constexpr int ChunkSize = 32 * 1024;
// The relay wakes now and then even without events, as a safety net.
constexpr int IdleWakeMs = 1000;

// EINTR counts as "try again later" too, just like a full or empty non-blocking socket.
bool WouldBlock(int error) {
  return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

QString SystemError(int error) {
  return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

// One relayed stream: the client's socket and its channel. RemoteEof means the channel gave EOF,
// ClientEof that reading the client has ended, ClientShut that the client's write side is shut,
// EofSent that EOF went to the server, and ClientGone that the client socket failed or hung up.
struct TSshForwarder::TLink {
  int Fd = -1;
  ssh_channel Channel = nullptr;
  QByteArray ToClient;  // read from the channel, not yet sent to the client
  QByteArray ToChannel; // read from the client, not yet taken by the channel
  bool RemoteEof = false;
  bool ClientEof = false;
  bool ClientShut = false;
  bool EofSent = false;
  bool ClientGone = false;
};

TSshForwarder::TSshForwarder() {
  // Non-blocking event counter that Stop writes to wake the poll in Run.
  FWakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (FWakeFd < 0)
    throw Exception(QStringLiteral("Can not create the SSH tunnel's wake-up event: %1")
                        .arg(SystemError(errno)));
}

TSshForwarder::~TSshForwarder() {
  // Stop joins the thread first, since the thread polls FWakeFd until then.
  Stop();
  ::close(FWakeFd);
}

bool TSshForwarder::Listen(int port) {
  if (port <= 0 || port > 65535)
    throw Exception(QStringLiteral("Can not listen on 127.0.0.1:%1: not a port number.").arg(port));
  // One listener and one relay per forwarder.
  if (FListenFd >= 0 || FThread.joinable())
    throw Exception(QStringLiteral("The SSH tunnel already listens on port %1.").arg(FListenPort));
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0)
    throw Exception(QStringLiteral("Can not create the SSH tunnel's listening socket: %1")
                        .arg(SystemError(errno)));
  // A restarted tunnel must get its port back while old connections linger
  // in TIME_WAIT.
  int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  // Only this machine's loopback interface is bound.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, SOMAXCONN) != 0) {
    int error = errno;
    ::close(fd);
    // A port in use or not allowed gives false so the caller can try another port; other failures
    // throw. The socket is closed either way.
    if (error == EADDRINUSE || error == EACCES)
      return false;
    throw Exception(
        QStringLiteral("Can not listen on 127.0.0.1:%1: %2").arg(port).arg(SystemError(error)));
  }
  FListenFd = fd;
  FListenPort = port;
  return true;
}

// Listen must have succeeded first.
void TSshForwarder::Start(ssh_session session, const QString& destHost, int destPort) {
  if (FListenFd < 0)
    throw Exception(QStringLiteral("The SSH tunnel has no listening port."));
  StartThread(session, destHost, destPort);
}

// The channel is opened on the caller's thread before the relay starts, so a refusal throws here.
// The caller owns the returned end and closes it to end the stream; the relay never listens, and
// FListenFd stays -1.
int TSshForwarder::OpenPipe(ssh_session session, const QString& destHost, int destPort) {
  if (FListenFd >= 0 || FThread.joinable())
    throw Exception(QStringLiteral("The SSH relay already runs."));
  const QByteArray host = destHost.toUtf8();
  auto link = std::make_unique<TLink>();
  link->Channel = ssh_channel_new(session);
  if (!link->Channel || ssh_channel_open_forward(link->Channel, host.constData(), destPort,
                                                 "127.0.0.1", 0) != SSH_OK) {
    const QString error = QString::fromUtf8(ssh_get_error(session));
    CloseLink(*link);
    throw Exception(QStringLiteral("The SSH server could not open a connection to %1:%2: %3")
                        .arg(destHost)
                        .arg(destPort)
                        .arg(error));
  }
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    const int error = errno;
    CloseLink(*link);
    throw Exception(
        QStringLiteral("Can not create the SSH relay's socket pair: %1").arg(SystemError(error)));
  }
  const int flags = ::fcntl(ends[0], F_GETFL);
  ::fcntl(ends[0], F_SETFL, flags | O_NONBLOCK);
  link->Fd = ends[0];
  FLinks.push_back(std::move(link));
  StartThread(session, destHost, destPort);
  return ends[1];
}

// The fields are set before the thread starts, and Run reads them without locking.
void TSshForwarder::StartThread(ssh_session session, const QString& destHost, int destPort) {
  if (FThread.joinable())
    throw Exception(QStringLiteral("The SSH tunnel already runs."));
  FSession = session;
  FDestHost = destHost.toUtf8();
  FDestPort = destPort;
  FStopRequested = false;
  {
    std::lock_guard<std::mutex> lock(FErrorLock);
    FLastError.clear();
  }
  FRunning = true;
  FThread = std::thread([this] { Run(); });
}

// Safe to call when nothing runs. After the join the counter is read back to zero so a later Start
// does not wake at once.
void TSshForwarder::Stop() {
  if (FThread.joinable()) {
    FStopRequested = true;
    uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(FWakeFd, &one, sizeof one);
    FThread.join();
    uint64_t drained;
    [[maybe_unused]] ssize_t read = ::read(FWakeFd, &drained, sizeof drained);
  }
  if (FListenFd >= 0) {
    ::close(FListenFd);
    FListenFd = -1;
  }
  // Links a relay that never ran still holds.
  for (auto& link : FLinks)
    CloseLink(*link);
  FLinks.clear();
  FRunning = false;
  FSession = nullptr;
}

QString TSshForwarder::LastError() const {
  std::lock_guard<std::mutex> lock(FErrorLock);
  return FLastError;
}

void TSshForwarder::SetError(const QString& error) {
  std::lock_guard<std::mutex> lock(FErrorLock);
  FLastError = error;
}

void TSshForwarder::Run() {
  std::vector<std::unique_ptr<TLink>>& links = FLinks;
  // The event drives the session's own socket, so packets that concern no
  // channel (keep-alives, disconnects) are handled while nothing is relayed.
  ssh_event event = ssh_event_new();
  // On failure the loop is skipped, but the teardown below still runs; event is checked for null
  // there.
  if (!event || ssh_event_add_session(event, FSession) != SSH_OK) {
    SetError(QStringLiteral("Can not watch the SSH session."));
    FStopRequested = true;
  }
  const socket_t sessionFd = ssh_get_fd(FSession);
  std::vector<pollfd> fds;
  bool progress = false;
  while (!FStopRequested) {
    fds.clear();
    // The order is fixed: 0 the wake event, 1 the listener, 2 the session, 3 + i link i; the index
    // arithmetic below depends on it. Without a listener fd 1 is -1, which poll ignores.
    fds.push_back({FWakeFd, POLLIN, 0});
    fds.push_back({FListenFd, POLLIN, 0});
    short sessionEvents = POLLIN;
    if (ssh_get_poll_flags(FSession) & SSH_WRITE_PENDING)
      sessionEvents |= POLLOUT;
    fds.push_back({sessionFd, sessionEvents, 0});
    for (auto& link : links) {
      short events = 0;
      // A client is read only once its previous chunk went into the channel, which holds that
      // direction back.
      if (!link->ClientEof && link->ToChannel.isEmpty())
        events |= POLLIN;
      if (!link->ToClient.isEmpty())
        events |= POLLOUT;
      fds.push_back({link->Fd, events, 0});
    }
    // After a pass that moved data, only look for news; otherwise wait.
    int ready = ::poll(fds.data(), fds.size(), progress ? 0 : IdleWakeMs);
    if (ready < 0 && errno != EINTR) {
      SetError(QStringLiteral("The SSH tunnel stopped: %1").arg(SystemError(errno)));
      break;
    }
    // A wake-up from Stop ends the loop before anything else is handled.
    if (ready > 0 && fds[0].revents)
      break;
    if (ready > 0 && fds[2].revents)
      ssh_event_dopoll(event, 0);
    if (!ssh_is_connected(FSession)) {
      SetError(QStringLiteral("The SSH server closed the connection: %1")
                   .arg(QString::fromUtf8(ssh_get_error(FSession))));
      break;
    }
    // Done before AcceptAll, because fds lines up with links only as they were before new links
    // are added.
    for (size_t i = 0; ready > 0 && i < links.size(); ++i)
      if (fds[3 + i].revents & (POLLERR | POLLHUP))
        links[i]->ClientGone = true;
    if (ready > 0 && (fds[1].revents & POLLIN))
      AcceptAll();

    progress = false;
    for (auto it = links.begin(); it != links.end();) {
      // A finished link is closed and erased here; erase returns the next element to go on with.
      if (Pump(**it, progress) == TPump::Done) {
        CloseLink(**it);
        it = links.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& link : links)
    CloseLink(*link);
  links.clear();
  if (event) {
    ssh_event_remove_session(event, FSession);
    ssh_event_free(event);
  }
  // Nobody can use the port once the relay is gone: close it at once so
  // clients are refused rather than left waiting.
  if (FListenFd >= 0)
    ::close(FListenFd);
  FListenFd = -1;
  FRunning = false;
}

// Accepts until accept would block. ECONNABORTED and EINTR try again; other errors are recorded
// and end the loop. Each client gets its own channel, with its source port as originator port;
// when the server refuses one, the error is recorded, the socket closed, and the next client
// taken.
void TSshForwarder::AcceptAll() {
  for (;;) {
    sockaddr_in peer{};
    socklen_t peerLength = sizeof peer;
    int fd = ::accept4(FListenFd, reinterpret_cast<sockaddr*>(&peer), &peerLength,
                       SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (!WouldBlock(errno) && errno != ECONNABORTED)
        SetError(QStringLiteral("The SSH tunnel could not accept a connection: %1")
                     .arg(SystemError(errno)));
      if (errno == ECONNABORTED || errno == EINTR)
        continue;
      return;
    }
    int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    auto link = std::make_unique<TLink>();
    link->Fd = fd;
    link->Channel = ssh_channel_new(FSession);
    if (!link->Channel || ssh_channel_open_forward(link->Channel, FDestHost.constData(), FDestPort,
                                                   "127.0.0.1", ntohs(peer.sin_port)) != SSH_OK) {
      SetError(QStringLiteral("The SSH server could not open a connection to %1:%2: %3")
                   .arg(QString::fromUtf8(FDestHost))
                   .arg(FDestPort)
                   .arg(QString::fromUtf8(ssh_get_error(FSession))));
      CloseLink(*link);
      continue;
    }
    FLinks.push_back(std::move(link));
  }
}

// One pass over a link, never waiting: it reads the channel, sends what the client takes, shuts
// the client's write side after the server's EOF, reads one chunk from the client, writes it
// within the channel window, sends EOF, and then says whether the link is finished.
TSshForwarder::TPump TSshForwarder::Pump(TLink& l, bool& progress) {
  // One buffer per thread serves both directions; each read is copied into a QByteArray before the
  // buffer is used again.
  static thread_local char buffer[ChunkSize];
  // Server to client.
  while (!l.RemoteEof && l.ToClient.size() < MaxBuffered) {
    int n = ssh_channel_read_nonblocking(l.Channel, buffer, sizeof buffer, 0);
    if (n > 0) {
      l.ToClient.append(buffer, n);
      progress = true;
    } else if (n == SSH_EOF || (n == 0 && ssh_channel_is_eof(l.Channel)) ||
               (n < 0 && ssh_channel_is_closed(l.Channel))) {
      l.RemoteEof = true;
      progress = true;
    } else if (n == 0) {
      break;
    } else {
      // Any other negative result is a channel error and ends the link.
      return TPump::Done;
    }
  }
  if (!l.ToClient.isEmpty()) {
    // MSG_NOSIGNAL turns a write to a closed client into an error instead of SIGPIPE.
    ssize_t w = ::send(l.Fd, l.ToClient.constData(), size_t(l.ToClient.size()), MSG_NOSIGNAL);
    if (w > 0) {
      l.ToClient.remove(0, w);
      progress = true;
    } else if (w < 0 && !WouldBlock(errno)) {
      return TPump::Done;
    }
  }
  // Once the server's data has all been delivered, the client sees EOF but can still send.
  if (l.RemoteEof && l.ToClient.isEmpty() && !l.ClientShut) {
    ::shutdown(l.Fd, SHUT_WR);
    l.ClientShut = true;
    progress = true;
  }
  // Client to server.
  if (!l.ClientEof && l.ToChannel.isEmpty()) {
    ssize_t r = ::recv(l.Fd, buffer, sizeof buffer, 0);
    if (r > 0) {
      l.ToChannel = QByteArray(buffer, r);
      progress = true;
    } else if (r == 0 || !WouldBlock(errno)) {
      l.ClientEof = true;
      // r == 0 is an orderly EOF; a read error also marks the client gone.
      l.ClientGone = r < 0;
      progress = true;
    }
  }
  if (!l.ToChannel.isEmpty() && !ssh_channel_is_closed(l.Channel)) {
    // Never more than the window: the write then returns without waiting
    // for the server, so one slow connection cannot hold up the others.
    uint32_t window = ssh_channel_window_size(l.Channel);
    // An empty window leaves the data for a later pass.
    if (window > 0) {
      int w = ssh_channel_write(l.Channel, l.ToChannel.constData(),
                                uint32_t(qMin<qsizetype>(window, l.ToChannel.size())));
      if (w == SSH_ERROR)
        return TPump::Done;
      if (w > 0) {
        l.ToChannel.remove(0, w);
        progress = true;
      }
    }
  }
  // EOF goes to the server only after every byte the client sent was written.
  if (l.ClientEof && l.ToChannel.isEmpty() && !l.EofSent && !ssh_channel_is_closed(l.Channel)) {
    ssh_channel_send_eof(l.Channel);
    l.EofSent = true;
    progress = true;
  }
  // A link ends when the server side is drained and the client side is done or the channel closed,
  // or when the client is gone with nothing left to write. For example a client that sent EOF
  // while the server still answers stays open until RemoteEof and an empty ToClient.
  const bool remoteDone = l.RemoteEof && l.ToClient.isEmpty();
  const bool clientDone = (l.ClientEof && l.ToChannel.isEmpty()) || l.ClientGone;
  if (remoteDone && (clientDone || ssh_channel_is_closed(l.Channel)))
    return TPump::Done;
  if (l.ClientGone && l.ToChannel.isEmpty())
    return TPump::Done;
  return TPump::Open;
}

// Resets each handle after closing it, so a second call does nothing.
void TSshForwarder::CloseLink(TLink& link) {
  if (link.Channel) {
    if (!ssh_channel_is_closed(link.Channel))
      ssh_channel_close(link.Channel);
    ssh_channel_free(link.Channel);
    link.Channel = nullptr;
  }
  if (link.Fd >= 0) {
    ::close(link.Fd);
    link.Fd = -1;
  }
}
