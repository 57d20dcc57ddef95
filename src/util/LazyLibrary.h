#pragma once
#include <QString>

// A shared library the program opens on first use, so that the start loads only what its
// first windows need. A module builds against the library's headers and calls its
// functions through KV_LAZY(soname, function), which resolves each function once.
namespace kv::lazy {

// Opens the library (once); false and the loader's text when it can't be loaded.
bool open(const char *soname, QString *error = nullptr);
// The address of a symbol of a library that open() has opened (and opens it if not yet).
// A missing symbol means the installed library is not the one the program was built
// against: the program ends with that in its log rather than call through nothing.
void *symbol(const char *soname, const char *name);

} // namespace kv::lazy

#define KV_LAZY(soname, fn)                                                                             \
    ([]() {                                                                                             \
        static const auto resolved = reinterpret_cast<decltype(&::fn)>(::kv::lazy::symbol(soname, #fn)); \
        return resolved;                                                                                \
    }())
