/*
 * Relays loopback TCP between test clients and a server port, counting the bytes. The constructor
 * binds a free port, and a background thread accepts clients, connects each to the server, and
 * copies bytes both ways. The test thread shares the FToServer, FFromServer and FExchanges
 * counters and the FFrozen, FRate and FStop switches with that thread. Freezing pauses all
 * forwarding, and a positive rate slows server-to-client traffic.
 */
#include "ByteCountingRelay.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

int ConnectTo(int port) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(s);
    return -1;
  }
  return s;
}

} // namespace

// Binding port 0 lets the system choose a free port, which getsockname reads back into FPort. The
// thread starts last, after every field it reads has been set.
TByteCountingRelay::TByteCountingRelay(int serverPort) : FServerPort(serverPort) {
  FListen = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(FListen, reinterpret_cast<sockaddr*>(&a), sizeof a);
  listen(FListen, 8);
  socklen_t len = sizeof a;
  getsockname(FListen, reinterpret_cast<sockaddr*>(&a), &len);
  FPort = ntohs(a.sin_port);
  FThread = std::thread([this] { Run(); });
}

// Run checks FStop on every pass and waits at most 50 ms in poll, or 20 ms when frozen, so join
// returns soon. The thread closes its own pairs before FListen is closed here.
TByteCountingRelay::~TByteCountingRelay() {
  FStop = true;
  FThread.join();
  close(FListen);
}

void TByteCountingRelay::Run() {
  struct TPair {
    int Client, Server;
    bool Received = true; // the client got bytes since it last sent
  };
  std::vector<TPair> pairs;
  std::vector<char> buffer(1 << 16);
  while (!FStop) {
    if (FFrozen) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    std::vector<pollfd> fds{{FListen, POLLIN, 0}};
    for (const TPair& p : pairs) {
      fds.push_back({p.Client, POLLIN, 0});
      fds.push_back({p.Server, POLLIN, 0});
    }
    if (poll(fds.data(), fds.size(), 50) <= 0)
      continue;
    if (fds[0].revents & POLLIN) {
      const int client = accept(FListen, nullptr, nullptr);
      const int server = ConnectTo(FServerPort);
      if (server < 0)
        close(client);
      else
        pairs.push_back({client, server, true});
    }
    // fds[0] is the listener, and pair i owns fds[1+2i] for the client and fds[2+2i] for the
    // server. The bound comes from fds rather than pairs.size(), so a pair accepted in this pass
    // is not read before it has been polled.
    for (size_t i = 0; i < (fds.size() - 1) / 2; ++i) {
      TPair& p = pairs[i];
      bool closed = false;
      for (int side = 0; side < 2 && !closed; ++side) {
        if (!(fds[1 + 2 * i + side].revents & (POLLIN | POLLHUP | POLLERR)))
          continue;
        const int from = side == 0 ? p.Client : p.Server, to = side == 0 ? p.Server : p.Client;
        const ssize_t n = read(from, buffer.data(), buffer.size());
        if (n <= 0) {
          closed = true;
          break;
        }
        (side == 1 ? FFromServer : FToServer) += n;
        // An exchange is counted when the client sends after having received bytes. A request and
        // its reply therefore count once, however many reads either side takes.
        if (side == 0 && p.Received)
          ++FExchanges;
        p.Received = side == 1;
        // Sleeping n·1000000/FRate microseconds holds the server's traffic to about FRate bytes
        // per second. For example, a full 65536-byte read at 1048576 waits 62500 µs.
        if (side == 1 && FRate > 0)
          std::this_thread::sleep_for(std::chrono::microseconds(n * 1000000 / FRate));
        for (ssize_t done = 0; done < n;) {
          const ssize_t w = write(to, buffer.data() + done, n - done);
          if (w <= 0) {
            closed = true;
            break;
          }
          done += w;
        }
      }
      // An end or error on read, or a failed write, closes both sockets. The pair is only marked
      // with -1 here and removed after the loop, so the indexes into fds stay aligned.
      if (closed) {
        close(p.Client);
        close(p.Server);
        p.Client = p.Server = -1;
      }
    }
    std::erase_if(pairs, [](const TPair& p) { return p.Client < 0; });
  }
  for (const TPair& p : pairs) {
    close(p.Client);
    close(p.Server);
  }
}
