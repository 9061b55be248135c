// _quorvane: the batch command's analysis of one combination for Python. The
// package quorvane builds the arguments and reads the JSON; this only makes
// the call, without the interpreter's lock, so that other threads run (and
// analyse) meanwhile.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstddef>
#include <exception>
#include <limits>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <tuple>
#include <vector>

#include "app/batch.h"
#include "platform/memory.h"

namespace py = pybind11;

namespace {

constexpr std::size_t kMebibyte = std::size_t{1} << 20;

// The one limit of the process that every analysis draws on besides its own
// budget, so that analyses in several threads together stay within it. Never
// destroyed: a thread still analysing at the interpreter's exit gives its
// room back to it.
mem::SharedLimit& MemoryLimit() {
  static auto* limit = new mem::SharedLimit(mem::SharedLimit::MachineDefault());
  return *limit;
}

// A flag that another thread raises to stop analyses (those of a pool whose
// caller was interrupted): each waiting call looks at it as it looks for a
// signal.
class StopFlag {
 public:
  void Raise() { raised_.store(true); }
  bool Raised() const { return raised_.load(); }

 private:
  std::atomic<bool> raised_{false};
};

// How often a waiting call looks for a signal (Ctrl+C) or its stop flag: soon
// enough to seem at once, seldom enough to cost nothing.
constexpr auto kSignalPoll = std::chrono::milliseconds(50);

// The exception that a signal handler raised (KeyboardInterrupt for
// Ctrl+C), taken off the interpreter so that it can be handed back as a
// value; with the interpreter's lock held.
py::object TakeRaised() {
  PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
  PyErr_Fetch(&type, &value, &traceback);
  PyErr_NormalizeException(&type, &value, &traceback);
  if (value && traceback) PyException_SetTraceback(value, traceback);
  Py_XDECREF(type);
  Py_XDECREF(traceback);
  return value ? py::reinterpret_steal<py::object>(value) : py::none();
}

// Runs BatchJson on a thread of its own, while this one waits without the
// interpreter's lock and, every kSignalPoll, takes it just long enough to
// run the signal handlers (PyErr_CheckSignals; the interpreter runs them on
// its main thread only). The engine has no hook of its own for that on this
// thread, which takes part in the search as one of its workers and may be
// deep in a subtree, or waiting for the other workers, for seconds. When a
// handler raises, the analysis is stopped as the terminal's Ctrl+C stops it,
// by its stop flag, and the exception is given back in `raised`. A raised
// `flag` stops it the same way, without an exception.
int AnalyseWatchingSignals(const std::vector<std::string>& arguments, const StopFlag* flag,
                           std::string& json, std::string& message, py::object& raised) {
  volatile std::sig_atomic_t stop = flag && flag->Raised() ? 1 : 0;
  const BatchControls controls{&stop, &MemoryLimit()};
  int status = kBatchInternal;
  std::exception_ptr failure;
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  py::gil_scoped_release unlocked;
  const auto analyse = [&] {
    try {
      status = BatchJson(arguments, controls, json, message);
    } catch (...) {
      failure = std::current_exception();
    }
    std::lock_guard lock(mutex);
    done = true;
    finished.notify_one();
  };
  std::thread analysis;
  try {
    analysis = std::thread(analyse);
  } catch (const std::system_error&) {
    // No thread to be had: the analysis runs here, and only stops by itself.
    analyse();
  }
  std::unique_lock lock(mutex);
  while (!finished.wait_for(lock, kSignalPoll, [&] { return done; })) {
    if (!stop && flag && flag->Raised()) stop = 1;
    if (stop) continue;
    lock.unlock();
    {
      py::gil_scoped_acquire locked;
      if (PyErr_CheckSignals() != 0) {
        raised = TakeRaised();
        stop = 1;
      }
    }
    lock.lock();
  }
  lock.unlock();
  if (analysis.joinable()) analysis.join();
  if (failure) std::rethrow_exception(failure);
  return status;
}

// (status, json, message, raised) as BatchJson gives them, with the
// exception a signal handler raised meanwhile (or None).
std::tuple<int, py::bytes, py::bytes, py::object> AnalyseArguments(
    const std::vector<std::string>& arguments, const StopFlag* flag) {
  std::string json, message;
  py::object raised = py::none();
  const int status = AnalyseWatchingSignals(arguments, flag, json, message, raised);
  // Bytes, not str: a message may quote bytes of the input that are not
  // UTF-8 on their own; the package decodes them.
  return {status, py::bytes(json), py::bytes(message), raised};
}

void SetMemoryLimit(std::size_t mib) {
  const std::size_t largest = std::numeric_limits<std::size_t>::max() / kMebibyte;
  MemoryLimit().SetLimit((mib < largest ? mib : largest) * kMebibyte);
}

std::size_t MemoryLimitMib() { return MemoryLimit().Limit() / kMebibyte; }

}  // namespace

PYBIND11_MODULE(_quorvane, module) {
  module.doc() = "The analyses of quorvane-batch --json, one combination a call.";
  py::class_<StopFlag>(module, "StopFlag",
                       "A flag that stops the analyses given it (batch_json's stop) once set.")
      .def(py::init<>())
      .def("set", &StopFlag::Raise, "Stops the analyses given the flag, now and later.")
      .def("is_set", &StopFlag::Raised, "Whether the flag was set.");
  module.def("batch_json", &AnalyseArguments, py::arg("arguments"),
             py::arg("stop") = static_cast<const StopFlag*>(nullptr),
             "Runs quorvane-batch --json with the arguments (without the program's name); gives "
             "(status, json, message, raised), the status being the command's exit status (or "
             "STOPPED), and raised the exception that a signal handler raised meanwhile, which "
             "stopped the analysis (or None). A raised stop flag stops it too (STOPPED).");
  module.def("set_memory_limit", &SetMemoryLimit, py::arg("mib"),
             "Sets the limit in MiB that all analyses of the process draw on together.");
  module.def("memory_limit", &MemoryLimitMib,
             "The limit in MiB that all analyses of the process draw on together.");
  module.attr("OK") = kBatchOk;
  module.attr("USAGE") = kBatchUsage;
  module.attr("MEMORY") = kBatchMemory;
  module.attr("INTERNAL") = kBatchInternal;
  module.attr("STOPPED") = kBatchStopped;
  module.attr("VERSION") = kBatchVersion;
}
