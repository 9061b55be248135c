// Reporting internal inconsistencies, and the memory guard.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/memory.h"

inline constexpr std::size_t kMemoryThreshold = 1000;

void InitErrorReporting();
// Shows "Error:" and the message in a green window, waits for Enter, returns.
void ReportError(std::string_view message);
bool MemoryOk();
void SetMemoryOk(bool ok);
// MemoryOk := at least kMemoryThreshold bytes free.
void CheckMemory();
mem::Answer HeapExhausted(std::size_t size);

// Reports made since start-up (or the last reset); read by tests and the
// batch command, which shows each report on standard error as well.
int ErrorReportCount();
void ResetErrorReports();
using ErrorListener = void (*)(std::string_view message);
// With a listener installed the window is not drawn and no key is awaited.
void SetErrorListener(ErrorListener listener);
