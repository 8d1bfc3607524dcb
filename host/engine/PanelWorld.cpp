// The stand-in panel system.
#include "standin/PanelWorld.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <strings.h>

#include "standin/Tier0Control.h"
#include "tier0/platform.h"
#include "tier1/KeyValues.h"

namespace StandIn
{
namespace
{
// Handle layout: the low 18 bits are the slot, the rest the slot's serial.
constexpr uint32_t kSlotBits = 18;
// With 18 slot bits this is 262143, and the highest slot handed out by AllocPanel is one less,
// 262142.
constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;
constexpr uint32_t kMaxSlot = kSlotMask - 1;          // keeps INVALID_PANEL unused
// The remaining 14 bits hold the serial, so it runs up to 16383 before AllocPanel wraps it.
constexpr uint32_t kSerialMask = (1u << (32 - kSlotBits)) - 1;

// Deep trees (and scripts that build them) never run the native stack out:
// the walks that recurse (paint, teardown, clip rectangles) stay within this
// many levels below the root, since SetParent refuses to go deeper.
constexpr int kMaxTreeDepth = 512;
// FindUnder enters a node at the node's own depth, so the deepest level SetParent permits, 512,
// still passes this bound with one level to spare.
constexpr int kMaxHitDepth = kMaxTreeDepth + 1;

// The root has depth 0, and so has a detached panel, since only parent links are counted.
int DepthOf(const PanelNode* node)
{
    int depth = 0;
    for (const PanelNode* up = node->parent; up; up = up->parent)
        ++depth;
    return depth;
}

// Levels of the subtree below the node (0 for a leaf); stops counting past limit.
int HeightOf(const PanelNode* node, int limit)
{
    int height = 0;
    // The pending nodes are kept in a vector instead of recursing, so measuring a subtree costs no
    // native stack however deep it is.
    std::vector<std::pair<const PanelNode*, int>> stack{{node, 0}};
    while (!stack.empty())
    {
        auto [current, level] = stack.back();
        stack.pop_back();
        height = std::max(height, level);
        // Levels grow by one at a time, so the result is at most limit + 1. That is enough for
        // SetParent, which only needs to know that the limit was passed.
        if (height > limit)
            return height;
        for (const PanelNode* child : current->children)
            stack.push_back({child, level + 1});
    }
    return height;
}

// Siblings are kept sorted by ascending z, with the frontmost last. The new node goes behind its
// equals in the vector, which puts it in front of them on screen: z 0 into {0, 0, 5} lands at
// index 2. The vector must already be sorted and must not hold the node.
void InsertByZ(std::vector<PanelNode*>& children, PanelNode* node)
{
    auto at = std::upper_bound(children.begin(), children.end(), node->z,
                               [](int z, const PanelNode* other) { return z < other->z; });
    children.insert(at, node);
}

// Cuts both directions of the link, the parent's list entry and the node's parent pointer. The
// node's own children stay attached to it, and no client is told.
void Unlink(PanelNode* node)
{
    if (!node->parent)
        return;
    auto& siblings = node->parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
    node->parent = nullptr;
}

// Positions and sizes may be any int, and signed overflow is undefined, so the sum is made in 64
// bits and clamped: INT_MAX + 1 stays INT_MAX.
int SaturatedAdd(int a, int b)
{
    long long sum = static_cast<long long>(a) + b;
    return int(std::clamp<long long>(sum, INT_MIN, INT_MAX));
}

// The counterpart for GetClipRect, which takes offsets off again while it climbs the parents.
int SaturatedSub(int a, int b)
{
    long long difference = static_cast<long long>(a) - b;
    return int(std::clamp<long long>(difference, INT_MIN, INT_MAX));
}
} // namespace

// ---- VGui -------------------------------------------------------------------------

VGui::VGui()
{
    m_Slots.push_back(nullptr);     // slot 0 is never handed out
    m_Serials.push_back(0);
    // The root has no client, so messages, think and paint calls pass it by. It takes slot 1 with
    // serial 1, which makes its handle 262145.
    m_pRoot = new PanelNode();
    m_pRoot->wide = 1280;
    m_pRoot->tall = 720;
    // Node() recognises only members of m_Live, so a node has to be entered here before its
    // address works as a VPANEL.
    m_Live.insert(m_pRoot);
    m_Slots.push_back(m_pRoot);
    m_Serials.push_back(1);
    m_pRoot->handle = (1u << kSlotBits) | 1u;
}

VGui::~VGui()
{
    // The queue owns its messages until they are delivered, so undelivered ones are released here.
    for (Message& message : m_Messages)
        message.message->deleteThis();
    m_Messages.clear();
    // Nodes still alive belong to clients that were never deleted; only the
    // nodes are freed here.
    for (PanelNode* node : m_Live)
        delete node;
    m_Live.clear();
}

// An attached surface decides the screen size; the root node's own numbers count only while there
// is none.
void VGui::RootSize(int& wide, int& tall) const
{
    if (m_pSurface)
    {
        m_pSurface->GetScreenSize(wide, tall);
        return;
    }
    wide = m_pRoot->wide;
    tall = m_pRoot->tall;
}

// Asks each client to delete itself, then frees whatever node is left, and finally drops the
// queued messages and deletion marks, including those that the teardown itself produced.
void VGui::DeleteRemainingPanels()
{
    // Handles are collected first because one DeletePanel can free further panels, which would
    // invalidate both the iteration over m_Live and any stored node pointers.
    std::vector<vgui::HPanel> handles;
    for (PanelNode* node : m_Live)
        if (node->client)
            handles.push_back(node->handle);
    // Sorting makes the order follow the handles, by serial and then by slot, instead of the
    // iteration order of m_Live.
    std::sort(handles.begin(), handles.end());
    for (vgui::HPanel handle : handles)
    {
        PanelNode* node = Node(HandleToPanel(handle));
        // An earlier deletion in this loop may already have taken this panel with it.
        if (!node)
            continue;
        node->client->DeletePanel();
        // A client may return from DeletePanel without having freed its node, so the handle is
        // looked up again and a surviving node is freed here.
        if (Node(HandleToPanel(handle)))
            FreePanel(HandleToPanel(handle));
    }
    for (Message& message : m_Messages)
        message.message->deleteThis();
    m_Messages.clear();
    m_Deletions.clear();
}

// The three are stored as plain pointers and are not deleted by VGui. Each may be null: without a
// system the message clock stands at 0, without a surface nothing is painted, and without an input
// no edges are reset.
void VGui::Attach(Surface* surface, PanelInput* input, PanelSystem* system)
{
    m_pSurface = surface;
    m_pInput = input;
    m_pSystem = system;
}

// A VPANEL is the address of its node. It is looked up among the live nodes before anything reads
// through it, so a freed panel gives null. An address can be used again by a later node, which is
// why references kept over time are stored as handles with a serial.
PanelNode* VGui::Node(vgui::VPANEL panel) const
{
    if (!panel)
        return nullptr;
    auto* node = reinterpret_cast<PanelNode*>(panel);
    return m_Live.count(node) ? node : nullptr;
}

// Creates a node without a parent; SetParent puts it in the tree. The result is 0 when there is no
// client or when the slots are used up.
vgui::VPANEL VGui::AllocPanel(vgui::IClientPanel* client, const char* moduleName)
{
    if (!client)
        return 0;
    uint32_t slot;
    if (!m_FreeSlots.empty())
    {
        // The slot that was freed longest ago is taken first, which spreads reuse over the slots
        // and makes each serial wrap later.
        slot = m_FreeSlots.front();
        m_FreeSlots.pop_front();
    }
    else
    {
        // The size of the table is the next new slot, so 262142 is the last one that passes.
        if (m_Slots.size() > kMaxSlot)
            return 0;
        slot = uint32_t(m_Slots.size());
        m_Slots.push_back(nullptr);
        m_Serials.push_back(0);
    }
    auto* node = new PanelNode();
    node->client = client;
    node->module = moduleName ? moduleName : "";
    // The serial changes with each use of a slot, so handles to its former owner stop matching.
    // After 16383 the mask gives 0, which is replaced by 1 because 0 marks a slot that has not
    // been used.
    m_Serials[slot] = (m_Serials[slot] + 1) & kSerialMask;
    if (m_Serials[slot] == 0)
        m_Serials[slot] = 1;
    // For example, serial 2 in slot 5 gives 2 * 262144 + 5 = 524293.
    node->handle = (m_Serials[slot] << kSlotBits) | slot;
    m_Slots[slot] = node;
    m_Live.insert(node);
    return vgui::VPANEL(node);
}

// Makes a node without a client directly under the root. The missing client is what tells
// painting, hit testing and screen size changes to look through it to the panels below.
vgui::VPANEL VGui::AllocRootNode()
{
    uint32_t slot = uint32_t(m_Slots.size());
    auto* node = new PanelNode();
    // It starts with the root node's stored size; Surface::SetScreenSize later sets it to the new
    // screen size.
    node->wide = m_pRoot->wide;
    node->tall = m_pRoot->tall;
    m_Slots.push_back(node);
    m_Serials.push_back(1);
    node->handle = (1u << kSlotBits) | slot;
    m_Live.insert(node);
    node->parent = m_pRoot;
    m_pRoot->children.push_back(node);
    return vgui::VPANEL(node);
}

// Frees the node only and does not call the client. The root and panels that are no longer alive
// are ignored, so a second call for the same freed panel does nothing.
void VGui::FreePanel(vgui::VPANEL panel)
{
    PanelNode* node = Node(panel);
    if (!node || node == m_pRoot)
        return;
    Unlink(node);
    // Children still attached are left without a parent.
    for (PanelNode* child : node->children)
        child->parent = nullptr;
    node->children.clear();
    // The slot must be read before the node is deleted. The serial is left as it is, since
    // AllocPanel advances it when the slot is used again.
    uint32_t slot = node->handle & kSlotMask;
    m_Slots[slot] = nullptr;
    m_FreeSlots.push_back(slot);
    m_Live.erase(node);
    delete node;
}

vgui::HPanel VGui::PanelToHandle(vgui::VPANEL panel)
{
    PanelNode* node = Node(panel);
    return node ? node->handle : vgui::INVALID_PANEL;
}

// Checks a handle without following any stale pointer: the slot must exist, be occupied, and hold
// a node with exactly this handle. A reused slot fails the last test because its serial has moved
// on.
PanelNode* VGui::Resolve(vgui::HPanel handle) const
{
    if (handle == vgui::INVALID_PANEL)
        return nullptr;
    uint32_t slot = handle & kSlotMask;
    if (slot >= m_Slots.size() || !m_Slots[slot] || m_Slots[slot]->handle != handle)
        return nullptr;
    return m_Slots[slot];
}

vgui::VPANEL VGui::HandleToPanel(vgui::HPanel handle)
{
    return vgui::VPANEL(Resolve(handle));
}

// Takes over the message in every case: it is either queued and deleted after delivery, or deleted
// at once when the target is not alive.
void VGui::PostMessage(vgui::VPANEL target, KeyValues* message, vgui::VPANEL from, float delaySeconds)
{
    if (!message)
        return;
    PanelNode* node = Node(target);
    if (!node)
    {
        message->deleteThis();
        return;
    }
    long now = m_pSystem ? m_pSystem->GetTimeMillis() : 0;
    long delay = 0;
    // Seconds become milliseconds, so 0.25 gives 250. Zero and negative delays count as none, and
    // anything above a million seconds is held at 1000000000 ms so that the float conversion stays
    // in range.
    if (delaySeconds > 0.0f)
        delay = delaySeconds > 1e6f ? 1000000000L : long(delaySeconds * 1000.0f);
    // Target and sender are kept as handles because either may be freed before delivery. A sender
    // that is gone by then reads as 0.
    m_Messages.push_back({node->handle, PanelToHandle(from), message, now + delay});
}

// Only notes the handle; RunDeletions does the work later, so a panel can ask for its own deletion
// from inside one of its handlers.
void VGui::MarkPanelForDeletion(vgui::VPANEL panel)
{
    PanelNode* node = Node(panel);
    if (!node || node == m_pRoot)
        return;
    // A panel marked twice is still listed once.
    if (std::find(m_Deletions.begin(), m_Deletions.end(), node->handle) == m_Deletions.end())
        m_Deletions.push_back(node->handle);
}

// The target is resolved now and not when the message was posted. If it has been freed meanwhile,
// the message is dropped, but it is still deleted.
void VGui::Deliver(const Message& message)
{
    vgui::VPANEL target = HandleToPanel(message.target);
    PanelNode* node = Node(target);
    if (node && node->client)
    {
        // The entry is written before the call, since the handler may delete the client whose name
        // it needs.
        if (recordMessages)
            delivered.push_back(std::string(node->client->GetName()) + ":" + message.message->GetName());
        node->client->OnMessage(message.message, HandleToPanel(message.from));
    }
    message.message->deleteThis();
}

// Goes through the messages that were queued at the start. With all set, due times are ignored;
// otherwise the early ones are kept for a later call.
void VGui::DeliverDue(bool all)
{
    // Messages posted while delivering wait for the next round.
    size_t count = m_Messages.size();
    long now = m_pSystem ? m_pSystem->GetTimeMillis() : 0;
    std::deque<Message> later;
    // A handler can call FlushPending and drain the queue from inside this loop, so the count
    // alone does not prove that a message is left.
    for (size_t i = 0; i < count && !m_Messages.empty(); ++i)
    {
        // The message leaves the queue before it is delivered, so a nested delivery cannot hand it
        // out a second time.
        Message message = m_Messages.front();
        m_Messages.pop_front();
        if (!all && message.due > now)
        {
            // For example, at time 60 with A due at 100 and B due at 50, B is delivered and A is
            // set aside. If B's handler posts C, the queue ends as A, C.
            later.push_back(message);
            continue;
        }
        Deliver(message);
    }
    // Not yet due: back in front, in their order, before newer posts.
    m_Messages.insert(m_Messages.begin(), later.begin(), later.end());
}

void VGui::RunDeletions()
{
    std::vector<vgui::HPanel> pending;
    // The list is emptied before any client runs, so panels marked during these deletions wait for
    // the next call and the loop works on a list that no longer changes.
    pending.swap(m_Deletions);
    for (vgui::HPanel handle : pending)
    {
        // Deleting one panel may have freed another on the list, so each handle is resolved just
        // before use.
        PanelNode* node = Node(HandleToPanel(handle));
        if (node && node->client)
            node->client->DeletePanel();
    }
}

// Delivers what is queued even if its delay has not run out, then runs the deletions, so that
// marks set by those handlers are honoured in the same call. Messages posted on the way stay
// queued.
void VGui::FlushPending()
{
    ++flushes;
    LogCall("ivgui.FlushPending()");
    DeliverDue(true);
    RunDeletions();
}

// Lists the subtree parents first, as handles, so callers can run client code that frees or moves
// panels and resolve each entry when they reach it. A null root gives an empty list.
std::vector<vgui::HPanel> VGui::SnapshotTree(PanelNode* root) const
{
    std::vector<vgui::HPanel> handles;
    if (!root)
        return handles;
    std::vector<PanelNode*> stack{root};
    while (!stack.empty())
    {
        PanelNode* node = stack.back();
        stack.pop_back();
        handles.push_back(node->handle);
        // The stack reverses the order, so children are pushed last to first. A root with children
        // A and B, where A holds A1, comes out as root, A, A1, B.
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
            stack.push_back(*it);
    }
    return handles;
}

// Compares names exactly, including case, and returns every match in the iteration order of
// m_Live, not in tree order.
std::vector<vgui::VPANEL> VGui::FindByName(const std::string& name) const
{
    std::vector<vgui::VPANEL> found;
    for (PanelNode* node : m_Live)
        if (node->client && name == node->client->GetName())
            found.push_back(vgui::VPANEL(node));
    return found;
}

// The order matters: messages and deletions settle the tree before schemes are applied, schemes
// come before think, and painting shows the outcome. Each pass takes its own snapshot, so a panel
// added during the scheme pass is still reached by think. Input edges are cleared last so that
// handlers can query them throughout the frame.
void VGui::RunFrame()
{
    ++frames;
    // 1. messages that are due
    DeliverDue(false);
    // 2. deletions
    RunDeletions();
    // 3. pending schemes, in tree order
    for (vgui::HPanel handle : SnapshotTree(m_pRoot))
        if (PanelNode* node = Resolve(handle); node && node->client)
            node->client->PerformApplySchemeSettings();
    // 4. think, parents before children, hidden panels included
    for (vgui::HPanel handle : SnapshotTree(m_pRoot))
        if (PanelNode* node = Resolve(handle); node && node->client)
            node->client->Think();
    // 5. paint the tree through the surface
    if (m_pSurface)
        m_pSurface->PaintFrame();
    // 6. input edges
    if (m_pInput)
        m_pInput->ResetEdges();
}

// ---- PanelQueries --------------------------------------------------------------------

int PanelQueries::GetChildCount(vgui::VPANEL panel)
{
    PanelNode* node = m_VGui.Node(panel);
    return node ? int(node->children.size()) : 0;
}

// Index 0 is the child with the lowest z, at the back; the last index is the frontmost.
vgui::VPANEL PanelQueries::GetChild(vgui::VPANEL panel, int index)
{
    PanelNode* node = m_VGui.Node(panel);
    if (!node || index < 0 || index >= int(node->children.size()))
        return 0;
    return vgui::VPANEL(node->children[size_t(index)]);
}

vgui::VPANEL PanelQueries::GetParent(vgui::VPANEL panel)
{
    PanelNode* node = m_VGui.Node(panel);
    return node ? vgui::VPANEL(node->parent) : 0;
}

// Looks at every ancestor, not just the direct parent. A panel does not count as its own parent,
// so callers that want to include it compare first.
bool PanelQueries::HasParent(vgui::VPANEL panel, vgui::VPANEL potentialParent)
{
    PanelNode* node = m_VGui.Node(panel);
    PanelNode* wanted = m_VGui.Node(potentialParent);
    if (!node || !wanted)
        return false;
    for (PanelNode* up = node->parent; up; up = up->parent)
        if (up == wanted)
            return true;
    return false;
}

// A newParent of 0 detaches the panel and succeeds. On refusal nothing has changed, because all
// the checks come before Unlink.
bool PanelQueries::SetParent(vgui::VPANEL panel, vgui::VPANEL newParent)
{
    PanelNode* node = m_VGui.Node(panel);
    if (!node || node == m_VGui.Root())
        return false;
    PanelNode* parent = m_VGui.Node(newParent);
    // A nonzero parent that is no longer alive is refused; otherwise it would be taken for a
    // request to detach.
    if (newParent && !parent)
        return false;
    // No cycles: neither the node itself nor one of its descendants.
    if (parent && (parent == node || HasParent(newParent, panel)))
        return false;
    // The same parent again counts as success, but keeps the order among the siblings and sends no
    // OnChildAdded.
    if (node->parent == parent)
        return true;
    // The deepest node of the moved subtree must stay within the limit. Under a parent at depth
    // 510, a node of height 1 reaches 512 and is accepted, while height 2 would reach 513 and is
    // refused.
    if (parent && DepthOf(parent) + 1 + HeightOf(node, kMaxTreeDepth) > kMaxTreeDepth)
        return false;
    Unlink(node);
    if (!parent)
        return true;
    node->parent = parent;
    InsertByZ(parent->children, node);
    // The parent hears of the child only once both links are in place, so its handler can query or
    // rearrange the tree.
    if (parent->client)
        parent->client->OnChildAdded(panel);
    return true;
}

// Front means last among the siblings with the same z. With A and B at z 0 and C at z 1, moving A
// gives B, A, C; C stays in front.
void PanelQueries::MoveToFront(vgui::VPANEL panel)
{
    PanelNode* node = m_VGui.Node(panel);
    if (!node || !node->parent)
        return;
    auto& siblings = node->parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
    InsertByZ(siblings, node);
}

void PanelQueries::MoveToBack(vgui::VPANEL panel)
{
    PanelNode* node = m_VGui.Node(panel);
    if (!node || !node->parent)
        return;
    auto& siblings = node->parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
    // The lower bound is the first sibling with the same z, so the panel goes before its equals
    // but still after those with a smaller z. With A and B at z 0, moving B gives B, A.
    auto at = std::lower_bound(siblings.begin(), siblings.end(), node->z,
                               [](const PanelNode* other, int z) { return other->z < z; });
    siblings.insert(at, node);
}

const char* PanelQueries::GetName(vgui::VPANEL panel)
{
    PanelNode* node = m_VGui.Node(panel);
    return node && node->client ? node->client->GetName() : "";
}

const char* PanelQueries::GetClassName(vgui::VPANEL panel)
{
    PanelNode* node = m_VGui.Node(panel);
    return node && node->client ? node->client->GetClassName() : "";
}

// The pointer leads into the node's own string, so it must not be used after the panel is freed.
const char* PanelQueries::GetModuleName(vgui::VPANEL panel)
{
    PanelNode* node = m_VGui.Node(panel);
    return node ? node->module.c_str() : "";
}

vgui::IClientPanel* PanelQueries::Client(vgui::VPANEL panel)
{
    PanelNode* node = m_VGui.Node(panel);
    return node ? node->client : nullptr;
}

// Hands out the object only to callers naming the module that created the panel; others get null
// and have to work through the client interface. A null name is compared as an empty one, just as
// AllocPanel stores it.
vgui::Panel* PanelQueries::GetPanel(vgui::VPANEL panel, const char* moduleName)
{
    PanelNode* node = m_VGui.Node(panel);
    if (!node || !node->client || node->module != (moduleName ? moduleName : ""))
        return nullptr;
    return node->client->GetPanel();
}

void PanelQueries::SetPos(vgui::VPANEL panel, int x, int y)
{
    if (PanelNode* node = m_VGui.Node(panel))
    {
        node->x = x;
        node->y = y;
    }
}

void PanelQueries::GetPos(vgui::VPANEL panel, int& x, int& y)
{
    PanelNode* node = m_VGui.Node(panel);
    x = node ? node->x : 0;
    y = node ? node->y : 0;
}

void PanelQueries::SetSize(vgui::VPANEL panel, int wide, int tall)
{
    PanelNode* node = m_VGui.Node(panel);
    if (!node)
        return;
    // A minimum size raises a smaller size to it; without one (0) sizes are
    // stored as given, negative ones too, so docking converges.
    if (node->minWide > 0)
        wide = std::max(wide, node->minWide);
    if (node->minTall > 0)
        tall = std::max(tall, node->minTall);
    // The comparison uses the raised size: with a minimum width of 100, asking for 40 on a panel
    // already 100 wide changes nothing. It also ends the recursion when a client sets the same
    // size again from OnSizeChanged.
    if (node->wide == wide && node->tall == tall)
        return;
    // The new size is stored first, so a client that asks for it in OnSizeChanged gets the new
    // values.
    node->wide = wide;
    node->tall = tall;
    // The client hears of the change before SetSize returns.
    if (node->client)
        node->client->OnSizeChanged(wide, tall);
}

void PanelQueries::GetSize(vgui::VPANEL panel, int& wide, int& tall)
{
    PanelNode* node = m_VGui.Node(panel);
    // The root answers with the screen size of the attached surface, not with the numbers in its
    // node.
    if (node == m_VGui.Root())
    {
        m_VGui.RootSize(wide, tall);
        return;
    }
    wide = node ? node->wide : 0;
    tall = node ? node->tall : 0;
}

// Stores the limits without resizing the panel; they take effect at the next SetSize.
void PanelQueries::SetMinimumSize(vgui::VPANEL panel, int wide, int tall)
{
    if (PanelNode* node = m_VGui.Node(panel))
    {
        node->minWide = wide;
        node->minTall = tall;
    }
}

void PanelQueries::GetMinimumSize(vgui::VPANEL panel, int& wide, int& tall)
{
    PanelNode* node = m_VGui.Node(panel);
    wide = node ? node->minWide : 0;
    tall = node ? node->minTall : 0;
}

void PanelQueries::SetZPos(vgui::VPANEL panel, int z)
{
    PanelNode* node = m_VGui.Node(panel);
    if (!node)
        return;
    // The new z must be set before the node is inserted again, since InsertByZ reads it. Setting
    // an unchanged z still moves the panel in front of its equals.
    node->z = z;
    if (node->parent)
    {
        auto& siblings = node->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
        InsertByZ(siblings, node);
    }
}

int PanelQueries::GetZPos(vgui::VPANEL panel)
{
    PanelNode* node = m_VGui.Node(panel);
    return node ? node->z : 0;
}

// Adds the panel's position to those of all its ancestors: (10, 5) in a parent at (100, 50) under
// a root at 0 gives (110, 55). A panel that is not alive gives (0, 0).
void PanelQueries::GetAbsPos(vgui::VPANEL panel, int& x, int& y)
{
    x = y = 0;
    int depth = 0;
    // The counter ends the climb after 100000 levels, whatever the parent links hold.
    for (PanelNode* node = m_VGui.Node(panel); node && depth < 100000; node = node->parent, ++depth)
    {
        x = SaturatedAdd(x, node->x);
        y = SaturatedAdd(y, node->y);
    }
}

// The right and bottom edges are exclusive, and the result can have x1 <= x0 or y1 <= y0 when
// nothing is left. For example, a 200 by 50 panel at (110, 55) in a 150 by 100 parent at (100, 50)
// is cut from (110, 55, 310, 105) to (110, 55, 250, 105).
void PanelQueries::GetClipRect(vgui::VPANEL panel, int& x0, int& y0, int& x1, int& y1)
{
    x0 = y0 = x1 = y1 = 0;
    PanelNode* node = m_VGui.Node(panel);
    if (!node)
        return;
    // The node's own rectangle on the screen, cut by each ancestor's up to
    // the first one with an override, a popup (cut by the screen only) or the root.
    int sw, sh;
    m_VGui.RootSize(sw, sh);
    bool first = true;
    int ax, ay;   // screen position of current
    GetAbsPos(panel, ax, ay);
    // The step must take off the current node's offset before moving to the parent, so that ax and
    // ay are the parent's screen position in the next round. This saves a fresh GetAbsPos for each
    // ancestor.
    for (PanelNode* current = node; current; ax = SaturatedSub(ax, current->x), ay = SaturatedSub(ay, current->y),
                   current = current->parent)
    {
        int c0, c1, c2, c3;
        // An override stands in for the node's own rectangle and is taken as screen coordinates,
        // since it is compared with absolute ones.
        if (current->clipOverride)
        {
            c0 = current->clip[0];
            c1 = current->clip[1];
            c2 = current->clip[2];
            c3 = current->clip[3];
        }
        else if (current == m_VGui.Root())
        {
            c0 = c1 = 0;
            c2 = sw;
            c3 = sh;
        }
        else
        {
            c0 = ax;
            c1 = ay;
            c2 = SaturatedAdd(ax, current->wide);
            c3 = SaturatedAdd(ay, current->tall);
        }
        // The first rectangle is copied, because intersecting it with the zeros set at the top
        // would leave nothing.
        if (first)
        {
            x0 = c0;
            y0 = c1;
            x1 = c2;
            y1 = c3;
            first = false;
        }
        else
        {
            x0 = std::max(x0, c0);
            y0 = std::max(y0, c1);
            x1 = std::min(x1, c2);
            y1 = std::min(y1, c3);
        }
        // Nothing above an override is applied, not even the screen, and above the root there is
        // nothing.
        if (current->clipOverride || current == m_VGui.Root())
            return;
        if (current->popup || !current->parent)
        {
            // A popup or a detached panel: the screen is the last cut.
            x0 = std::max(x0, 0);
            y0 = std::max(y0, 0);
            x1 = std::min(x1, sw);
            y1 = std::min(y1, sh);
            return;
        }
    }
}

void PanelQueries::SetClipRectOverride(vgui::VPANEL panel, bool enabled, int x0, int y0, int x1, int y1)
{
    if (PanelNode* node = m_VGui.Node(panel))
    {
        // The rectangle is stored even when the override is switched off, but GetClipRect reads it
        // only while the flag is set.
        node->clipOverride = enabled;
        node->clip[0] = x0;
        node->clip[1] = y0;
        node->clip[2] = x1;
        node->clip[3] = y1;
    }
}

void PanelQueries::SetVisible(vgui::VPANEL panel, bool state)
{
    if (PanelNode* node = m_VGui.Node(panel))
        node->visible = state;
}

// This is the panel's own flag. A panel with a hidden ancestor still reports true here, although
// FindUnder does not get to it.
bool PanelQueries::IsVisible(vgui::VPANEL panel)
{
    PanelNode* node = m_VGui.Node(panel);
    return node && node->visible;
}

void PanelQueries::SetEnabled(vgui::VPANEL panel, bool state)
{
    if (PanelNode* node = m_VGui.Node(panel))
        node->enabled = state;
}

bool PanelQueries::IsEnabled(vgui::VPANEL panel)
{
    PanelNode* node = m_VGui.Node(panel);
    return node && node->enabled;
}

// The flag changes clipping: GetClipRect stops at a popup, so a popup can reach outside its
// parent.
void PanelQueries::SetPopup(vgui::VPANEL panel, bool state)
{
    if (PanelNode* node = m_VGui.Node(panel))
        node->popup = state;
}

bool PanelQueries::IsPopup(vgui::VPANEL panel)
{
    PanelNode* node = m_VGui.Node(panel);
    return node && node->popup;
}

void PanelQueries::SetTopmostPopup(vgui::VPANEL panel, bool state)
{
    if (PanelNode* node = m_VGui.Node(panel))
        node->topmost = state;
}

bool PanelQueries::IsTopmostPopup(vgui::VPANEL panel)
{
    PanelNode* node = m_VGui.Node(panel);
    return node && node->topmost;
}

void PanelQueries::SetKeyBoardInputEnabled(vgui::VPANEL panel, bool state)
{
    if (PanelNode* node = m_VGui.Node(panel))
        node->keyboardInput = state;
}

bool PanelQueries::IsKeyBoardInputEnabled(vgui::VPANEL panel)
{
    PanelNode* node = m_VGui.Node(panel);
    return node && node->keyboardInput;
}

// Switching this off takes the panel and everything below it out of hit testing, because FindUnder
// does not descend into it.
void PanelQueries::SetMouseInputEnabled(vgui::VPANEL panel, bool state)
{
    if (PanelNode* node = m_VGui.Node(panel))
        node->mouseInput = state;
}

bool PanelQueries::IsMouseInputEnabled(vgui::VPANEL panel)
{
    PanelNode* node = m_VGui.Node(panel);
    return node && node->mouseInput;
}

void PanelQueries::SetProportional(vgui::VPANEL panel, bool state)
{
    if (PanelNode* node = m_VGui.Node(panel))
        node->proportional = state;
}

bool PanelQueries::IsProportional(vgui::VPANEL panel)
{
    PanelNode* node = m_VGui.Node(panel);
    return node && node->proportional;
}

void PanelQueries::PaintTraverse(vgui::VPANEL panel, bool repaint, bool allowForce)
{
    PanelNode* node = m_VGui.Node(panel);
    if (node && node->client)
        node->client->PaintTraverse(repaint, allowForce);
}

void PanelQueries::Think(vgui::VPANEL panel)
{
    PanelNode* node = m_VGui.Node(panel);
    if (node && node->client)
        node->client->Think();
}

// Calls the client at once, unlike PostMessage, and the message stays the caller's to delete.
// Recording comes first because the handler may free the panel.
void PanelQueries::SendMessage(vgui::VPANEL panel, const KeyValues* message, vgui::VPANEL from)
{
    PanelNode* node = m_VGui.Node(panel);
    if (!node || !node->client || !message)
        return;
    if (m_VGui.recordMessages)
        m_VGui.delivered.push_back(std::string(node->client->GetName()) + ":" + message->GetName());
    node->client->OnMessage(message, from);
}

// ---- surfaces ------------------------------------------------------------------------------

void MatSystemSurface::DisableClipping(bool disable)
{
    clippingDisabled = disable;
    // Every call counts, even one that repeats the current state.
    ++clippingSwitches;
    if (m_pSurface)
        m_pSurface->RecordDraw("DisableClipping").values = {disable ? 1.0f : 0.0f};
}

void Surface::Record(const char* call, int x0, int y0, int x1, int y1)
{
    RecordDraw(call, x0, y0, x1, y1);
}

void Surface::ClearTemporaryCaches()
{
    ++cacheClears;
    LogCall("surface.ClearTemporaryCaches()");
}

void Surface::GetScreenSize(int& wide, int& tall)
{
    wide = screenWide;
    tall = screenTall;
}

vgui::VPANEL Surface::GetEmbeddedPanel()
{
    return m_VGui.RootPanel();
}

void Surface::MovePanelToTop(vgui::VPANEL panel)
{
    // In front of its siblings of the same z position.
    if (PanelNode* node = m_VGui.Node(panel); node && node->parent)
    {
        // Siblings with a higher z stay in front, as in PanelQueries::MoveToFront.
        auto& siblings = node->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
        InsertByZ(siblings, node);
    }
    LogCallf("surface.MovePanelToTop(%lu)", static_cast<unsigned long>(panel));
}

void Surface::DrawSetColor(int r, int g, int b, int a)
{
    drawColour = Color(r, g, b, a);
}

void Surface::DrawSetColor(Color colour)
{
    drawColour = colour;
}

void Surface::DrawFilledRect(int x0, int y0, int x1, int y1)
{
    Record("DrawFilledRect", x0, y0, x1, y1);
    LogCallf("surface.DrawFilledRect(%d,%d,%d,%d)", x0, y0, x1, y1);
}

void Surface::PushMakeCurrent(vgui::VPANEL panel, bool)
{
    m_Targets.push_back(panel);
    Record("PushMakeCurrent");
}

void Surface::PopMakeCurrent(vgui::VPANEL panel)
{
    Record("PopMakeCurrent");
    // The top entry is removed whichever panel is named, and a pop without a push is recorded but
    // changes nothing.
    if (!m_Targets.empty())
        m_Targets.pop_back();
}

bool Surface::ShouldPaintChildPanel(vgui::VPANEL child)
{
    // With no filter set, every child is painted.
    return childPaintFilter ? childPaintFilter(child) : true;
}

void Surface::Invalidate(vgui::VPANEL panel)
{
    RecordDraw("Invalidate").target = panel;
}

void Surface::FinishPanelPaint(vgui::VPANEL panel)
{
    RecordDraw("FinishPanelPaint").target = panel;
}

void Surface::PaintPanelTree(vgui::VPANEL panel, bool)
{
    RecordDraw("PaintPanelTree").target = panel;
    // The multiplier is shared by all drawing on the surface, so it is reset lest a value left by
    // an earlier panel fade this tree.
    alphaMultiplier = 1.0f;
    PanelNode* node = m_VGui.Node(panel);
    if (node && node->client)
        node->client->PaintTraverse(true, false);
}

void Surface::SolveTraverse(vgui::VPANEL panel, bool)
{
    RecordDraw("SolveTraverse").target = panel;
    // A panel that is not alive gives an empty snapshot. The handles are resolved one by one
    // because applying a scheme may create or delete panels.
    for (vgui::HPanel handle : m_VGui.SnapshotTree(m_VGui.Node(panel)))
        if (PanelNode* node = m_VGui.Node(m_VGui.HandleToPanel(handle)); node && node->client)
            node->client->PerformApplySchemeSettings();
}

void Surface::PlaySound(const char* fileName)
{
    // A null name is kept as an empty string in the list, while the log shows it as null.
    sounds.push_back(fileName ? fileName : "");
    LogCallf("surface.PlaySound(%s)", fileName ? fileName : "null");
}

void Surface::SetScreenSize(int wide, int tall)
{
    // The old size is read before it is overwritten, because the message to the panels carries it.
    int oldWide = screenWide;
    int oldTall = screenTall;
    screenWide = wide;
    screenTall = tall;
    // The engine's own roots (nodes without a client) cover the screen; the
    // panels at the top of the tree, under them or under the root, are told.
    std::vector<PanelNode*> pending(m_VGui.Root()->children.begin(), m_VGui.Root()->children.end());
    // The list grows while it is walked, so the loop uses an index; iterators would be invalidated
    // by the insert.
    for (size_t i = 0; i < pending.size(); ++i)
    {
        PanelNode* node = pending[i];
        if (!node->client)
        {
            node->wide = wide;
            node->tall = tall;
            pending.insert(pending.end(), node->children.begin(), node->children.end());
            continue;
        }
        auto* message = new KeyValues("OnScreenSizeChanged");
        message->SetInt("oldwide", oldWide);
        message->SetInt("oldtall", oldTall);
        // The notice is posted and not sent, so panels hear of it at a later delivery, when the
        // surface already reports the new size.
        m_VGui.PostMessage(vgui::VPANEL(node), message, 0, 0.0f);
    }
}

void Surface::PaintFrame()
{
    // The panels at the top of the tree in order: the root's children, with
    // each of the engine's own roots (a node without a client) standing for
    // the panels under it.
    std::vector<vgui::HPanel> top;
    std::vector<PanelNode*> pending(m_VGui.Root()->children.begin(), m_VGui.Root()->children.end());
    for (size_t i = 0; i < pending.size(); ++i)
    {
        PanelNode* node = pending[i];
        if (node->client)
        {
            top.push_back(node->handle);
            continue;
        }
        // The children go in directly after their root, which keeps the painting order: a root R
        // holding a and b, followed by c, yields a, b, c. If R is hidden, everything under it is
        // left out.
        if (node->visible)
            pending.insert(pending.begin() + long(i) + 1, node->children.begin(), node->children.end());
    }
    for (vgui::HPanel handle : top)
    {
        PanelNode* node = m_VGui.Node(m_VGui.HandleToPanel(handle));
        // Painting an earlier panel may have deleted or hidden this one, so it is checked again
        // just before its turn.
        if (!node || !node->client || !node->visible)
            continue;
        alphaMultiplier = 1.0f;
        node->client->PaintTraverse(true, true);
    }
}

// ---- input state ---------------------------------------------------------------------------

void PanelInput::GetCursorPos(int& x, int& y)
{
    LogCall("input.GetCursorPos()");
    x = cursorX;
    y = cursorY;
}

void PanelInput::SetCursorPos(int x, int y)
{
    LogCallf("input.SetCursorPos(%d,%d)", x, y);
    cursorX = x;
    cursorY = y;
}

bool PanelInput::IsMouseDown(int code)
{
    LogCallf("input.IsMouseDown(%d)", code);
    // Keys and mouse buttons share one set, as they do for the edges, so their codes must not
    // overlap. This is the held state, which outlasts the frame.
    return m_Down.count(code) != 0;
}

bool PanelInput::WasMousePressed(int code)
{
    LogCallf("input.WasMousePressed(%d)", code);
    // An edge stays set until ResetEdges. A button pressed and released within one frame therefore
    // reads as pressed and released, but not as down.
    return m_Pressed.count(code) != 0;
}

bool PanelInput::WasMouseDoublePressed(int code)
{
    LogCallf("input.WasMouseDoublePressed(%d)", code);
    return m_DoublePressed.count(code) != 0;
}

bool PanelInput::WasMouseReleased(int code)
{
    LogCallf("input.WasMouseReleased(%d)", code);
    return m_Released.count(code) != 0;
}

bool PanelInput::IsKeyDown(int code)
{
    LogCallf("input.IsKeyDown(%d)", code);
    return m_Down.count(code) != 0;
}

bool PanelInput::WasKeyPressed(int code)
{
    LogCallf("input.WasKeyPressed(%d)", code);
    return m_Pressed.count(code) != 0;
}

bool PanelInput::WasKeyReleased(int code)
{
    LogCallf("input.WasKeyReleased(%d)", code);
    return m_Released.count(code) != 0;
}

bool PanelInput::WasKeyTyped(int code)
{
    LogCallf("input.WasKeyTyped(%d)", code);
    return m_Typed.count(code) != 0;
}

vgui::VPANEL PanelInput::GetFocus()
{
    // Focus, mouse over, capture and modal panel are all kept as handles, so each reads as 0 once
    // its panel has been freed.
    return m_VGui.HandleToPanel(m_hFocus);
}

// Moves the focus first and then tells both sides, so a KillFocus handler already sees the new
// focus. Asking for the panel that has it sends nothing, and 0 takes the focus away.
void PanelInput::RequestFocus(vgui::VPANEL panel)
{
    vgui::VPANEL old = GetFocus();
    if (old == panel)
        return;
    m_hFocus = m_VGui.PanelToHandle(panel);
    if (old)
    {
        // The message can live on the stack because OnMessage is called directly, without going
        // through the queue.
        KeyValues message("KillFocus");
        if (PanelNode* node = m_VGui.Node(old); node && node->client)
            node->client->OnMessage(&message, panel);
    }
    // The KillFocus handler may have passed the focus on or deleted the new panel. SetFocus is
    // sent only if the panel still holds the focus.
    if (panel && GetFocus() == panel)
    {
        KeyValues message("SetFocus");
        if (PanelNode* node = m_VGui.Node(panel); node && node->client)
            node->client->OnMessage(&message, old);
    }
}

vgui::VPANEL PanelInput::GetMouseOver()
{
    return m_VGui.HandleToPanel(m_hMouseOver);
}

void PanelInput::SetMouseCapture(vgui::VPANEL panel)
{
    // Passing 0 stores the invalid handle, which ends the capture.
    m_hCapture = m_VGui.PanelToHandle(panel);
}

vgui::VPANEL PanelInput::GetMouseCapture()
{
    return m_VGui.HandleToPanel(m_hCapture);
}

void PanelInput::SetAppModalSurface(vgui::VPANEL panel)
{
    m_hAppModal = m_VGui.PanelToHandle(panel);
}

void PanelInput::ReleaseAppModalSurface()
{
    m_hAppModal = vgui::INVALID_PANEL;
}

vgui::VPANEL PanelInput::GetAppModalSurface()
{
    return m_VGui.HandleToPanel(m_hAppModal);
}

void PanelInput::ButtonPressed(int code, bool isDouble)
{
    m_Down.insert(code);
    m_Pressed.insert(code);
    // A double press is also an ordinary press, so both queries answer true for it.
    if (isDouble)
        m_DoublePressed.insert(code);
}

void PanelInput::ButtonReleased(int code)
{
    m_Down.erase(code);
    m_Released.insert(code);
}

void PanelInput::ResetEdges()
{
    // m_Down is left alone, since a button stays held across frames until its release arrives.
    m_Pressed.clear();
    m_DoublePressed.clear();
    m_Released.clear();
    m_Typed.clear();
}

// ---- input driver ----------------------------------------------------------------------------

void InputInternal::Send(vgui::VPANEL target, KeyValues* message)
{
    // SendMessage does not take over the message, so this owner deletes it after the handler
    // returns, and also when the target is gone and nothing was sent.
    std::unique_ptr<KeyValues, void (*)(KeyValues*)> owned(message, [](KeyValues* kv) { kv->deleteThis(); });
    m_Panels.SendMessage(target, message, 0);
}

// Changes only the state that can be queried; no panel gets a message.
void InputInternal::SetMouseButtonState(int mouseCode, bool pressed)
{
    LogCallf("inputinternal.SetMouseButtonState(%d,%d)", mouseCode, pressed);
    if (pressed)
        m_Input.ButtonPressed(mouseCode, false);
    else
        m_Input.ButtonReleased(mouseCode);
}

void InputInternal::GetCursorPos(int& x, int& y)
{
    x = cursorX;
    y = cursorY;
}

// Moves the cursor without a hit test, so mouse over stays as it was and no cursor messages are
// sent. InternalCursorMoved does both.
void InputInternal::SetCursorPos(int x, int y)
{
    cursorX = x;
    cursorY = y;
    m_Input.MoveCursor(x, y);
    LogCallf("inputinternal.SetCursorPos(%d,%d)", x, y);
}

// Returns the deepest panel under the point, trying children from front to back. The panel passed
// in is never the answer itself; the caller falls back to it when the result is 0.
vgui::VPANEL InputInternal::FindUnder(vgui::VPANEL panel, int x, int y, int depth)
{
    if (depth > kMaxHitDepth)
        return 0;
    // Handles are taken before any client is asked, because IsWithin runs client code that may
    // change the list of children.
    std::vector<vgui::HPanel> children;
    for (int i = m_Panels.GetChildCount(panel) - 1; i >= 0; --i)
        children.push_back(m_VGui.PanelToHandle(m_Panels.GetChild(panel, i)));
    for (vgui::HPanel handle : children)
    {
        vgui::VPANEL child = m_VGui.HandleToPanel(handle);
        PanelNode* node = m_VGui.Node(child);
        if (!node || !node->visible || !node->mouseInput)
            continue;
        // The engine's own roots are never hit themselves: only what is under them.
        if (!node->client)
        {
            // If nothing under such a root is hit, the search goes on with the siblings behind it.
            if (vgui::VPANEL deeper = FindUnder(child, x, y, depth + 1))
                return deeper;
            continue;
        }
        // Children are searched only when the point is within their parent, so a child outside its
        // parent's hit area is not found.
        if (!node->client->IsWithin(x, y))
            continue;
        // The hit test may have removed or moved the child.
        if (!m_VGui.Node(m_VGui.HandleToPanel(handle)))
            continue;
        vgui::VPANEL deeper = FindUnder(child, x, y, depth + 1);
        // The first child that contains the point settles the search; siblings behind it are not
        // tried.
        return deeper ? deeper : child;
    }
    return 0;
}

vgui::VPANEL InputInternal::PanelAt(int x, int y)
{
    return FindUnder(m_VGui.RootPanel(), x, y, 0);
}

// A capture outranks the panel under the cursor. While a modal panel is set, only it and its
// descendants qualify, and for others the result is 0, so the callers send nothing.
vgui::VPANEL InputInternal::MouseTarget()
{
    vgui::VPANEL target = m_Input.GetMouseCapture();
    if (!target)
        target = m_Input.GetMouseOver();
    vgui::VPANEL modal = m_Input.GetAppModalSurface();
    if (target && modal && target != modal && !m_Panels.HasParent(target, modal))
        return 0;
    return target;
}

// The same modal rule, applied to the panel with the focus.
vgui::VPANEL InputInternal::KeyTarget()
{
    vgui::VPANEL target = m_Input.GetFocus();
    vgui::VPANEL modal = m_Input.GetAppModalSurface();
    if (target && modal && target != modal && !m_Panels.HasParent(target, modal))
        return 0;
    return target;
}

bool InputInternal::InternalCursorMoved(int x, int y)
{
    cursorX = x;
    cursorY = y;
    m_Input.MoveCursor(x, y);
    LogCallf("inputinternal.InternalCursorMoved(%d,%d)", x, y);
    vgui::VPANEL old = m_Input.GetMouseOver();
    vgui::VPANEL now = PanelAt(x, y);
    if (now != old)
    {
        // Mouse over is updated before either message goes out, so the handlers see the new state.
        m_Input.SetMouseOver(now);
        if (old)
            Send(old, new KeyValues("CursorExited"));
        // The CursorExited handler may have deleted the new panel or changed mouse over, in which
        // case CursorEntered is not sent.
        if (now && m_Input.GetMouseOver() == now)
            Send(now, new KeyValues("CursorEntered"));
    }
    // Enter and exit follow the panel really under the cursor, but the move goes to the captured
    // one if there is any. The target is chosen after those handlers ran, as they may have changed
    // the capture.
    vgui::VPANEL target = MouseTarget();
    if (!target)
        return false;
    auto* message = new KeyValues("CursorMoved");
    message->SetInt("xpos", x);
    message->SetInt("ypos", y);
    Send(target, message);
    return true;
}

bool InputInternal::InternalMousePressed(int mouseCode)
{
    LogCallf("inputinternal.InternalMousePressed(%d)", mouseCode);
    // The state is recorded before the target is looked up, so WasMousePressed answers even when
    // no panel receives the press. The return value tells whether there was a target, not whether
    // the handler used the message.
    m_Input.ButtonPressed(mouseCode, false);
    vgui::VPANEL target = MouseTarget();
    if (!target)
        return false;
    auto* message = new KeyValues("MousePressed");
    message->SetInt("code", mouseCode);
    Send(target, message);
    return true;
}

bool InputInternal::InternalMouseDoublePressed(int mouseCode)
{
    LogCallf("inputinternal.InternalMouseDoublePressed(%d)", mouseCode);
    // The target gets MouseDoublePressed alone, without a MousePressed beside it.
    m_Input.ButtonPressed(mouseCode, true);
    vgui::VPANEL target = MouseTarget();
    if (!target)
        return false;
    auto* message = new KeyValues("MouseDoublePressed");
    message->SetInt("code", mouseCode);
    Send(target, message);
    return true;
}

bool InputInternal::InternalMouseReleased(int mouseCode)
{
    LogCallf("inputinternal.InternalMouseReleased(%d)", mouseCode);
    m_Input.ButtonReleased(mouseCode);
    vgui::VPANEL target = MouseTarget();
    if (!target)
        return false;
    auto* message = new KeyValues("MouseReleased");
    message->SetInt("code", mouseCode);
    Send(target, message);
    return true;
}

bool InputInternal::InternalMouseWheeled(int delta)
{
    LogCallf("inputinternal.InternalMouseWheeled(%d)", delta);
    // The wheel leaves no state to query; it exists only as this message.
    vgui::VPANEL target = MouseTarget();
    if (!target)
        return false;
    auto* message = new KeyValues("MouseWheeled");
    message->SetInt("delta", delta);
    Send(target, message);
    return true;
}

bool InputInternal::InternalKeyCodePressed(int keyCode)
{
    LogCallf("inputinternal.InternalKeyCodePressed(%d)", keyCode);
    m_Input.ButtonPressed(keyCode, false);
    vgui::VPANEL target = KeyTarget();
    if (!target)
        return false;
    auto* message = new KeyValues("KeyCodePressed");
    message->SetInt("code", keyCode);
    Send(target, message);
    return true;
}

void InputInternal::InternalKeyCodeTyped(int keyCode)
{
    LogCallf("inputinternal.InternalKeyCodeTyped(%d)", keyCode);
    // Typing sets an edge of its own and does not touch the held state, so repeated typing does
    // not look like new presses.
    m_Input.KeyTyped(keyCode);
    vgui::VPANEL target = KeyTarget();
    if (!target)
        return;
    auto* message = new KeyValues("KeyCodeTyped");
    message->SetInt("code", keyCode);
    Send(target, message);
}

void InputInternal::InternalKeyTyped(wchar_t unichar)
{
    LogCallf("inputinternal.InternalKeyTyped(%d)", int(unichar));
    // Characters are only forwarded to the target; unlike key codes they leave nothing for
    // WasKeyTyped.
    vgui::VPANEL target = KeyTarget();
    if (!target)
        return;
    auto* message = new KeyValues("KeyTyped");
    message->SetInt("unichar", int(unichar));
    Send(target, message);
}

bool InputInternal::InternalKeyCodeReleased(int keyCode)
{
    LogCallf("inputinternal.InternalKeyCodeReleased(%d)", keyCode);
    // The release is recorded even if no panel may receive it, so a key does not stay held because
    // the focus was lost or blocked by a modal panel.
    m_Input.ButtonReleased(keyCode);
    vgui::VPANEL target = KeyTarget();
    if (!target)
        return false;
    auto* message = new KeyValues("KeyCodeReleased");
    message->SetInt("code", keyCode);
    Send(target, message);
    return true;
}

// ---- schemes and the clock ------------------------------------------------------------------

Color Scheme::GetColor(const char* name, Color defaultColour)
{
    // A null name is looked up as an empty one, and an unknown name gives the caller's default.
    auto it = colours.find(name ? name : "");
    return it == colours.end() ? defaultColour : it->second;
}

vgui::HFont Scheme::GetFont(const char* name, bool)
{
    auto it = fonts.find(name ? name : "");
    return it == fonts.end() ? 0 : it->second;
}

const char* Scheme::GetFontName(vgui::HFont font)
{
    // If several names share a handle, the first in the map's order is returned.
    for (const auto& [name, handle] : fonts)
        if (handle == font)
            return name.c_str();
    return "";
}

SchemeManager::SchemeManager()
{
    scheme.colours["Panel.FgColor"] = Color(255, 255, 255, 255);
    scheme.colours["Panel.BgColor"] = Color(0, 0, 0, 0);
    scheme.colours["DragDrop.DragFrame"] = Color(255, 255, 255, 192);
    scheme.colours["DragDrop.DropFrame"] = Color(150, 255, 150, 255);
    // The surface knows these handles with their faces (Surface::Surface).
    scheme.fonts["Default"] = 1;
    scheme.fonts["DefaultVerySmall"] = 2;
    scheme.fonts["Marlett"] = 3;
}

vgui::HScheme SchemeManager::LoadSchemeFromFileEx(vgui::VPANEL sizingPanel, const char* fileName, const char* tag)
{
    LogCallf("scheme.LoadSchemeFromFileEx(%lu,%s,%s)", static_cast<unsigned long>(sizingPanel),
             fileName ? fileName : "null", tag ? tag : "null");
    if (!tag || !fileName)
        return 0;
    std::string key = tag;
    // Tags are matched without regard to case, here and in GetScheme. The cast is needed because
    // tolower is undefined for negative char values.
    for (char& c : key)
        c = char(tolower(static_cast<unsigned char>(c)));
    // Looking the tag up creates an entry with 0, so the size already counts it: the first tag
    // gets 1, the second 2. Loading a known tag again returns its old handle, whatever the file
    // name.
    vgui::HScheme& handle = m_Schemes[key];
    if (!handle)
        handle = vgui::HScheme(m_Schemes.size());
    return handle;
}

vgui::HScheme SchemeManager::GetScheme(const char* tag)
{
    std::string key = tag ? tag : "";
    for (char& c : key)
        c = char(tolower(static_cast<unsigned char>(c)));
    auto it = m_Schemes.find(key);
    // An unknown tag falls back to 1, the handle of the first scheme loaded.
    return it == m_Schemes.end() ? 1 : it->second;
}

double PanelSystem::GetCurrentTime()
{
    // A fixed time of 0 or more replaces the platform clock; a negative one lets real time
    // through.
    return fixedMillis >= 0 ? double(fixedMillis) / 1000.0 : Plat_FloatTime();
}

long PanelSystem::GetTimeMillis()
{
    // Message delays are measured with this clock, so under a fixed time a delayed message comes
    // due only when fixedMillis is moved on.
    return fixedMillis >= 0 ? fixedMillis : long(Plat_FloatTime() * 1000.0);
}

void PanelSystem::ShellExecute(const char* command, const char* file)
{
    LogCallf("system.ShellExecute(%s,%s)", command ? command : "null", file ? file : "null");
}

void PanelSystem::SetClipboardText(const wchar_t* text, int length)
{
    // The length decides, not a terminator, so the text must hold at least that many characters.
    // Null text or a length of 0 or less empties the clipboard.
    clipboardWide.assign(text ? text : L"", text && length > 0 ? size_t(length) : 0);
    // The UTF-8 form; characters that are no code point read as U+FFFD.
    clipboard.clear();
    for (wchar_t wide : clipboardWide)
    {
        uint32_t c = uint32_t(wide);
        // Surrogates and values above 0x10FFFF have no valid UTF-8 form. The replacement falls in
        // the three-byte branch and is written as EF BF BD.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c < 0x80)
        {
            clipboard += char(c);
        }
        else if (c < 0x800)
        {
            // Two bytes carry 5 and 6 bits: U+00E9 becomes C3 A9.
            clipboard += char(0xC0 | (c >> 6));
            clipboard += char(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            // Three bytes carry 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
            clipboard += char(0xE0 | (c >> 12));
            clipboard += char(0x80 | ((c >> 6) & 0x3F));
            clipboard += char(0x80 | (c & 0x3F));
        }
        else
        {
            // Four bytes carry 3, 6, 6 and 6 bits: U+1F600 becomes F0 9F 98 80.
            clipboard += char(0xF0 | (c >> 18));
            clipboard += char(0x80 | ((c >> 12) & 0x3F));
            clipboard += char(0x80 | ((c >> 6) & 0x3F));
            clipboard += char(0x80 | (c & 0x3F));
        }
    }
    ++clipboardSets;
    LogCallf("system.SetClipboardText(%d chars)", int(clipboardWide.size()));
}

// ---- a panel of another module ----------------------------------------------------------------

ForeignPanel::ForeignPanel(VGui& vgui, const char* name) : m_VGui(vgui), m_Name(name ? name : "")
{
    // The panel is its own client and starts without a parent. Its module name makes GetPanel
    // return null to callers that ask under another name.
    m_VPanel = m_VGui.AllocPanel(this, "OTHER");
}

ForeignPanel::~ForeignPanel()
{
    // This unlinks the node and detaches its children, and handles to it stop resolving.
    m_VGui.FreePanel(m_VPanel);
}

void ForeignPanel::OnMessage(const KeyValues* params, vgui::VPANEL)
{
    messages.push_back(params ? params->GetName() : "");
}

bool ForeignPanel::IsWithin(int x, int y)
{
    PanelQueries panels(m_VGui);
    int x0, y0, x1, y1;
    panels.GetClipRect(m_VPanel, x0, y0, x1, y1);
    // The far edges are outside, so a panel 10 wide at x 0 covers 0 to 9, and an empty clip
    // rectangle contains no point.
    return x >= x0 && x < x1 && y >= y0 && y < y1;
}
} // namespace StandIn
