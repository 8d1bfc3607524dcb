// Profiler scopes of the engine runtime. Scopes are named and belong to a
// budget group; they never change behaviour (this runtime records nothing).
#pragma once

class CProfileScope
{
public:
    constexpr CProfileScope(const char* name, const char* budgetGroup) : m_pName(name), m_pGroup(budgetGroup) {}
    const char* Name() const { return m_pName; }
    const char* BudgetGroup() const { return m_pGroup; }

private:
    const char* m_pName;
    const char* m_pGroup;
};

#define PROFILE_SCOPE_CAT2(a, b) a##b
#define PROFILE_SCOPE_CAT(a, b) PROFILE_SCOPE_CAT2(a, b)
// PROFILE_BUDGET_SCOPE("surface.DrawRect", "KVOD");
#define PROFILE_BUDGET_SCOPE(name, budgetGroup) \
    [[maybe_unused]] const CProfileScope PROFILE_SCOPE_CAT(profileScope_, __LINE__)(name, budgetGroup)
