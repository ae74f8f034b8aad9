/*
 * Formats messages and sends them to the Android log, with hooks that can watch messages, tag
 * changes and the output switch. The short forms pick a priority and the current tag, then pass
 * everything to PrintTagV, which checks the switch.
 */
#pragma once
// The mod's one logger, reached through the exported pointer `logger`.
#include <cstdarg>
#include <cstdint>

// The numbers are Android's own log priorities and are passed on unchanged.
enum eLogPrio : int32_t { LOG_INFO = 4, LOG_ERROR = 6 };

class Logger {
public:
    using MessageHook = void (*)(int prio, const char* text);
    using TagHook = void (*)(Logger* logger, const char* tag);
    using OutputHook = void (*)(bool enabled);

    Logger();
    void SetTag(const char* tag);
    void ToggleOutput(bool enabled);
    // The format positions count the hidden this as argument 1, so fmt is 3 here.
    void Print(eLogPrio prio, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
    void PrintV(eLogPrio prio, const char* fmt, va_list args);
    void PrintTag(eLogPrio prio, const char* tag, const char* fmt, ...)
        __attribute__((format(printf, 4, 5)));
    void PrintTagV(eLogPrio prio, const char* tag, const char* fmt, va_list args);
    void Info(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void InfoV(const char* fmt, va_list args);
    void Error(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void ErrorV(const char* fmt, va_list args);

    char tag[31];
    bool outputEnabled;
    MessageHook messageHook;
    TagHook tagHook;
    OutputHook outputHook;
};

extern Logger* logger;
