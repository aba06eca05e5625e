#include "module/text_format.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

// MinGW's default printf follows the old C runtime, which rounds and prints
// floating point differently from glibc; its own C99 printf does not.
#if defined(__MINGW32__)
#define C99_SNPRINTF __mingw_snprintf
#else
#define C99_SNPRINTF std::snprintf
#endif

#if defined(_WIN32) && !defined(_WIN64)
#include <float.h>
#endif

namespace {

// MinGW's printf works out some digits in x87 arithmetic, so a host that
// left the unit at single precision would get a wrong last digit (1.145 as
// 1.14). The digits are worked out at double precision, and the host's
// precision is put back.
void FormatFloat(char *formatted, size_t size, int width, int precision, double value)
{
#if defined(_WIN32) && !defined(_WIN64)
    unsigned int host_precision = _controlfp(0, 0) & _MCW_PC;
    _controlfp(_PC_53, _MCW_PC);
#endif
    C99_SNPRINTF(formatted, size, "%*.*f", width, precision, value);
#if defined(_WIN32) && !defined(_WIN64)
    _controlfp(host_precision, _MCW_PC);
#endif
    // The C runtime writes the host's locale's decimal point; a display
    // shows a point whatever locale the host runs in. %f groups no
    // thousands, so a comma can only be that point.
    for (char *c = formatted; *c != '\0'; ++c)
        if (*c == ',')
            *c = '.';
}

// Appends to a fixed buffer, keeping one byte for the closing zero.
struct TextSink {
    char *text;
    uint32_t capacity;
    uint32_t length;

    void Put(char c)
    {
        if (length + 1 < capacity)
            text[length++] = c;
    }
    void Put(const char *s)
    {
        while (*s)
            Put(*s++);
    }
    void Close()
    {
        if (capacity > 0)
            text[length] = '\0';
    }
};

void PutInteger(TextSink &sink, int32_t value, int width)
{
    char digits[12];
    int count = 0;
    // Work in unsigned so that INT32_MIN has a magnitude.
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    int length = count + (value < 0 ? 1 : 0);
    for (; width > length; --width)
        sink.Put(' ');
    if (value < 0)
        sink.Put('-');
    while (count > 0)
        sink.Put(digits[--count]);
}

void PutFloat(TextSink &sink, double value, int width, int precision)
{
    // The two runtimes spell a negative NaN differently; C99 keeps its sign.
    if (std::isnan(value) || std::isinf(value)) {
        const char *word = std::isnan(value) ? "nan" : "inf";
        int length = 3 + (std::signbit(value) ? 1 : 0);
        for (; width > length; --width)
            sink.Put(' ');
        if (std::signbit(value))
            sink.Put('-');
        sink.Put(word);
        return;
    }
    // Any double at precision 19 or less fits: 309 digits, sign, point.
    char formatted[352];
    FormatFloat(formatted, sizeof formatted, width, precision, value);
    sink.Put(formatted);
}

int ReadNumber(const char *&format)
{
    int number = 0;
    for (; *format >= '0' && *format <= '9'; ++format)
        if (number < 100)
            number = number * 10 + (*format - '0');
    return number;
}

} // namespace

void FormatText(char *text, uint32_t capacity, const char *format, ...)
{
    TextSink sink = {text, capacity, 0};
    va_list args;
    va_start(args, format);
    while (*format) {
        if (*format != '%') {
            sink.Put(*format++);
            continue;
        }
        ++format;
        int width = ReadNumber(format);
        int precision = 6;
        if (*format == '.') {
            ++format;
            precision = ReadNumber(format);
            if (precision > 19)
                precision = 19;
        }
        switch (*format) {
        case 'd':
            PutInteger(sink, va_arg(args, int32_t), width);
            break;
        case 's':
            sink.Put(va_arg(args, const char *));
            break;
        case 'f':
            PutFloat(sink, va_arg(args, double), width, precision);
            break;
        case '%':
            sink.Put('%');
            break;
        default: // unknown conversions print nothing
            if (*format == '\0')
                continue;
            break;
        }
        ++format;
    }
    va_end(args);
    sink.Close();
}
