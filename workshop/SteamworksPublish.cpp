// steamworks.Publish: creates a Workshop item, or updates a known one, from a
// content folder and a preview image of the game folder. The job walks
// Steam's create and submit steps and answers the callback once: the item id
// as a number, or nil and an error word. The content and preview paths must
// be relative paths inside the game folder that scripts may read.
#include <memory>
#include <string>
#include <vector>

#include "Vantor/String/String.h"
#include "filesystem.h"
#include "foyer/DeploymentSettings.h"
#include "foyer/Globals.h"
#include "foyer/LuaGeneration.h"
#include "lua/LuaObject.h"
#include "lualibs/FilePathRule.h"
#include "services/ISharedServices.h"
#include "steam/steam_api.h"
#include "tier0/dbg.h"
#include "tier2/tier2.h"
#include "workshop/SteamErrorText.h"
#include "workshop/Steamworks.h"
#include "workshop/WorkshopWordFilter.h"

namespace
{
// Turns one script call into a heap job that waits for Steam and frees itself. SteamworksPublish
// reads the arguments, then starts the job with Create for id 0 or with Update for a given id; a
// successful Create continues into Update. Steam's answers arrive through call results bound to
// the job, and every way out passes through End. The path and word checks run before anything is
// sent to Steam, and their failures reach the script through the same callback as Steam's own.
const char* const kTooEarly = "Calling steamworks functions too early.\n";

// A listed word counts wherever it occurs, also inside a longer word. Only a copy of the text is
// lowered here; the list's words are compared as they are stored.
bool ContainsBadWord(const std::string& text)
{
    std::string lower = text;
    Vantor::String::ToLower(lower);
    for (size_t i = 0; i < g_WorkshopWordFilterCount; ++i)
        if (Vantor::String::Contains(lower, g_WorkshopWordFilter[i]))
            return true;
    return false;
}

// A path a script may publish from: relative, without "..", and one the file
// rule lets scripts read.
bool IsPublishablePath(const std::string& path, bool isDirectory)
{
    // A leading slash or backslash makes a path absolute, and a colon could name a drive, so C:/x
    // is refused just as /x is.
    if (path.empty() || path[0] == '/' || path[0] == '\\' || path.find(':') != std::string::npos)
        return false;
    // Two dots in a row are refused anywhere, not just as a parent step: a folder named art..old
    // fails too.
    if (path.find("..") != std::string::npos)
        return false;
    return IsFilePathAllowed(path, "MOD", false, isDirectory);
}

// The full path of a path under "MOD"; false after the warning.
bool FullPath(const std::string& path, bool isDirectory, std::string& full)
{
    if (IsPublishablePath(path, isDirectory) && g_pFullFileSystem)
    {
        char buffer[260] = {};
        if (g_pFullFileSystem->RelativePathToFullPath(path.c_str(), "MOD", buffer, int(sizeof(buffer))))
        {
            buffer[sizeof(buffer) - 1] = '\0';
            full = buffer;
            if (!full.empty())
                return true;
        }
    }
    // Reached on every failure alike: a refused path, no file system, a path that does not
    // resolve, or an empty result.
    Warning("Warning! Failed to get full path for '%s'!\n", path.c_str());
    return false;
}

// One publish job. It must be made with new, since the private destructor leaves End as the only
// way to free it. Fail, Create and Update can all reach End, so a caller returns at once and
// touches no member afterwards.
class PublishSteamUGCItem
{
public:
    PublishSteamUGCItem(uint64_t itemId, CLuaObject&& function) : id(itemId), callback(std::move(function)) {}
    PublishSteamUGCItem(const PublishSteamUGCItem&) = delete;
    PublishSteamUGCItem& operator=(const PublishSteamUGCItem&) = delete;

    std::string contentPath, previewPath, title, description, changeNote;
    std::vector<std::string> itemTags;

    // Answers with the error word (while current) and ends. A new item
    // already created is handed back as the third value (decimal text), so
    // a retry can update it instead of creating another.
    void Fail(const char* word)
    {
        if (generation.IsCurrent() && g_pMenuLua && callback.IsCurrent())
        {
            callback.Push();
            g_pMenuLua->PushNil();
            g_pMenuLua->PushString(word);
            // created is set only by this job's own CreateItem. If item 123 was made and its
            // update then fails, the script gets nil, the word and "123"; an id the script passed
            // in itself is not repeated.
            if (created && id != 0)
            {
                const std::string text = std::to_string(id);
                g_pMenuLua->PushString(text.c_str(), text.size());
                g_pMenuLua->Call(3, 0);
            }
            else
                g_pMenuLua->Call(2, 0);
        }
        End();
    }

    void Create(ISteamUGC* ugc)
    {
        const SteamAPICall_t call = ugc->CreateItem(g_StoreAppId, k_EWorkshopFileTypeCommunity);
        if (call == k_uAPICallInvalid)
            return Fail("badhandle");
        createResult.Set(call, this, &PublishSteamUGCItem::OnCreateItem);
    }

    void Update()
    {
        ISteamUGC* ugc = g_pSharedServices ? g_pSharedServices->GetSteamUGC() : nullptr;
        if (!ugc)
            return Fail("badupdatehandle");
        const UGCUpdateHandle_t handle = ugc->StartItemUpdate(g_StoreAppId, id);
        if (handle == k_UGCUpdateHandleInvalid)
            return Fail("badupdatehandle");
        ugc->SetItemTitle(handle, title.c_str());
        ugc->SetItemDescription(handle, description.c_str());
        ugc->SetItemPreview(handle, previewPath.c_str());
        ugc->SetItemContent(handle, contentPath.c_str());
        // SetItemTags takes an array of C strings. These point into itemTags, which must stay
        // unchanged while they are in use; with no tags the array is null and the count 0.
        std::vector<const char*> pointers;
        pointers.reserve(itemTags.size());
        for (const std::string& tag : itemTags)
            pointers.push_back(tag.c_str());
        SteamParamStringArray_t tags{pointers.empty() ? nullptr : pointers.data(), int32_t(pointers.size())};
        ugc->SetItemTags(handle, &tags);
        const SteamAPICall_t call = ugc->SubmitItemUpdate(handle, changeNote.c_str());
        if (call == k_uAPICallInvalid)
            return Fail("badsubmitupdatehandle");
        submitResult.Set(call, this, &PublishSteamUGCItem::OnSubmitItemUpdate);
    }

private:
    ~PublishSteamUGCItem() = default;

    // Cancelling comes first, so that Steam cannot deliver an answer to a freed object.
    void End()
    {
        submitResult.Cancel();
        createResult.Cancel();
        callback.Release();
        delete this;
    }

    void OnCreateItem(CreateItemResult_t* result, bool ioFailure)
    {
        if (!result)
            return Fail("createid");
        // The id is recorded before the agreement check, so that Fail can hand back a new item
        // that still waits for the agreement.
        if (result->m_eResult == k_EResultOK && result->m_nPublishedFileId != 0)
        {
            id = result->m_nPublishedFileId;
            created = true;
        }
        if (result->m_bUserNeedsToAcceptWorkshopLegalAgreement)
            return Fail("termsofservice");
        if (!ioFailure && result->m_eResult == k_EResultOK && id != 0)
            return Update();
        const int code = int(result->m_eResult);
        Warning("steamworks.Publish failed to create ID - %s!\n", SteamErrorText(code).c_str());
        Fail("createid");
    }

    void OnSubmitItemUpdate(SubmitItemUpdateResult_t* result, bool ioFailure)
    {
        if (!result)
            return Fail("cantupdate");
        if (result->m_bUserNeedsToAcceptWorkshopLegalAgreement)
            return Fail("termsofservice");
        if (!ioFailure && result->m_eResult == k_EResultOK)
        {
            if (generation.IsCurrent() && g_pMenuLua && callback.IsCurrent())
            {
                callback.Push();
                g_pMenuLua->PushNumber(double(result->m_nPublishedFileId));
                g_pMenuLua->Call(1, 0);
            }
            return End();
        }
        const int code = int(result->m_eResult);
        Warning("steamworks.Publish failed to update file - %s!\n", SteamErrorText(code).c_str());
        Fail("cantupdate");
    }

    LuaGenerationStamp generation;
    uint64_t id;
    bool created = false;
    CLuaObject callback;
    CCallResult<PublishSteamUGCItem, SubmitItemUpdateResult_t> submitResult;
    CCallResult<PublishSteamUGCItem, CreateItemResult_t> createResult;
};
} // namespace

int SteamworksPublish(ILuaRuntime* lua)
{
    const std::string folder = lua->CheckString(1);
    const std::string preview = lua->CheckString(2);
    const std::string title = lua->CheckString(3);
    const std::string description = lua->CheckString(4);
    if (lua->TypeAt(6) != LuaType_Function)
        lua->TypeError("function", 6);
    uint64_t id = 0;
    if (lua->TypeAt(7) != LuaType_Nil)
        id = Vantor::String::ToUInt64(lua->CheckString(7));
    const std::string note = lua->OptString(8, "None given.");

    // The tags: strings at 1, 2, 3 ... up to the first index without one.
    std::vector<std::string> tags;
    if (lua->TypeAt(5) == LuaType_Table)
    {
        for (int i = 1;; ++i)
        {
            lua->PushNumber(i);
            lua->GetTableElement(5);
            if (lua->TypeAt(-1) != LuaType_String)
            {
                lua->Pop();
                break;
            }
            size_t length = 0;
            const char* text = lua->ToString(-1, &length);
            tags.emplace_back(text ? text : "", text ? length : 0);
            lua->Pop();
        }
    }

    // No job exists yet, so this is reported as a script error and the callback is not called.
    ISteamUGC* ugc = g_pSharedServices ? g_pSharedServices->GetSteamUGC() : nullptr;
    if (!ugc)
    {
        lua->ReportErrorFormatted("%s", kTooEarly);
        return 0;
    }

    auto* job = new PublishSteamUGCItem(id, CLuaObject(6, LuaType_Function));
    // The preview is not looked at when the folder fails, so one call gives one warning.
    const bool paths = FullPath(folder, true, job->contentPath) && FullPath(preview, false, job->previewPath);
    job->title = title;
    job->description = description;
    // The script's note is used only for a known item; a new one gets the fixed text.
    job->changeNote = id != 0 ? note : "Initial creation";
    if (!paths)
    {
        // No Steam call is pending at this point, and cancelling an unset call result does
        // nothing, so Fail can end the job here.
        job->Fail("badhandle");
        return 0;
    }
    if (ContainsBadWord(title) || ContainsBadWord(description))
    {
        job->Fail("badwords");
        return 0;
    }
    job->itemTags = std::move(tags);
    if (id != 0)
        job->Update();
    else
        job->Create(ugc);
    return 0;
}
