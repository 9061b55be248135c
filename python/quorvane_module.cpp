// _quorvane: the batch command's analysis of one combination for Python. The
// package quorvane builds the arguments and reads the JSON; this only makes
// the call, without the interpreter's lock, so that other threads run (and
// analyse) meanwhile.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <string>
#include <tuple>
#include <vector>

#include "app/batch.h"

namespace py = pybind11;

namespace {

// (status, json, message) as BatchJson gives them.
std::tuple<int, py::bytes, py::bytes> AnalyseArguments(const std::vector<std::string>& arguments) {
  int status = 0;
  std::string json, message;
  {
    py::gil_scoped_release unlocked;
    status = BatchJson(arguments, json, message);
  }
  // Bytes, not str: a message may quote bytes of the input that are not
  // UTF-8 on their own; the package decodes them.
  return {status, py::bytes(json), py::bytes(message)};
}

}  // namespace

PYBIND11_MODULE(_quorvane, module) {
  module.doc() = "The analyses of quorvane-batch --json, one combination a call.";
  module.def("batch_json", &AnalyseArguments, py::arg("arguments"),
             "Runs quorvane-batch --json with the arguments (without the program's name); gives "
             "(status, json, message), the status being the command's exit status.");
  module.attr("OK") = kBatchOk;
  module.attr("USAGE") = kBatchUsage;
  module.attr("MEMORY") = kBatchMemory;
  module.attr("INTERNAL") = kBatchInternal;
  module.attr("VERSION") = kBatchVersion;
}
