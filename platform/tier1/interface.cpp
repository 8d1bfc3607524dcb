// The library's interface list, its exported factory and the module loader.
#include "tier1/interface.h"

#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <strings.h>

// Keeps a linked list of named object creators, looks them up for the exported factory, and opens
// other shared modules to fetch theirs. Each InterfaceReg pushes itself onto the head of the list
// as it is constructed, and CreateInterface walks that list. The loader functions build a path
// from the module folder, open it with dlopen and return the module's own CreateInterface. The
// head starts as a constant null, set before constructors of static objects run, so registrations
// from other source files link up in whatever order they run.
InterfaceReg* InterfaceReg::s_pInterfaceRegs = nullptr;

InterfaceReg::InterfaceReg(InstantiateInterfaceFn create, const char* name)
    : m_CreateFn(create), m_pName(name), m_pNext(s_pInterfaceRegs)
{
    s_pInterfaceRegs = this;
}

// Names match without regard to case, and the newest registration wins because new entries go to
// the head. The status is written only when returnCode is given; a creator that returns null
// counts as a failure.
void* CreateInterfaceInternal(const char* name, int* returnCode)
{
    if (name)
    {
        for (InterfaceReg* reg = InterfaceReg::s_pInterfaceRegs; reg; reg = reg->m_pNext)
        {
            if (strcasecmp(reg->m_pName, name) == 0)
            {
                void* object = reg->m_CreateFn();
                if (returnCode)
                    *returnCode = object ? IFACE_OK : IFACE_FAILED;
                return object;
            }
        }
    }
    if (returnCode)
        *returnCode = IFACE_FAILED;
    return nullptr;
}

void* CreateInterface(const char* name, int* returnCode)
{
    return CreateInterfaceInternal(name, returnCode);
}

namespace
{
// The folder of the library this code is linked into.
std::string ThisLibraryFolder()
{
    // dladdr maps the address of this very function to the file that holds it, which gives the
    // library's path rather than the executable's.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ThisLibraryFolder), &info) && info.dli_fname)
    {
        std::string path = info.dli_fname;
        size_t slash = path.rfind('/');
        if (slash != std::string::npos)
            return path.substr(0, slash);
    }
    return ".";
}

std::string ModuleFolder()
{
    const char* overrideDir = getenv("FOYER_MODULE_DIR");
    if (overrideDir && *overrideDir)
        return overrideDir;
    return ThisLibraryFolder();
}
} // namespace

CModuleDemandLoader::CModuleDemandLoader(const char* moduleName) : m_pModuleName(moduleName) {}

CModuleDemandLoader::~CModuleDemandLoader()
{
    Unload();
}

// The first call opens the module. m_bTried makes a failed open final, so later calls return null
// without touching the disk until Unload clears the flag.
CreateInterfaceFn CModuleDemandLoader::GetFactory()
{
    if (!m_hModule && !m_bTried)
    {
        m_bTried = true;
        std::string path = ModuleFolder() + "/" + m_pModuleName + ".so";
        m_hModule = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    if (!m_hModule)
        return nullptr;
    return reinterpret_cast<CreateInterfaceFn>(dlsym(m_hModule, "CreateInterface"));
}

// Factories and objects obtained from the module must not be used after this, since dlclose may
// unmap their code.
void CModuleDemandLoader::Unload()
{
    if (m_hModule)
        dlclose(m_hModule);
    m_hModule = nullptr;
    m_bTried = false;
}

CreateInterfaceFn LoadModuleFactory(const char* modulePath)
{
    if (!modulePath || !*modulePath)
        return nullptr;
    std::string path = modulePath;
    // A bare name such as "client" becomes "<module folder>/client.so", while a name containing a
    // slash keeps its own folder.
    if (path.find('/') == std::string::npos)
        path = ModuleFolder() + "/" + path;
    // The length test comes first because size() - 3 would wrap around for a shorter path.
    if (path.size() < 3 || path.compare(path.size() - 3, 3, ".so") != 0)
        path += ".so";
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    return reinterpret_cast<CreateInterfaceFn>(dlsym(handle, "CreateInterface"));
}
