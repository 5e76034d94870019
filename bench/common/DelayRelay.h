// A TCP relay that holds back every byte for a fixed time in each direction,
// so a server on this machine answers like one far away: with a delay of
// 5 ms each way, every round trip takes 10 ms. It listens on a free port of
// 127.0.0.1, opens a connection to the target for every client and runs on a
// thread of its own until it is destroyed. Bandwidth is not limited.
//
// It also counts exchanges: the times a client sent something after it had
// received something (the first message of a connection counts). For a
// client that waits for each answer before it goes on, that is the number of
// round trips it made; a client that streams (a pipeline) counts more, as
// its sending and receiving interleave.
#pragma once

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace bench {

class TDelayRelay {
public:
  using TClock = std::chrono::steady_clock;

  // targetPort on 127.0.0.1; delayMs: the delay of each direction.
  TDelayRelay(int targetPort, int delayMs) : FTargetPort(targetPort), FDelay(delayMs) {
    FListener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    setsockopt(FListener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a = Loopback(0);
    socklen_t len = sizeof a;
    if (FListener < 0 || bind(FListener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        listen(FListener, 64) != 0 ||
        getsockname(FListener, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      throw std::runtime_error(std::string("relay: cannot listen: ") + std::strerror(errno));
    FPort = ntohs(a.sin_port);
    SetNonBlocking(FListener);
    if (pipe2(FWake, O_CLOEXEC | O_NONBLOCK) != 0)
      throw std::runtime_error("relay: cannot make a pipe");
    FThread = std::thread([this] { Loop(); });
  }

  ~TDelayRelay() {
    FStop = true;
    const char c = 0;
    (void)!write(FWake[1], &c, 1);
    FThread.join();
    for (auto& p : FPairs) {
      close(p->Client);
      close(p->Server);
    }
    close(FListener);
    close(FWake[0]);
    close(FWake[1]);
  }

  TDelayRelay(const TDelayRelay&) = delete;
  TDelayRelay& operator=(const TDelayRelay&) = delete;

  int Port() const { return FPort; }
  int DelayMs() const { return FDelay; }
  // Exchanges since the last ResetCount, over every connection.
  long Exchanges() const { return FExchanges; }
  void ResetCount() { FExchanges = 0; }

private:
  struct TChunk {
    TClock::time_point Due;
    std::vector<char> Bytes;
    size_t Sent = 0;
  };
  // One way of a connection: bytes read from From wait until due, then go
  // to To.
  struct TWay {
    std::deque<TChunk> Queue;
    bool Eof = false; // From closed: To is shut for writing once Queue is sent
    bool Shut = false;
  };
  struct TPair {
    int Client, Server;
    TWay Up, Down;        // client to server, server to client
    bool Received = true; // the client got bytes since it last sent
    bool Dead = false;
  };

  static sockaddr_in Loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
  }
  static void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }
  static void NoDelay(int fd) {
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }

  void Accept() {
    for (;;) {
      const int c = accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0)
        return;
      const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      const sockaddr_in a = Loopback(FTargetPort);
      if (s < 0 || connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        close(c);
        if (s >= 0)
          close(s);
        continue;
      }
      SetNonBlocking(c);
      SetNonBlocking(s);
      NoDelay(c);
      NoDelay(s);
      auto p = std::make_unique<TPair>();
      p->Client = c;
      p->Server = s;
      FPairs.push_back(std::move(p));
    }
  }

  // Reads what is there into the way's queue, due after the delay.
  void Read(int from, TWay& way, TPair& p, bool up) {
    char buffer[65536];
    for (;;) {
      const ssize_t n = read(from, buffer, sizeof buffer);
      if (n > 0) {
        if (up && p.Received) {
          ++FExchanges;
          p.Received = false;
          if (FTrace)
            std::fprintf(stderr, "relay: exchange %ld, %zd bytes from the client\n",
                         long(FExchanges), n);
        }
        if (!up)
          p.Received = true;
        way.Queue.push_back({TClock::now() + std::chrono::milliseconds(FDelay),
                             std::vector<char>(buffer, buffer + n)});
        continue;
      }
      if (n == 0)
        way.Eof = true;
      else if (errno != EAGAIN && errno != EINTR)
        way.Eof = true;
      return;
    }
  }

  // Sends what is due; returns false when the peer is gone.
  bool Write(int to, TWay& way) {
    const auto now = TClock::now();
    while (!way.Queue.empty() && way.Queue.front().Due <= now) {
      TChunk& c = way.Queue.front();
      const ssize_t n = write(to, c.Bytes.data() + c.Sent, c.Bytes.size() - c.Sent);
      if (n < 0)
        return errno == EAGAIN || errno == EINTR;
      c.Sent += size_t(n);
      if (c.Sent < c.Bytes.size())
        return true;
      way.Queue.pop_front();
    }
    if (way.Queue.empty() && way.Eof && !way.Shut) {
      shutdown(to, SHUT_WR);
      way.Shut = true;
    }
    return true;
  }

  void Loop() {
    while (!FStop) {
      std::vector<pollfd> fds{{FListener, POLLIN, 0}, {FWake[0], POLLIN, 0}};
      auto next = TClock::time_point::max();
      const auto now = TClock::now();
      for (auto& p : FPairs) {
        short c = p->Up.Eof ? 0 : POLLIN, s = p->Down.Eof ? 0 : POLLIN;
        for (TWay* w : {&p->Up, &p->Down}) {
          if (w->Queue.empty())
            continue;
          if (w->Queue.front().Due <= now)
            (w == &p->Up ? s : c) |= POLLOUT;
          else
            next = std::min(next, w->Queue.front().Due);
        }
        // A side with nothing to wait for is left out: poll would report
        // its hang-up again and again.
        fds.push_back({c ? p->Client : -1, c, 0});
        fds.push_back({s ? p->Server : -1, s, 0});
      }
      int timeout = -1;
      if (next != TClock::time_point::max())
        timeout = int(std::max<long>(
            0,
            std::chrono::duration_cast<std::chrono::microseconds>(next - now).count() / 1000 + 1));
      if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
        return;
      if (fds[0].revents)
        Accept();
      char drain[16];
      while (read(FWake[0], drain, sizeof drain) > 0) {
      }
      for (size_t i = 0; i < FPairs.size() && 2 + 2 * i < fds.size(); ++i) {
        TPair& p = *FPairs[i];
        if (!p.Up.Eof && (fds[2 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR)))
          Read(p.Client, p.Up, p, true);
        if (!p.Down.Eof && (fds[3 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR)))
          Read(p.Server, p.Down, p, false);
        if (!Write(p.Server, p.Up) || !Write(p.Client, p.Down))
          p.Dead = true;
        if ((p.Up.Shut && p.Down.Shut) || p.Dead) {
          close(p.Client);
          close(p.Server);
          p.Client = p.Server = -1;
        }
      }
      std::erase_if(FPairs, [](const std::unique_ptr<TPair>& p) { return p->Client < 0; });
    }
  }

  int FTargetPort;
  int FDelay;
  int FPort = 0;
  int FListener = -1;
  int FWake[2] = {-1, -1};
  std::atomic<bool> FStop{false};
  std::atomic<long> FExchanges{0};
  // SV_RELAY_TRACE=1: every exchange on standard error.
  const bool FTrace = std::getenv("SV_RELAY_TRACE") && std::getenv("SV_RELAY_TRACE")[0] == '1';
  std::vector<std::unique_ptr<TPair>> FPairs;
  std::thread FThread;
};

} // namespace bench
