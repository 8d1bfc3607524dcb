/*
 * Fetches the favourites as a chain of Steam queries, one page at a time. Start resets the fetch
 * state, RequestPage sends a query, and its call result arrives in OnQueryCompleted, which
 * collects the ids and either requests the next page or stops. The ids gather in a second list, so
 * Contains answers from the old one until Stop swaps them. A valid query handle is released before
 * the next request or the stop.
 */
#include "workshop/SteamUGCFavoritesCache.h"

#include <algorithm>

#include "tier0/dbg.h"
#include "workshop/SteamErrorText.h"

namespace
{
constexpr uint32_t kPageSize = 50;
}

void SteamUGCFavoritesCache::Start(ISteamUGC* ugc, ISteamUser* user, AppId_t app)
{
    // Without Steam there is nothing to ask; a later start tries again.
    if (running || !ugc || !user)
        return;
    m_pUGC = ugc;
    m_pUser = user;
    m_App = app;
    pageOffset = 0;
    fetched.clear();
    running = true;
    RequestPage();
}

void SteamUGCFavoritesCache::RequestPage()
{
    // The low 32 bits of a 64-bit SteamID are the account id that the query takes.
    const AccountID_t account = AccountID_t(m_pUser->GetSteamID().ConvertToUint64() & 0xffffffffu);
    // Steam counts pages from 1: offset 0 asks for page 1, offset 50 for page 2.
    m_Query = m_pUGC->CreateUserItemQuery(account, k_EUserUGCList_Favorited, k_EUGCMatchingUGCType_Items_ReadyToUse,
                                          k_EUserUGCListSortOrder_CreationOrderDesc, m_App, m_App,
                                          pageOffset / kPageSize + 1);
    if (m_Query == k_UGCQueryHandleInvalid)
    {
        Warning("SteamUGFavoritesCache invalid UGC handle!\n");
        Stop(false);
        return;
    }
    m_pUGC->SetReturnOnlyIds(m_Query, true);
    const SteamAPICall_t call = m_pUGC->SendQuery(m_Query);
    if (call == k_uAPICallInvalid)
    {
        Warning("SteamUGFavoritesCache invalid handle\n");
        m_pUGC->ReleaseQuery(m_Query);
        m_Query = k_UGCQueryHandleInvalid;
        Stop(false);
        return;
    }
    callResult.Set(call, this, &SteamUGCFavoritesCache::OnQueryCompleted);
}

void SteamUGCFavoritesCache::OnQueryCompleted(SteamUGCQueryCompleted_t* result, bool ioFailure)
{
    // The member is cleared first because RequestPage, called further down, stores the next page's
    // handle in it.
    const UGCQueryHandle_t query = m_Query;
    m_Query = k_UGCQueryHandleInvalid;
    const int code = ioFailure || !result ? int(k_EResultIOFailure) : int(result->m_eResult);
    if (code != k_EResultOK)
    {
        Warning("SteamUGFavoritesCache failed! %s\n", SteamErrorText(code).c_str());
        m_pUGC->ReleaseQuery(query);
        Stop(false);
        return;
    }
    const uint32_t returned = result->m_unNumResultsReturned;
    // An empty page ends the fetch as complete, so a user without favourites gets an empty list.
    if (returned == 0)
    {
        m_pUGC->ReleaseQuery(query);
        Stop(true);
        return;
    }

    SteamUGCDetails_t* details = new SteamUGCDetails_t();
    for (uint32_t i = 0; i < returned; ++i)
        if (m_pUGC->GetQueryResult(query, i, details))
            fetched.push_back(details->m_nPublishedFileId);
    delete details;
    m_pUGC->ReleaseQuery(query);

    // With 120 favourites the sums are 50, 100 and 120; the third equals the total and ends the
    // fetch. The sum is 64-bit so that it cannot wrap before the comparison.
    const uint64_t consumed = uint64_t(pageOffset) + returned;
    if (consumed < result->m_unTotalMatchingResults)
    {
        pageOffset = uint32_t(consumed);
        RequestPage();
    }
    else
    {
        Stop(true);
    }
}

void SteamUGCFavoritesCache::Stop(bool complete)
{
    if (complete)
        ids.swap(fetched);
    fetched.clear();
    running = false;
}

bool SteamUGCFavoritesCache::Contains(uint64_t id) const
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

void SteamUGCFavoritesCache::Set(uint64_t id, bool add)
{
    // A fetch that is running learns the change too.
    for (std::vector<uint64_t>* list : {&ids, &fetched})
    {
        if (add)
        {
            // An add during a fetch goes into both lists, or the swap in Stop would lose it.
            if (list == &ids || running)
                list->push_back(id);
        }
        else
        {
            list->erase(std::remove(list->begin(), list->end(), id), list->end());
        }
    }
}
