#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace telvix::fleet {

// Reads one JSON text from the front, value by value, without building a tree, so an answer
// costs only what its reader keeps of it. The first byte that does not fit the grammar, or
// nesting deeper than kMaxDepth, fails the cursor for good: every later call then answers
// nothing. Used by one thread.
class JsonCursor {
public:
    static constexpr std::size_t kMaxDepth = 64;

    enum class Kind { Object, Array, String, Number, True, False, Null, Invalid };

    explicit JsonCursor(std::string_view text) : m_text(text) {}

    bool failed() const { return m_failed; }
    // The kind of the value that comes next (white space skipped); Invalid at the end of the
    // text, on a byte no value starts with, or once failed.
    Kind peek();

    // An object is read as beginObject(), then nextKey() and that key's value until nextKey()
    // answers none at the closing brace. Arrays alike with nextElement().
    bool beginObject();
    std::optional<std::string> nextKey();
    bool beginArray();
    bool nextElement();

    std::optional<std::string> string();  // decoded to UTF-8
    std::optional<double> number();       // none, the cursor still sound, for one beyond a double
    bool skip();                          // any one value, however nested (up to kMaxDepth)
    // Whether only white space is left after the value read.
    bool atEnd();

    // Where the cursor stands, for messages.
    std::size_t offset() const { return m_pos; }

private:
    bool fail();
    void skipSpace();
    bool consume(char c);
    bool literal(std::string_view word);
    bool enter(char open);
    // Before a member or element: the comma that separates it from the one before, or the
    // closing bracket, which ends the container.
    bool more(char close);
    bool skipNumber();
    bool readHex(char32_t& out);

    std::string_view m_text;
    std::size_t m_pos = 0;
    bool m_failed = false;
    std::vector<bool> m_first;  // per open container: no member read yet
};

}  // namespace telvix::fleet
