/*
 * Lets the engine find component types, and the fields, methods and sequences they describe, by
 * name; a miss gives null, so the caller decides whether it is a fault.
 */
#include "engine/core/Registry.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>

namespace engine {

std::string LimitFault(Limit l) {
    char text[96];
    std::snprintf(text, sizeof text, "out of range: must lie from %g to %g", l.lo, l.hi);
    return text;
}

const FieldInfo* TypeInfo::Field(std::string_view n) const {
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const MethodInfo* TypeInfo::Method(std::string_view n) const {
    for (auto& m : methods)
        if (m.name == n) return &m;
    return nullptr;
}

const SequenceInfo* TypeInfo::FindSequence(std::string_view n) const {
    for (auto& s : sequences)
        if (s.name == n) return &s;
    return nullptr;
}

std::string UnqualifiedTypeName(const std::type_info& t) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : t.name();
    // __cxa_demangle allocates its result with malloc, so it goes back through free, which also
    // accepts the null of a failed call.
    std::free(demangled);
    // Drop namespaces, but not the ones inside template arguments.
    size_t cut = 0, depth = 0;
    // In engine::ComponentRef<game::Door> the colons at index 6 set cut to 8; those after the <
    // are skipped at depth 1, leaving ComponentRef<game::Door>.
    for (size_t i = 0; i + 1 < name.size(); ++i) {
        if (name[i] == '<')
            ++depth;
        else if (name[i] == '>')
            --depth;
        else if (depth == 0 && name[i] == ':' && name[i + 1] == ':')
            cut = i + 2;
    }
    return name.substr(cut);
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
    std::lock_guard<std::recursive_mutex> hold(mutex_);
    auto it = byName_.find(std::string(name));
    return it == byName_.end() ? nullptr : it->second;
}

// Copies the pointers under the lock, so a caller can walk the result while another thread adds
// types; types_ still owns the entries.
std::vector<const TypeInfo*> TypeRegistry::all() const {
    std::lock_guard<std::recursive_mutex> hold(mutex_);
    std::vector<const TypeInfo*> out;
    for (auto& t : types_) out.push_back(t.get());
    return out;
}

}  // namespace engine
