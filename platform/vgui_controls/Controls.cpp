// The panel library's interface list for one module.
#include "vgui_controls/Controls.h"

#include <string>

namespace
{
// These values are filled together by InitPanelLibrary and reset together by ShutdownPanelLibrary.
// The accessors at the end hand them out unchecked, so callers can get null before the first call
// and after the second.
std::string g_ModuleName;
vgui::IVGui* g_pIVGui = nullptr;
vgui::IPanel* g_pIPanel = nullptr;
vgui::ISurface* g_pISurface = nullptr;
vgui::IInput* g_pIInput = nullptr;
vgui::ISchemeManager* g_pIScheme = nullptr;
vgui::ISystem* g_pISystem = nullptr;
vgui::ILocalize* g_pILocalize = nullptr;

// Asks the factories in array order and skips null entries. The first non-null answer wins, so an
// earlier factory takes precedence over a later one for the same name.
void* Find(CreateInterfaceFn* factories, int count, const char* name)
{
    for (int i = 0; i < count; ++i)
        if (factories[i])
            if (void* found = factories[i](name, nullptr))
                return found;
    return nullptr;
}
} // namespace

namespace vgui
{
bool InitPanelLibrary(const char* moduleName, CreateInterfaceFn* factories, int factoryCount)
{
    void* ivguiFound = Find(factories, factoryCount, "VGUI_ivgui008");
    void* panel = Find(factories, factoryCount, "VGUI_Panel009");
    void* surfaceFound = Find(factories, factoryCount, "VGUI_Surface030");
    void* schemeFound = Find(factories, factoryCount, "VGUI_Scheme010");
    void* systemFound = Find(factories, factoryCount, "VGUI_System010");
    void* inputFound = Find(factories, factoryCount, "VGUI_Input005");
    void* localizeFound = Find(factories, factoryCount, "VguiLocalize004");
    // Nothing has been stored up to here, so a failed lookup leaves the previous module name and
    // pointers as they were instead of a half-filled set.
    if (!ivguiFound || !panel || !surfaceFound || !schemeFound || !systemFound || !inputFound || !localizeFound)
        return false;
    // A null name becomes the empty string, since assigning a null pointer to a std::string is
    // undefined.
    g_ModuleName = moduleName ? moduleName : "";
    g_pIVGui = static_cast<IVGui*>(ivguiFound);
    g_pIPanel = static_cast<IPanel*>(panel);
    g_pISurface = static_cast<ISurface*>(surfaceFound);
    g_pIScheme = static_cast<ISchemeManager*>(schemeFound);
    g_pISystem = static_cast<ISystem*>(systemFound);
    g_pIInput = static_cast<IInput*>(inputFound);
    g_pILocalize = static_cast<ILocalize*>(localizeFound);
    return true;
}

void ShutdownPanelLibrary()
{
    g_ModuleName.clear();
    g_pIVGui = nullptr;
    g_pIPanel = nullptr;
    g_pISurface = nullptr;
    g_pIScheme = nullptr;
    g_pISystem = nullptr;
    g_pIInput = nullptr;
    g_pILocalize = nullptr;
}

const char* GetControlsModuleName()
{
    // The pointer belongs to g_ModuleName, so it must not be kept across a later init or shutdown.
    return g_ModuleName.c_str();
}

IVGui* ivgui() { return g_pIVGui; }
IPanel* ipanel() { return g_pIPanel; }
ISurface* surface() { return g_pISurface; }
IInput* input() { return g_pIInput; }
ISchemeManager* scheme() { return g_pIScheme; }
ISystem* system() { return g_pISystem; }
ILocalize* localize() { return g_pILocalize; }
} // namespace vgui
