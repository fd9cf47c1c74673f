/*
 * Routes alsa-lib's error reports to debug lines of a chosen logging category, each formatted into
 * a 512-byte buffer that cuts longer text. The category is read anew on each report, and nothing
 * is formatted unless its debug output is enabled.
 */
#include "alsa_errors.h"

#include <alsa/asoundlib.h>
#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace platform {
namespace {

std::atomic<const QLoggingCategory& (*)()> g_category{nullptr};

void quietAlsaError(const char* file, int line, const char* function, int err, const char* fmt,
                    ...) {
    const auto category = g_category.load();
    if (!category || !category().isDebugEnabled())
        return;
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    qCDebug(category, "ALSA %s:%d (%s): %s (%d)", file, line, function, text, err);
}

} // namespace

void QuietAlsaErrors(const QLoggingCategory& (*category)()) {
    g_category.store(category);
    snd_lib_error_set_handler(category ? &quietAlsaError : nullptr);
}

} // namespace platform
