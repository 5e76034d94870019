// A loopback TCP relay that holds every byte for a fixed time in each
// direction before passing it on, as a far network would (a 10 ms delay each
// way is a 20 ms round trip). It stands between the program and the server
// on a port of its own; the cancel requests libpq sends on new connections
// take the same way. Header only; a benchmark includes it from its main.cpp.
#pragma once

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <deque>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace bench {

class TDelayRelay {
public:
  TDelayRelay(int serverPort, int delayMs) : FServerPort(serverPort), FDelay(delayMs) {
    FListen = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(FListen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(FListen, 16) != 0)
      throw std::runtime_error("the relay cannot listen");
    socklen_t len = sizeof a;
    getsockname(FListen, reinterpret_cast<sockaddr*>(&a), &len);
    FPort = ntohs(a.sin_port);
    FThread = std::thread([this] { Run(); });
  }
  ~TDelayRelay() {
    FStop = true;
    FThread.join();
    close(FListen);
  }
  TDelayRelay(const TDelayRelay&) = delete;
  TDelayRelay& operator=(const TDelayRelay&) = delete;

  int Port() const { return FPort; }

private:
  using TClock = std::chrono::steady_clock;
  struct TChunk {
    TClock::time_point Due;
    std::vector<char> Bytes;
    size_t Sent = 0;
  };
  // One direction of one connection: what was read and waits for its time.
  struct TWay {
    int From = -1, To = -1;
    std::deque<TChunk> Held;
    bool FromClosed = false;
  };

  static int ConnectTo(int port) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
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

  void Run() {
    std::vector<TWay> ways; // pairs: 2i client->server, 2i+1 server->client
    std::vector<char> buffer(1 << 16);
    while (!FStop) {
      const TClock::time_point now = TClock::now();
      int wait = 50;
      std::vector<pollfd> fds{{FListen, POLLIN, 0}};
      for (const TWay& w : ways) {
        fds.push_back({w.FromClosed ? -1 : w.From, POLLIN, 0});
        if (!w.Held.empty()) {
          const auto due =
              std::chrono::duration_cast<std::chrono::milliseconds>(w.Held.front().Due - now)
                  .count();
          wait = std::min<int>(wait, std::max<long long>(0, due));
        }
      }
      poll(fds.data(), fds.size(), wait);
      if (fds[0].revents & POLLIN) {
        const int client = accept(FListen, nullptr, nullptr);
        const int server = ConnectTo(FServerPort);
        if (server < 0) {
          close(client);
        } else {
          ways.push_back({client, server, {}, false});
          ways.push_back({server, client, {}, false});
        }
      }
      for (size_t i = 0; i + 1 < fds.size(); ++i) {
        TWay& w = ways[i];
        if (!(fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR)))
          continue;
        const ssize_t n = read(w.From, buffer.data(), buffer.size());
        if (n <= 0)
          w.FromClosed = true;
        else
          w.Held.push_back({TClock::now() + std::chrono::milliseconds(FDelay),
                            std::vector<char>(buffer.begin(), buffer.begin() + n)});
      }
      const TClock::time_point later = TClock::now();
      for (TWay& w : ways)
        while (!w.Held.empty() && w.Held.front().Due <= later) {
          TChunk& c = w.Held.front();
          const ssize_t n = write(w.To, c.Bytes.data() + c.Sent, c.Bytes.size() - c.Sent);
          if (n <= 0) {
            w.Held.clear();
            w.FromClosed = true;
            break;
          }
          c.Sent += size_t(n);
          if (c.Sent == c.Bytes.size())
            w.Held.pop_front();
        }
      // A connection ends once a side closed and what it sent has passed.
      for (size_t i = 0; i < ways.size(); i += 2) {
        TWay& up = ways[i];
        TWay& down = ways[i + 1];
        if ((up.FromClosed && up.Held.empty()) || (down.FromClosed && down.Held.empty())) {
          close(up.From);
          close(down.From);
          up.From = -2;
        }
      }
      for (size_t i = 0; i < ways.size();)
        if (ways[i].From == -2)
          ways.erase(ways.begin() + i, ways.begin() + i + 2);
        else
          i += 2;
    }
    for (size_t i = 0; i < ways.size(); i += 2) {
      close(ways[i].From);
      close(ways[i + 1].From);
    }
  }

  int FServerPort;
  int FDelay;
  int FListen = -1;
  int FPort = 0;
  std::atomic<bool> FStop{false};
  std::thread FThread;
};

} // namespace bench
