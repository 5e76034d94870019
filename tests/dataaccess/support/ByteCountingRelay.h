#pragma once

#include <atomic>
#include <thread>

// A loopback TCP relay to a server port that counts the bytes each side
// sends, so a test can see how much a client really read or wrote, and its
// exchanges: the times a client sent after it had received something, which
// for a client that waits for its answers is its round trips. It stands
// where an SSH tunnel's local end would.
class TByteCountingRelay {
public:
  explicit TByteCountingRelay(int serverPort);
  ~TByteCountingRelay();
  int Port() const { return FPort; }
  long long BytesFromServer() const { return FFromServer.load(); }
  long long BytesToServer() const { return FToServer.load(); }
  long long Exchanges() const { return FExchanges.load(); }
  // Lets at most that many bytes a second through from the server (0: no
  // limit), as a slow network would: reading a large value then takes a
  // while.
  void SetRateFromServer(long long bytesPerSecond) { FRate = bytesPerSecond; }
  // Passes nothing on and lets no one new through, as a network that went
  // dead without closing anything.
  void SetFrozen(bool frozen) { FFrozen = frozen; }

private:
  void Run();
  int FServerPort;
  int FListen = -1;
  int FPort = 0;
  std::atomic<bool> FStop{false};
  std::atomic<long long> FFromServer{0};
  std::atomic<long long> FToServer{0};
  std::atomic<long long> FExchanges{0};
  std::atomic<long long> FRate{0};
  std::atomic<bool> FFrozen{false};
  std::thread FThread;
};
