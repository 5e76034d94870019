/*
 * Runs a worker thread that saves queued values through TExportFiles while the caller keeps
 * reading rows. Add appends to FQueue under FLock, Run takes the whole queue, writes each job
 * outside the lock and moves the results into FDone, and Take hands them back. FPending counts a
 * job from Add until its result is in FDone.
 */
#include "UExportWriter.h"

#include "UException.h"
#include "UExportFiles.h"

#include <system_error>

TExportWriter::TExportWriter(TExportFiles& files) : FFiles(files) {}

TExportWriter::~TExportWriter() {
  {
    // Run returns only when FEnd is set and the queue is empty, so values queued before this are
    // still written before the join.
    std::unique_lock<std::mutex> lock(FLock);
    FEnd = true;
    FWork.notify_one();
  }
  if (FThread.joinable())
    FThread.join();
}

void TExportWriter::Wake(std::unique_lock<std::mutex>&) {
  // Clearing FIdle here keeps later calls from notifying again until Run waits once more.
  if (FIdle && (!FQueue.empty() || FEnd)) {
    FIdle = false;
    FWork.notify_one();
  }
}

bool TExportWriter::Start() {
  try {
    FThread = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void TExportWriter::Add(TJob job) {
  std::unique_lock<std::mutex> lock(FLock);
  // One value alone is never held back, whatever its size.
  const auto room = [&] {
    return FQueue.empty() || (qsizetype(FQueue.size()) < MaxQueuedJobs &&
                              FQueuedBytes + job.Value.size() <= MaxQueuedBytes);
  };
  if (!room()) {
    // Waking first matters: with fewer than WakeAt jobs queued the thread may be idle, and this
    // wait would then never end.
    Wake(lock);
    FWaiting = true;
    FSpace.wait(lock, room);
    FWaiting = false;
  }
  FQueuedBytes += job.Value.size();
  ++FPending;
  FQueue.push_back(std::move(job));
  if (qsizetype(FQueue.size()) >= WakeAt)
    Wake(lock);
}

std::vector<TExportWriter::TDone> TExportWriter::Take(bool wait) {
  std::vector<TDone> done;
  // FDoneCount lets a call without wait return at once, without taking the lock.
  if (!wait && FDoneCount.load(std::memory_order_acquire) == 0)
    return done;
  std::unique_lock<std::mutex> lock(FLock);
  if (wait && FPending > 0) {
    Wake(lock);
    FWaiting = true;
    FSpace.wait(lock, [&] { return FPending == 0; });
    FWaiting = false;
  }
  done.swap(FDone);
  FDoneCount.store(0, std::memory_order_release);
  return done;
}

bool TExportWriter::Busy() const {
  const std::lock_guard<std::mutex> guard(FLock);
  return FPending > 0;
}

void TExportWriter::Run() {
  std::deque<TJob> jobs;
  std::vector<TDone> done;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(FLock);
      // What was done goes back, and the queue is taken whole.
      FPending -= qsizetype(done.size());
      for (TDone& d : done)
        FDone.push_back(std::move(d));
      FDoneCount.store(qsizetype(FDone.size()), std::memory_order_release);
      done.clear();
      if (FWaiting)
        FSpace.notify_one();
      while (FQueue.empty() && !FEnd) {
        FIdle = true;
        FWork.wait(lock);
      }
      FIdle = false;
      // An empty queue here means FEnd was set; everything queued before the end has been written.
      if (FQueue.empty())
        return;
      jobs.swap(FQueue);
      FQueuedBytes = 0;
      if (FWaiting)
        FSpace.notify_one();
    }
    // Files are written without the lock, so Add can queue meanwhile; a failed save becomes that
    // job's error text and the next job still runs.
    for (TJob& job : jobs) {
      TDone d{job.Serial, std::move(job.Name), false, QString()};
      try {
        d.Rewritten = FFiles.Save(d.Name, [&](int fd) {
          return TExportFiles::WriteAll(fd, job.Value.constData(), job.Value.size());
        });
      } catch (const std::exception& e) {
        d.Error = ExceptionMessage(e);
      }
      done.push_back(std::move(d));
    }
    jobs.clear();
  }
}
