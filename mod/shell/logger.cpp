// The logger: printf-style messages to the Android log under the mod's tag.
#include "shell/logger.h"

#include <cstdio>
#include <cstring>

#include "shell/aml.h"

extern "C" int __android_log_write(int prio, const char* tag, const char* text);

namespace {
constexpr size_t kMessageBytes = 2048;  // a message is cut to 2047 characters
}

Logger::Logger() : outputEnabled(true), messageHook(nullptr), tagHook(nullptr), outputHook(nullptr) {
    memset(tag, 0, sizeof tag);
    // Copies at most 30 characters; the cleared last byte stays 0.
    strncpy(tag, "AML Mod", sizeof tag - 1);
}

void Logger::SetTag(const char* newTag) {
    // The hook runs before the change, so it can still read the old tag from the logger while
    // receiving the new one as its argument. newTag must not point into tag, which is cleared
    // next.
    if (tagHook) tagHook(this, newTag);
    memset(tag, 0, sizeof tag);
    if (newTag) strncpy(tag, newTag, sizeof tag - 1);
}

void Logger::ToggleOutput(bool enabled) {
    // outputHook therefore hears real changes only, not repeated calls with the same setting.
    if (outputEnabled == enabled) return;
    outputEnabled = enabled;
    if (outputHook) outputHook(enabled);
}

void Logger::PrintTagV(eLogPrio prio, const char* useTag, const char* fmt, va_list args) {
    // All the print methods end up here, so this one test silences them together, messageHook
    // included, and spares the formatting.
    if (!outputEnabled) return;
    char text[kMessageBytes];
    vsnprintf(text, sizeof text, fmt, args);
    if (messageHook) messageHook(prio, text);
    __android_log_write(prio, useTag, text);
}

void Logger::PrintV(eLogPrio prio, const char* fmt, va_list args) { PrintTagV(prio, tag, fmt, args); }

void Logger::Print(eLogPrio prio, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    // A variadic function cannot hand its "..." on to another, so each such method opens a va_list
    // and calls its V twin.
    PrintV(prio, fmt, args);
    va_end(args);
}

void Logger::PrintTag(eLogPrio prio, const char* useTag, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    PrintTagV(prio, useTag, fmt, args);
    va_end(args);
}

void Logger::InfoV(const char* fmt, va_list args) { PrintV(LOG_INFO, fmt, args); }
void Logger::ErrorV(const char* fmt, va_list args) { PrintV(LOG_ERROR, fmt, args); }

void Logger::Info(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    InfoV(fmt, args);
    va_end(args);
}

void Logger::Error(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    ErrorV(fmt, args);
    va_end(args);
}

// Built during library loading, so the logger is usable from the first line of OnModLoad.
KORVEX_INIT(KORVEX_INIT_LOGGER) static Logger g_logger;
Logger* logger = &g_logger;
