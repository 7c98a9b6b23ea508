// The data files' field rules, shared by the map and type-table readers: fields split at
// "," and line feed (a run of separators counts as one, so empty fields vanish) and each
// field read by its decimal prefix.
#pragma once

#include <climits>
#include <cstdint>

namespace textfields {

inline bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Leading white space, one sign, digits up to the first other character; no digits gives 0.
// Saturates at the int32 range instead of overflowing. `found` (optional) tells whether any
// digit was there.
inline int32_t DecimalPrefix(const char* s, bool* found = nullptr) {
    while (IsSpace(*s)) ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') {
        negative = *s == '-';
        ++s;
    }
    int64_t value = 0;
    bool any = false;
    while (*s >= '0' && *s <= '9') {
        any = true;
        if (value <= INT32_MAX) value = value * 10 + (*s - '0');
        ++s;
    }
    if (negative) value = -value;
    if (value > INT32_MAX) value = INT32_MAX;
    if (value < INT32_MIN) value = INT32_MIN;
    if (found) *found = any;
    return static_cast<int32_t>(value);
}

// Splits `line` in place; stores at most `capacity` token pointers and returns how many.
// Tokens past the capacity are not stored (the line is still consumed).
inline int Tokenize(char* line, char** tokens, int capacity) {
    int count = 0;
    char* p = line;
    while (*p != '\0') {
        while (*p == ',' || *p == '\n') ++p;
        if (*p == '\0') break;
        char* start = p;
        while (*p != '\0' && *p != ',' && *p != '\n') ++p;
        if (*p != '\0') *p++ = '\0';
        if (count < capacity) tokens[count++] = start;
    }
    return count;
}

} // namespace textfields
