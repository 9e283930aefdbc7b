/*
 * Formats errors and levelled messages and hands the finished text to one of two replaceable
 * callbacks, which write to standard error by default. Messages above the verbosity limit are
 * dropped; errors have no such filter.
 */
#include "imaging/RasterDiagnostics.h"

#include <atomic>
#include <cstdio>

namespace corv {
namespace {

// "module: text.\n" on the standard error stream.
void DefaultError(const char* module, const char* text) {
    if (module)
        std::fprintf(stderr, "%s: ", module);
    std::fprintf(stderr, "%s.\n", text);
}

void DefaultMessage(const char* module, int level, const char* text) {
    const char* prefix = level == 1 ? "**** " : level == 2 ? " *** " : level == 3 ? "  ** " : "   * ";
    std::fputs(prefix, stderr);
    DefaultError(module, text);
}

// Atomic, so that a callback can be replaced while another thread reports; a report under way
// keeps the one it loaded.
std::atomic<TRasterErrorCallback> g_errorCallback{&DefaultError};
std::atomic<TRasterMessageCallback> g_messageCallback{&DefaultMessage};

}  // namespace

void SetRasterErrorCallback(TRasterErrorCallback callback) {
    // Null brings the default back, so the stored pointer can be called without a test.
    g_errorCallback.store(callback ? callback : &DefaultError);
}

void SetRasterMessageCallback(TRasterMessageCallback callback) {
    g_messageCallback.store(callback ? callback : &DefaultMessage);
}

void ReportError(const char* module, const char* format, ...) {
    // Longer text is cut to 1023 characters and stays terminated.
    char text[1024];
    std::va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    g_errorCallback.load()(module, text);
}

void PrintMessage(const char* module, int level, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    PrintMessageV(module, level, format, arguments);
    va_end(arguments);
}

void PrintMessageV(const char* module, int level, const char* format, std::va_list arguments) {
    // Tested before formatting, so a dropped message costs almost nothing.
    if (level > kRasterVerbosity)
        return;
    char text[1024];
    std::vsnprintf(text, sizeof text, format, arguments);
    g_messageCallback.load()(module, level, text);
}

}  // namespace corv
