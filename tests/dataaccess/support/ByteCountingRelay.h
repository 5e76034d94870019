#pragma once

#include <atomic>
#include <thread>

// A loopback TCP relay to a server port that counts the bytes each side
// sends, so a test can see how much a client really read or wrote. It stands where
// an SSH tunnel's local end would.
class TByteCountingRelay {
public:
  explicit TByteCountingRelay(int serverPort);
  ~TByteCountingRelay();
  int Port() const { return FPort; }
  long long BytesFromServer() const { return FFromServer.load(); }
  long long BytesToServer() const { return FToServer.load(); }

private:
  void Run();
  int FServerPort;
  int FListen = -1;
  int FPort = 0;
  std::atomic<bool> FStop{false};
  std::atomic<long long> FFromServer{0};
  std::atomic<long long> FToServer{0};
  std::thread FThread;
};
