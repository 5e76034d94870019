#pragma once

class QNetworkReply;

// Waits for a network answer on the main thread: the windows keep painting,
// no input reaches them meanwhile, and the request is given up after a time.
class TReplyWait {
public:
  // True when the time ran out (the reply was aborted then).
  static bool Wait(QNetworkReply* reply, int timeoutMs);
};
