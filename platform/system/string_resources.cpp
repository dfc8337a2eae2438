/*
 * Looks ids up in a small constant table by linear search and hands the text out as a string or
 * into a caller's buffer.
 */
#include "platform/system/string_resources.h"

#include <cstring>

namespace platform {

namespace {

struct StringResource {
    unsigned id;
    const char* text;
};

const StringResource StringTable[] = {
    {STRING_PRODUCT_NAME, "Vorlane"},
};

const char* FindString(unsigned id) {
    for (const StringResource& r : StringTable) {
        if (r.id == id) return r.text;
    }
    return nullptr;
}

} // namespace

std::string LoadStringResource(unsigned id) {
    const char* text = FindString(id);
    return text ? std::string(text) : std::string();
}

int LoadStringResource(unsigned id, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    buffer[0] = '\0';
    const char* text = FindString(id);
    if (!text) return 0;
    int n = static_cast<int>(std::strlen(text));
    // One byte is kept for the terminator: "Vorlane" into a buffer of 4 gives "Vor" and returns 3.
    if (n > size - 1) n = size - 1;
    std::memcpy(buffer, text, static_cast<std::size_t>(n));
    buffer[n] = '\0';
    return n;
}

} // namespace platform
