#pragma once
// The raster library's two diagnostic channels: errors and leveled messages, each through a process-wide
// callback. The defaults write to the standard error stream; neither ever ends the process, failures always
// come back to the caller as result codes as well.

#include <cstdarg>

namespace corv {

// The library's module name; also the Software tag of every TIFF file it writes.
constexpr const char* kRasterModuleName = "CVRASTER";

// Receive the module name (may be null) and the formatted text.
using TRasterErrorCallback = void (*)(const char* module, const char* text);
using TRasterMessageCallback = void (*)(const char* module, int level, const char* text);

// Replace a callback; null restores the default. Set them before worker threads use the library.
void SetRasterErrorCallback(TRasterErrorCallback callback);
void SetRasterMessageCallback(TRasterMessageCallback callback);

// Messages above this level are not passed on.
constexpr int kRasterVerbosity = 1;

void ReportError(const char* module, const char* format, ...) __attribute__((format(printf, 2, 3)));
void PrintMessage(const char* module, int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
void PrintMessageV(const char* module, int level, const char* format, std::va_list arguments)
    __attribute__((format(printf, 3, 0)));

}  // namespace corv
