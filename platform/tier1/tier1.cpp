// Connection of the tier libraries to the engine through one factory.
#include "tier1/tier1.h"

#include "tier1/icvar.h"
#include "tier3/tier3.h"

// Fills a set of global interface pointers by asking a list of factories for versioned names. Each
// Connect function covers one group of globals and runs every lookup through Fill and Find; the
// matching Disconnect sets that group back to null. The groups don't depend on each other here, so
// they can be connected in any order. No result is returned: a missing interface shows only as a
// null global, which users must check before use. This pointer and g_pCVar are two names for the
// same object and are set and cleared together.
ICvar* cvar = nullptr;
ICvar* g_pCVar = nullptr;

IFileSystem* g_pFullFileSystem = nullptr;
IMaterialSystem* g_pMaterialSystem = nullptr;
IMaterialSystemHardwareConfig* g_pMaterialSystemHardwareConfig = nullptr;

IInputSystem* g_pInputSystem = nullptr;
vgui::IVGui* g_pVGui = nullptr;
vgui::IPanel* g_pVGuiPanel = nullptr;
vgui::ISurface* g_pVGuiSurface = nullptr;
IMatSystemSurface* g_pMatSystemSurface = nullptr;
vgui::IInput* g_pVGuiInput = nullptr;
vgui::ISchemeManager* g_pVGuiSchemeManager = nullptr;
vgui::ISystem* g_pVGuiSystem = nullptr;
vgui::ILocalize* g_pVGuiLocalize = nullptr;

namespace
{
// The first factory that knows the name.
void* Find(CreateInterfaceFn* factories, int count, const char* name)
{
    // The order of the array decides which factory wins when several know a name. Null entries are
    // skipped, so a caller may pass a factory that failed to load.
    for (int i = 0; i < count; ++i)
    {
        if (!factories[i])
            continue;
        if (void* found = factories[i](name, nullptr))
            return found;
    }
    return nullptr;
}

template <class T>
void Fill(T*& global, CreateInterfaceFn* factories, int count, const char* name)
{
    // The cast from void* is unchecked, so the name's version must match the class declared for T.
    // The global is overwritten even when nothing is found, so connecting again with a poorer list
    // turns a good pointer into null.
    global = static_cast<T*>(Find(factories, count, name));
}
} // namespace

void ConnectTier1Libraries(CreateInterfaceFn* factories, int factoryCount)
{
    Fill(g_pCVar, factories, factoryCount, "VEngineCvar007");
    cvar = g_pCVar;
}

void DisconnectTier1Libraries()
{
    // Only the pointers are dropped; the object itself is neither released nor told.
    g_pCVar = nullptr;
    cvar = nullptr;
}

void ConnectTier2Libraries(CreateInterfaceFn* factories, int factoryCount)
{
    Fill(g_pFullFileSystem, factories, factoryCount, "VFileSystem022");
    Fill(g_pMaterialSystem, factories, factoryCount, "VMaterialSystem080");
    Fill(g_pMaterialSystemHardwareConfig, factories, factoryCount, "MaterialSystemHardwareConfig012");
}

void DisconnectTier2Libraries()
{
    g_pFullFileSystem = nullptr;
    g_pMaterialSystem = nullptr;
    g_pMaterialSystemHardwareConfig = nullptr;
}

void ConnectTier3Libraries(CreateInterfaceFn* factories, int factoryCount)
{
    // Each lookup stands alone, so one missing interface leaves the others connected. A global
    // added here also needs its line in DisconnectTier3Libraries.
    Fill(g_pInputSystem, factories, factoryCount, "InputSystemVersion001");
    Fill(g_pVGui, factories, factoryCount, "VGUI_ivgui008");
    Fill(g_pVGuiPanel, factories, factoryCount, "VGUI_Panel009");
    Fill(g_pVGuiSurface, factories, factoryCount, "VGUI_Surface030");
    Fill(g_pMatSystemSurface, factories, factoryCount, "MatSystemSurface008");
    Fill(g_pVGuiInput, factories, factoryCount, "VGUI_Input005");
    Fill(g_pVGuiSchemeManager, factories, factoryCount, "VGUI_Scheme010");
    Fill(g_pVGuiSystem, factories, factoryCount, "VGUI_System010");
    Fill(g_pVGuiLocalize, factories, factoryCount, "VguiLocalize004");
}

void DisconnectTier3Libraries()
{
    g_pInputSystem = nullptr;
    g_pVGui = nullptr;
    g_pVGuiPanel = nullptr;
    g_pVGuiSurface = nullptr;
    g_pMatSystemSurface = nullptr;
    g_pVGuiInput = nullptr;
    g_pVGuiSchemeManager = nullptr;
    g_pVGuiSystem = nullptr;
    g_pVGuiLocalize = nullptr;
}
