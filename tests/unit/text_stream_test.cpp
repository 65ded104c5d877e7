// Quillfen: checks and repairs the 8-bit checksum of a PC firmware image.
// Copyright (c) 2026 The Quillfen developers. MIT licence: see LICENSE.
//
// The DOS runtime's text stream on the host: newline translation, and when
// the held bytes are handed on, for the console and for a file.

#include <stdio.h>

#include <string>
#include <vector>

#include "text_stream.h"

static std::vector<std::string> writes;

void text_write(const char *bytes, unsigned count) { writes.emplace_back(bytes, count); }

struct step {
    const char *put;                 // a string added, or nullptr for a flush
    std::vector<std::string> writes; // what reaches text_write by then, in all
};

struct test_case {
    const char *name;
    bool by_line;
    std::vector<step> steps;
};

static std::string repeat(char c, size_t count) { return std::string(count, c); }

// The writes as a failure shows them: each in quotes, a byte that is not
// printable as \r, \n or \xNN.
static std::string shown(const std::vector<std::string> &all)
{
    std::string text = "{";
    for (const std::string &bytes : all) {
        text += text.size() > 1 ? ", \"" : "\"";
        for (unsigned char c : bytes) {
            char escaped[8];
            if (c == '\r' || c == '\n')
                snprintf(escaped, sizeof escaped, "\\%c", c == '\r' ? 'r' : 'n');
            else if (c < 0x20 || c >= 0x7f || c == '"' || c == '\\')
                snprintf(escaped, sizeof escaped, "\\x%02x", c);
            else
                snprintf(escaped, sizeof escaped, "%c", c);
            text += escaped;
        }
        text += "\"";
    }
    return text + "}";
}

int main()
{
    const std::string a63 = repeat('a', 63), a63_newline = a63 + "\n", b70 = repeat('b', 70);
    const std::vector<test_case> cases = {
        {"file: held until the flush, LF as CR LF",
         false,
         {{"A banner\nby\n\n", {}},
          {"Done.\n", {}},
          {nullptr, {"A banner\r\nby\r\n\r\nDone.\r\n"}}}},
        {"console: each line as its newline is put",
         true,
         {{"one\ntw", {"one\r\n"}},
          {"o\n", {"one\r\n", "two\r\n"}},
          {"\n", {"one\r\n", "two\r\n", "\r\n"}},
          {nullptr, {"one\r\n", "two\r\n", "\r\n"}}}},
        {"console: a line without newline waits for the flush",
         true,
         {{"tail", {}}, {nullptr, {"tail"}}}},
        {"file: a full buffer is written, then the rest at the flush",
         false,
         {{b70.c_str(), {repeat('b', 64)}}, {nullptr, {repeat('b', 64), repeat('b', 6)}}}},
        {"file: CR fills the buffer, LF starts the next",
         false,
         {{a63_newline.c_str(), {a63 + "\r"}},
          {"x", {a63 + "\r"}},
          {nullptr, {a63 + "\r", "\nx"}}}},
        {"nothing held: the flush writes nothing", false, {{nullptr, {}}, {"", {}}, {nullptr, {}}}},
        {"other control bytes pass as they are",
         false,
         {{"\r\x1a\t", {}}, {nullptr, {"\r\x1a\t"}}}},
    };
    int failures = 0;
    for (const test_case &c : cases) {
        writes.clear();
        text_stream stream = {c.by_line, 0, {}};
        int number = 0;
        for (const step &s : c.steps) {
            ++number;
            if (s.put != nullptr)
                text_put(&stream, s.put);
            else
                text_flush(&stream);
            if (writes != s.writes) {
                printf("FAIL %s, step %d: wrote %s, expected %s\n", c.name, number,
                       shown(writes).c_str(), shown(s.writes).c_str());
                ++failures;
                break;
            }
        }
        if (number == static_cast<int>(c.steps.size()) && writes == c.steps.back().writes)
            printf("ok %s\n", c.name);
    }
    return failures == 0 ? 0 : 1;
}
