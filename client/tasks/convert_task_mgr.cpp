/*
 * Queues pictures as conversion jobs and carries each one to its end on worker threads. Queue
 * fills in the item and files the job in a map under a growing id; a worker takes the next id,
 * starts the job, polls its state, passes what it sees to the controller, then joins and erases
 * it. m_lock guards the map, the id counters and the stop flag. A job's state is atomic instead,
 * because cancelling and starting compete for it.
 */
#include "client/tasks/convert_task_mgr.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "client/app/app_globals.h"
#include "client/tasks/result_file.h"
#include "client/tasks/result_names.h"
#include "kit/win/folders.h"

ConvertTaskMgr* g_convertTaskMgr = nullptr;

namespace {
constexpr auto kPollPeriod = std::chrono::milliseconds(100);
}

std::wstring TempJpegFolder() { return g_dataFolder + L"batch/"; }

std::wstring TempJpegPathFor(int itemId) {
  return TempJpegFolder() + std::to_wstring(getpid()) + L"-" + std::to_wstring(itemId) +
         L".jpg";
}

std::wstring BatchResultPath(const std::wstring& picturePath) {
  // No separator is added, so the folder must bring its own trailing slash. A picture
  // "scan.v2.png" gives "scan.v2.txt".
  return (g_useCustomOutputFolder ? g_customOutputFolder : FolderOf(picturePath)) +
         ResultBaseName(FileNameOf(picturePath)) + L".txt";
}

ConvertTaskMgr::ConvertTaskMgr(int workers) : m_controller(GetConverCtrl()) {
  for (int i = 0; i < std::max(workers, 1); ++i)
    m_workers.emplace_back(&ConvertTaskMgr::WorkerLoop, this);
}

ConvertTaskMgr::~ConvertTaskMgr() {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    // Set under the lock, so a worker between testing its wait condition and falling asleep cannot
    // miss the wake-up.
    m_stopping = true;
  }
  m_wakeUp.notify_all();
  for (std::thread& worker : m_workers) worker.join();
}

int ConvertTaskMgr::AddTask(BatchFileItem& item) {
  return Queue(item, BatchResultPath(item.fullPath), {});
}

int ConvertTaskMgr::AddTask(BatchFileItem& item, const std::wstring& folder, std::vector<int> firstCandidates) {
  // The output path takes the first number of the list: {2, 0} gives candidate 2, an empty list
  // candidate 0.
  const std::wstring outputPath = ResultNameCandidate(folder, item.fileName, firstCandidates.empty() ? 0 : firstCandidates.front());
  return Queue(item, outputPath, std::move(firstCandidates));
}

int ConvertTaskMgr::Queue(BatchFileItem& item, const std::wstring& outputPath, std::vector<int> firstCandidates) {
  auto task = std::make_unique<ConvertTask>(item, std::move(firstCandidates));
  task->status.itemId = item.id;
  task->status.state = ConvertState::kWaiting;
  item.status = ConvertState::kWaiting;
  item.formatType = g_formatType;
  item.tempJpegPath = TempJpegPathFor(item.id);
  item.outputPath = outputPath;

  int id;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    // The first id is 1, above the initial m_lastTaken of 0, so upper_bound finds it.
    id = ++m_nextId;
    item.taskId = id;
    m_tasks[id] = std::move(task);
  }
  m_wakeUp.notify_one();
  return id;
}

bool ConvertTaskMgr::CancelTask(int id) {
  std::lock_guard<std::mutex> guard(m_lock);
  const auto found = m_tasks.find(id);
  if (found == m_tasks.end()) return false;
  ConvertState expected = ConvertState::kWaiting;
  // Succeeds only while the job still waits. A cancelled job stays in the map, and in
  // PendingCount, until a worker reaches it.
  return found->second->status.state.compare_exchange_strong(expected, ConvertState::kCancelled);
}

int ConvertTaskMgr::PendingCount() {
  std::lock_guard<std::mutex> guard(m_lock);
  return static_cast<int>(m_tasks.size());
}

void ConvertTaskMgr::WorkerLoop() {
  for (;;) {
    ConvertTask* task;
    int id;
    {
      std::unique_lock<std::mutex> lock(m_lock);
      // Ids grow, so the next job in queue order is the first after the last one taken.
      m_wakeUp.wait(lock, [this] {
        return m_stopping || m_tasks.upper_bound(m_lastTaken) != m_tasks.end();
      });
      if (m_stopping) return;
      const auto next = m_tasks.upper_bound(m_lastTaken);
      // A running job is still in the map, so this mark keeps other workers off it: with 1 and 2
      // taken, the next is 3.
      id = m_lastTaken = next->first;
      task = next->second.get();
    }
    Process(*task);
    task->Join();
    // Declared outside the locked block, so the job is destroyed after m_lock is released.
    std::unique_ptr<ConvertTask> ended;
    {
      std::lock_guard<std::mutex> guard(m_lock);
      const auto found = m_tasks.find(id);
      ended = std::move(found->second);
      m_tasks.erase(found);
    }
  }
}

void ConvertTaskMgr::Process(ConvertTask& task) {
  for (;;) {
    task.status.progress = task.progress;
    task.status.pagesDone = task.pagesDone;
    task.status.pages = task.pages;
    switch (task.status.state.load()) {
      case ConvertState::kWaiting:
        m_controller.Notify(ConvertState::kWaiting, task.status);
        // If a cancel came first, Start changes nothing and the next round sees the cancelled
        // state.
        task.Start();
        break;
      case ConvertState::kRunning:
        m_controller.Notify(ConvertState::kRunning, task.status);
        break;
      case ConvertState::kDone:
        m_controller.Notify(ConvertState::kDone, task.status);
        return;
      case ConvertState::kFailed:
        m_controller.Notify(ConvertState::kFailed, task.status);
        return;
      // A cancelled job ends here without a notice.
      default:
        return;
    }
    std::this_thread::sleep_for(kPollPeriod);
  }
}
