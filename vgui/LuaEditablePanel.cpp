/*
 * Lets a panel take the application-modal state and give it back to the earlier holder. DoModal
 * stores that holder as a handle, and both MarkForDeletion and the destructor go through
 * ReleaseModal, which acts only while this panel is the modal one.
 */
#include "vgui/LuaEditablePanel.h"

#include "vgui/IInput.h"
#include "vgui/ISurface.h"
#include "vgui/IVGui.h"
#include "vgui_controls/Controls.h"

namespace vgui
{
LuaEditablePanel::LuaEditablePanel(Panel* parent, const char* name) : EditablePanel(parent, name)
{
    // The class maps exist from the first panel of the class on.
    GetMessageMap();
    GetKeyBindingMap();
    GetAnimationMap();
    SetKeyBoardInputFlag(true);
}

LuaEditablePanel::~LuaEditablePanel()
{
    ReleaseModal();
}

void LuaEditablePanel::DoModal()
{
    if (!surface() || !input() || !ivgui() || !surface()->IsCursorVisible())
        return;
    // A second call saves this panel itself.
    m_hPreviousModal = ivgui()->PanelToHandle(input()->GetAppModalSurface());
    input()->SetAppModalSurface(GetVPanel());
}

void LuaEditablePanel::MarkForDeletion()
{
    // Given back at marking time, so a panel waiting for its deletion does not keep the input.
    ReleaseModal();
    EditablePanel::MarkForDeletion();
}

void LuaEditablePanel::OnChildAdded(VPANEL child)
{
    EditablePanel::OnChildAdded(child);
}

void LuaEditablePanel::ReleaseModal()
{
    if (!input() || !ivgui() || !GetVPanel() || input()->GetAppModalSurface() != GetVPanel())
        return;
    // Released before the saved handle is looked up, so the modal state ends even when the earlier
    // panel is gone.
    input()->ReleaseAppModalSurface();
    if (VPANEL previous = ivgui()->HandleToPanel(m_hPreviousModal))
    {
        input()->SetAppModalSurface(previous);
        m_hPreviousModal = INVALID_PANEL;
    }
}
} // namespace vgui
