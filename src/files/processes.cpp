// The processes the program starts (a hidden console child whose output is
// drained through a pipe, held to its bounds) or asks about, and the names
// that carry a process's id.
#include "files/processes.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "files/handles.h"

namespace varnock {
namespace {

// How often a running child is looked at, in milliseconds: the longest a
// bound may be passed before it acts, and the longest the child waits on a
// full pipe while it prints.
constexpr DWORD kWatchInterval = 10;

// The most WM_PAINT messages handled at one look; the program's window and
// its controls ask for fewer.
constexpr int kPaintsPerLook = 16;

// The longest wait for a child to go once it has been told to end. Ending is
// the system's business and quick; the bound keeps even a system that
// never ends it from stopping the caller.
constexpr DWORD kEndingWait = 5000;

// A job that ends its processes when its last handle closes, so that a child
// in it never outlives this process, with a cap on each process's memory
// where the system takes one; invalid when the system makes no such job.
ScopedHandle CreateChildJob(SIZE_T memoryBytes) {
  ScopedHandle job(CreateJobObjectA(nullptr, nullptr));
  if (!job.valid()) return job;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  limits.BasicLimitInformation.LimitFlags =
      JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | (memoryBytes > 0 ? JOB_OBJECT_LIMIT_PROCESS_MEMORY : 0);
  limits.ProcessMemoryLimit = memoryBytes;
  if (SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                              sizeof limits)) {
    return job;
  }
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  limits.ProcessMemoryLimit = 0;
  if (SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                              sizeof limits)) {
    return job;
  }
  return ScopedHandle();
}

// A process attribute list that makes a child inside a job from its
// creation, so that it never exists outside the job, not even while it is
// suspended. Holds none where the system takes no job at creation (before
// Windows 10) or there is no job.
class JobAtCreation {
 public:
  explicit JobAtCreation(HANDLE job) : job_(job) {
    SIZE_T size = 0;
    if (job_ == nullptr) return;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    buffer_.resize(size);
    if (size == 0 || !InitializeProcThreadAttributeList(list(), 1, 0, &size)) return;
    initialized_ = true;
    // The list keeps the address of job_, not its value.
    attached_ = UpdateProcThreadAttribute(list(), 0, PROC_THREAD_ATTRIBUTE_JOB_LIST, &job_,
                                          sizeof job_, nullptr, nullptr) != 0;
  }
  ~JobAtCreation() {
    if (initialized_) DeleteProcThreadAttributeList(list());
  }
  JobAtCreation(const JobAtCreation&) = delete;
  JobAtCreation& operator=(const JobAtCreation&) = delete;

  // The list to hand CreateProcess, or null when there is none.
  LPPROC_THREAD_ATTRIBUTE_LIST get() { return attached_ ? list() : nullptr; }

 private:
  LPPROC_THREAD_ATTRIBUTE_LIST list() {
    return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer_.data());
  }

  HANDLE job_;
  std::vector<unsigned char> buffer_;
  bool initialized_ = false;
  bool attached_ = false;
};

// Reads what the pipe holds now, and no more, so that it never waits for
// the child; true when it read anything.
bool DrainPipe(HANDLE readEnd, const std::function<void(std::string_view)>& output) {
  DWORD available = 0;
  if (!PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr) || available == 0) {
    return false;
  }
  char buffer[1024];
  while (available > 0) {
    DWORD count = 0;
    const DWORD want = std::min<DWORD>(available, sizeof buffer);
    if (!ReadFile(readEnd, buffer, want, &count, nullptr) || count == 0) break;
    output({buffer, count});
    available -= std::min(available, count);
  }
  return true;
}

// Waits up to `milliseconds` for the process to end; true once it has.
// Meanwhile the thread's windows are repainted when the system asks:
// WM_PAINT is the only message taken from the queue.
bool WaitForChild(HANDLE process, DWORD milliseconds) {
  const DWORD start = GetTickCount();
  while (true) {
    const DWORD waited = GetTickCount() - start;
    const DWORD left = waited >= milliseconds ? 0 : milliseconds - waited;
    const DWORD woke = MsgWaitForMultipleObjects(1, &process, FALSE, left, QS_PAINT);
    if (woke == WAIT_OBJECT_0) return true;
    if (woke != WAIT_OBJECT_0 + 1) return false;
    // A few at a time: a window that never validates itself would
    // otherwise be painted here for ever.
    MSG message;
    for (int painted = 0;
         painted < kPaintsPerLook && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT);
         ++painted) {
      DispatchMessageW(&message);
    }
    if (left == 0) return WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  }
}

// The id of the process that ProcessOwnedName gave `name` to, with that
// prefix and suffix, or 0 if it is not such a name.
DWORD OwnerOf(std::string_view name, std::string_view prefix, std::string_view suffix) {
  if (name.size() < prefix.size() + suffix.size() || !name.starts_with(prefix) ||
      !name.ends_with(suffix)) {
    return 0;
  }
  name = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  const char* const end = name.data() + name.size();
  DWORD processId = 0;
  const auto [dash, idError] = std::from_chars(name.data(), end, processId);
  if (idError != std::errc() || dash == end || *dash != '-') return 0;
  unsigned attempt = 0;
  const auto [last, attemptError] = std::from_chars(dash + 1, end, attempt);
  if (attemptError != std::errc() || last != end) return 0;
  return processId;
}

}  // namespace

HiddenChildRun RunHiddenChild(const char* application, std::string commandLine,
                              const std::string& directory,
                              const std::function<void(std::string_view)>& output,
                              const ChildBounds& bounds) {
  HiddenChildRun run;
  // Both ends are made inheritable; the read end is then taken back, so
  // that the child inherits only the write end it prints into.
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  ScopedHandle readEnd;
  ScopedHandle writeEnd;
  if (!CreatePipe(readEnd.receive(), writeEnd.receive(), &inheritable, 0) ||
      !SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0)) {
    run.outcome = HiddenChildRun::Outcome::kNoPipe;
    run.error = GetLastError();
    return run;
  }
  // A read of standard input, or of a console the child does not have,
  // ends at once instead of waiting for a person who cannot type there.
  ScopedHandle input(CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 &inheritable, OPEN_EXISTING, 0, nullptr));

  STARTUPINFOA startup;
  GetStartupInfoA(&startup);
  startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
  startup.wShowWindow = SW_HIDE;
  startup.hStdInput = input.valid() ? input.get() : nullptr;
  startup.hStdOutput = writeEnd.get();
  startup.hStdError = writeEnd.get();

  // Closed when this returns, or by the system when this process ends: the
  // child goes with it either way.
  const ScopedHandle job = CreateChildJob(bounds.memoryBytes);
  JobAtCreation jobAtCreation(job.get());
  PROCESS_INFORMATION child{};
  // Started suspended, so that it runs no instruction before it is in the
  // job. CreateProcessA may write into its command line, hence the copy
  // taken.
  const auto create = [&](LPPROC_THREAD_ATTRIBUTE_LIST attributes) {
    STARTUPINFOEXA extended{};
    extended.StartupInfo = startup;
    extended.StartupInfo.cb = attributes != nullptr ? sizeof extended : sizeof startup;
    extended.lpAttributeList = attributes;
    const DWORD flags = DETACHED_PROCESS | CREATE_SUSPENDED |
                        (attributes != nullptr ? EXTENDED_STARTUPINFO_PRESENT : 0);
    return CreateProcessA(application, commandLine.data(), nullptr, nullptr, TRUE, flags, nullptr,
                          directory.empty() ? nullptr : directory.c_str(),
                          &extended.StartupInfo, &child) != 0;
  };
  // Made inside the job where the system lets it; otherwise it is put there
  // between its creation and its first instruction, a moment in which this
  // process may be ended and leave it suspended outside any job.
  const bool madeInJob = jobAtCreation.get() != nullptr && create(jobAtCreation.get());
  const bool started = madeInJob || create(nullptr);
  if (!started) run.error = GetLastError();
  // From here on the child holds the only write end, so the pipe breaks
  // when the child ends.
  writeEnd.Close();
  input.Close();
  if (!started) return run;
  ScopedHandle process(child.hProcess);
  ScopedHandle thread(child.hThread);
  run.processId = child.dwProcessId;
  // Where the system keeps it out of the job (a process already in a job
  // that allows no other, before Windows 8), the child runs all the same:
  // its bounds still hold while this process runs.
  if (job.valid() && !madeInJob) AssignProcessToJobObject(job.get(), process.get());
  ResumeThread(thread.get());

  const DWORD start = GetTickCount();
  bool ended = false;
  run.outcome = HiddenChildRun::Outcome::kEnded;
  while (true) {
    // While the child prints, the pipe is read again at once; otherwise
    // the next look waits for the child's end for a moment.
    const bool read = DrainPipe(readEnd.get(), output);
    if (ended && !read) break;
    if (GetTickCount() - start >= bounds.milliseconds) {
      run.outcome = HiddenChildRun::Outcome::kTimedOut;
      break;
    }
    if (!ended && bounds.stop && bounds.stop()) {
      run.outcome = HiddenChildRun::Outcome::kStopped;
      break;
    }
    if (!ended) ended = WaitForChild(process.get(), read ? 0 : kWatchInterval);
  }
  if (run.outcome != HiddenChildRun::Outcome::kEnded) {
    // Its files are free once it is gone.
    TerminateProcess(process.get(), 1);
    WaitForSingleObject(process.get(), kEndingWait);
    DrainPipe(readEnd.get(), output);
  }
  if (!GetExitCodeProcess(process.get(), &run.exitCode)) run.exitCode = STILL_ACTIVE;
  return run;
}

std::string ProcessOwnedName(std::string_view prefix, unsigned attempt, std::string_view suffix) {
  return std::string(prefix) + std::to_string(GetCurrentProcessId()) + "-" +
         std::to_string(attempt) + std::string(suffix);
}

void ForEachLeftover(const std::string& folder, std::string_view prefix, std::string_view suffix,
                     bool directories, const std::function<void(const std::string& name)>& remove) {
  ScopedSearch search(folder + std::string(prefix) + "*-*" + std::string(suffix));
  if (!search.found()) return;
  do {
    // The pattern also matches short names and more than the digits; the
    // name itself decides.
    const WIN32_FIND_DATAA& entry = search.entry();
    const DWORD owner = OwnerOf(entry.cFileName, prefix, suffix);
    const bool directory = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (owner != 0 && directory == directories && !ProcessRuns(owner)) remove(entry.cFileName);
  } while (search.Next());
}

bool ProcessRuns(DWORD processId) {
  if (processId == GetCurrentProcessId()) return true;
  ScopedHandle process(OpenProcess(SYNCHRONIZE, FALSE, processId));
  if (!process.valid()) return GetLastError() != ERROR_INVALID_PARAMETER;
  return WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

}  // namespace varnock
