// Mesa's software GL driver keeps a few allocations for the life of the process and is
// unloaded at exit, after which the leak checker cannot name it. The render tests keep the
// driver loaded (PinGlDriver, after a context is made) and name it here.
#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>
#include <vector>

extern "C" const char* __lsan_default_suppressions() {
    return "leak:_dri.so\nleak:libgallium\nleak:libLLVM\n";
}

namespace engine::testing {

void PinGlDriver() {
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            if (info->dlpi_name && std::strstr(info->dlpi_name, "_dri.so"))
                static_cast<std::vector<std::string>*>(out)->push_back(info->dlpi_name);
            return 0;
        },
        &drivers);
    for (const std::string& d : drivers) dlopen(d.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace engine::testing
