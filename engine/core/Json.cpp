#include "engine/core/Json.h"

#include <vector>

#include "engine/core/Files.h"
#include "engine/core/Stop.h"

namespace engine {

using nlohmann::json;

namespace {

// Line and column (from 1) of byte `at` of `text`.
std::string Place(std::string_view text, size_t at) {
    at = std::min(at, text.size());
    size_t line = 1, column = 1;
    for (size_t i = 0; i < at; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return std::to_string(line) + ":" + std::to_string(column);
}

// Builds the value as the parser reads it, and keeps where and why it stopped. The parser
// walks with its own stack; this keeps one too, so nothing here recurses.
class Builder {
  public:
    explicit Builder(json& root) : root_(root) {}

    bool null() { return Put(nullptr); }
    bool boolean(bool v) { return Put(v); }
    bool number_integer(json::number_integer_t v) { return Put(v); }
    bool number_unsigned(json::number_unsigned_t v) { return Put(v); }
    bool number_float(json::number_float_t v, const std::string&) { return Put(v); }
    bool string(std::string& v) { return Put(std::move(v)); }
    bool binary(json::binary_t& v) { return Put(json::binary(std::move(v))); }
    bool start_object(size_t) { return Open(json::value_t::object); }
    bool start_array(size_t) { return Open(json::value_t::array); }
    bool key(std::string& k) {
        slot_ = &(*stack_.back())[std::move(k)];
        return true;
    }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }
    bool parse_error(size_t position, const std::string& lastToken,
                     const nlohmann::detail::exception& e) {
        errorAt_ = position;
        // A number too large for a double is reported at its first digit.
        if (e.id == 406 && position >= lastToken.size())
            errorAt_ = position - lastToken.size();
        else if (errorAt_ > 0)
            --errorAt_;
        what_ = e.what();
        if (auto cut = what_.find("] "); cut != std::string::npos) what_ = what_.substr(cut + 2);
        if (what_.rfind("parse error at line", 0) == 0)
            if (auto colon = what_.find(": "); colon != std::string::npos)
                what_ = what_.substr(colon + 2);
        if (e.id >= 100 && e.id < 200) what_ = "malformed JSON: " + what_;
        return false;
    }

    bool tooDeep() const { return tooDeep_; }
    bool stopped() const { return stopped_; }
    size_t errorAt() const { return errorAt_; }
    const std::string& what() const { return what_; }

  private:
    template <class V>
    json* Place(V&& v) {
        if (stack_.empty()) {
            root_ = json(std::forward<V>(v));
            return &root_;
        }
        json* top = stack_.back();
        if (top->is_array()) {
            auto& a = top->get_ref<json::array_t&>();
            a.emplace_back(std::forward<V>(v));
            return &a.back();
        }
        *slot_ = json(std::forward<V>(v));
        return slot_;
    }
    template <class V>
    bool Put(V&& v) {
        Place(std::forward<V>(v));
        return true;
    }
    bool Open(json::value_t kind) {
        if (StopRequested()) {  // the program is stopping: the rest of a big file waits not
            stopped_ = true;
            return false;
        }
        if (stack_.size() >= kMaxJsonDepth) {  // the scan before parsing already refuses this
            tooDeep_ = true;
            return false;
        }
        stack_.push_back(Place(json(kind)));
        return true;
    }
    bool Close() {
        stack_.pop_back();
        return true;
    }

    json& root_;
    std::vector<json*> stack_;
    json* slot_ = nullptr;
    bool tooDeep_ = false;
    bool stopped_ = false;
    size_t errorAt_ = 0;
    std::string what_;
};

}  // namespace

// The byte at which arrays and objects first nest deeper than `limit`, or npos. Brackets
// inside strings do not count; a text the parser would refuse anyway may be misread here,
// which only changes which of its faults is reported.
size_t TooDeepAt(std::string_view text, size_t limit) {
    size_t depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return i;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return std::string_view::npos;
}

bool ParseJson(std::string_view text, const std::string& name, json* out, std::string* error) {
    auto fail = [&](size_t at, const std::string& what) {
        if (error) *error = name + ":" + Place(text, at) + ": " + what;
        return false;
    };
    if (size_t at = TooDeepAt(text, kMaxJsonDepth); at != std::string_view::npos)
        return fail(
            at, "arrays and objects nest deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    json value;
    Builder builder(value);
    bool ok = false;
    try {
        ok = json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const json::exception& e) {  // the parser reports through the builder; in case
        return fail(0, e.what());
    }
    if (!ok) {
        if (builder.stopped()) {
            if (error) *error = name + ": stopped before the end";
            return false;
        }
        if (builder.tooDeep())
            return fail(0, "arrays and objects nest deeper than " + std::to_string(kMaxJsonDepth) +
                               " levels");
        return fail(builder.errorAt(), builder.what());
    }
    *out = std::move(value);
    return true;
}

bool ReadJsonFile(const std::string& path, json* out, std::string* error) {
    std::string text, why;
    if (ReadRegularFile(path, kMaxJsonFileBytes, &text, &why) != FileRead::Ok) {
        if (error) *error = path + ": " + why;
        return false;
    }
    return ParseJson(text, path, out, error);
}

}  // namespace engine
